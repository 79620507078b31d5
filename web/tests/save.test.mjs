// Saving the verdict as a picture, in the blink's dimmer phase: a PNG named
// with the date, with the proportions of the grid as drawn, every cell in the
// page's colours at full strength, blinking text, the frame and the
// underlines included. The picture is the 80x25 grid with a margin of one
// cell's width all round.
// The picture is caught in the page, as the download link is handed it, in
// every engine; that the browser then downloads it as named, only where the
// automation hands a download back.
import { readFileSync } from 'node:fs';
import { BACKGROUND, FOREGROUND, PALETTE } from '../page/palette.js';
import { VERDICT, settle, typeKeys } from './harness.mjs';

const NAMES = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
// The page's colours by name.
const THEME = { foreground: FOREGROUND, background: BACKGROUND, ...Object.fromEntries(NAMES.map((n, i) => [n, PALETTE[i]])) };

// Keeps what the page hands a download link (its name, and the blob its
// address was made for) in window.pcSaved; with keep false, the download
// itself is stopped.
const CATCH = (keep) => {
  window.pcSaved = null;
  const blobs = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = make.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  document.addEventListener('click', async (e) => {
    const link = e.target instanceof Element ? e.target.closest('a[download]') : null;
    if (!link) return;
    if (!keep) e.preventDefault();
    const blob = blobs.get(link.href);
    let binary = '';
    for (const b of new Uint8Array(await blob.arrayBuffer())) binary += String.fromCharCode(b);
    window.pcSaved = { name: link.download, blob, data: btoa(binary) };
  }, true);
};

// The day's date as the picture's name has it, and the grid's cells' height
// per width as drawn.
const SCREEN_INFO = () => {
  const d = new Date();
  const screen = document.getElementById('screen').getBoundingClientRect();
  return {
    day: [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-'),
    cell: (screen.height / 25) / (screen.width / 80),
  };
};

const PNG_SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// To the screen keys lead to, in the blink's dimmer phase, and Save pressed
// with the picture caught as the download link is handed it.
async function saveAt(page, keys, keep) {
  await settle(page);
  await typeKeys(page, keys);
  await settle(page);
  await page.evaluate(CATCH, keep);
  await page.waitForFunction(() => document.body.classList.contains('blink-off'), null, { polling: 10 });
  await page.click('#save');
  await page.waitForFunction(() => window.pcSaved, null, { polling: 20 });
  const saved = await page.evaluate(() => ({ name: window.pcSaved.name, data: window.pcSaved.data }));
  return { name: saved.name, bytes: Buffer.from(saved.data, 'base64') };
}

export default async function ({ test, check, open, expected, pageState }) {
  await test('Save hands the browser the picture as a download, as named', async () => {
    const page = await open();
    try {
      const [download, saved] = await Promise.all([page.waitForEvent('download'), saveAt(page, VERDICT, true)]);
      check(download.suggestedFilename() === saved.name, `downloaded as ${download.suggestedFilename()}, named ${saved.name}`);
      check(readFileSync(await download.path()).equals(saved.bytes), 'the file downloaded is not the picture made');
    } finally {
      await page.close();
    }
  }, { not: { firefox: 'its automation hands no download back', webkit: 'its automation hands no download back' } });

  // The verdict (blinking, a frame, underlines) and the farewell (blinking
  // text at the end of a run).
  for (const [name, keys] of [['verdict', VERDICT], ['farewell', '4']]) {
  await test(`Save makes a PNG of the screen as drawn, blinking text shown, named with the date (${name})`, async () => {
    const page = await open();
    try {
      const saved = await saveAt(page, keys, false);
      const info = await page.evaluate(SCREEN_INFO);
      check(saved.name === `prostate-consult-${info.day}.png`, `named ${saved.name}`);
      const said = await page.evaluate(() => document.getElementById('save-said').innerText.trim());
      check(said === `Saved as a picture: ${saved.name}`, `after the save the page says "${said}"`);
      check((await pageState(page)).focusOnScreen, 'the Save button kept the focus');
      check(saved.bytes.subarray(0, 8).equals(PNG_SIGNATURE), 'not a PNG');

      // Each character cell of the console's screen: what must show in it.
      const colour = (code, fg) => {
        const n = Number(code);
        if (n === -1) return fg ? THEME.foreground : THEME.background;
        return THEME[NAMES[n]];
      };
      const cells = [];
      const want = expected(keys);
      want.looks.forEach((runs, y) => {
        const looks = runs.split(' ').flatMap((run) => { const [n, look] = run.split('*'); return Array(Number(n)).fill(look); });
        let x = 0;
        for (const ch of want.rows[y]) {
          const c = ch.codePointAt(0);
          const width = c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
          const [fg, bg, underline, blink] = looks[x].split('/');
          cells.push({ x, y, width, ink: colour(fg, true), paper: colour(bg, false), blink: blink === '1', ch,
            underline: underline === '1' });
          x += width;
        }
      });

      // Decoded as an image from the file the link was handed.
      const seen = await page.evaluate(async ({ cells, background }) => {
        const img = await createImageBitmap(window.pcSaved.blob);
        const canvas = document.createElement('canvas');
        canvas.width = img.width;
        canvas.height = img.height;
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.drawImage(img, 0, 0);
        const w = img.width / 82;
        const h = (img.height - 2 * w) / 25;
        const rgb = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
        const near = (p, c, tol) => Math.abs(p[0] - c[0]) + Math.abs(p[1] - c[1]) + Math.abs(p[2] - c[2]) <= tol;
        const bad = [];
        const corner = ctx.getImageData(0, 0, 1, 1).data;
        if (!near(corner, rgb(background), 0)) bad.push(`margin ${corner.slice(0, 3)}, theme background ${background}`);
        for (const c of cells) {
          // An underline: a line of ink across the cell's bottom tenth.
          if (c.underline) {
            const [fg] = [rgb(c.ink)];
            const d = ctx.getImageData(Math.round(w + c.x * w), Math.round(w + c.y * h + h * 0.9),
              Math.round(c.width * w), Math.ceil(h * 0.1)).data;
            const across = Math.round(c.width * w);
            let best = 0;
            for (let line = 0; line * across * 4 < d.length; line++) {
              let n = 0;
              for (let i = 0; i < across; i++) if (near(d.subarray((line * across + i) * 4), fg, 60)) n++;
              best = Math.max(best, n);
            }
            if (best < across * 0.8) bad.push(`row ${c.y + 1} column ${c.x + 1} "${c.ch}": no underline`);
          }
          if (c.ch === ' ') continue;
          // Above the underline (drawn from nine tenths of the cell down),
          // which has the ink's colour too.
          // A low line is all in that bottom tenth: the whole cell for it.
          const tall = c.ch === '_' && !c.underline ? h : h * 0.9;
          const d = ctx.getImageData(Math.round(w + c.x * w), Math.round(w + c.y * h), Math.round(c.width * w), Math.floor(tall)).data;
          // Pixels of the ink over the paper, at least half covered (glyphs
          // are antialiased), and pixels of bare paper.
          const [fg, bg] = [rgb(c.ink), rgb(c.paper)];
          const span = fg.map((v, i) => v - bg[i]);
          const length = span.reduce((n, v) => n + v * v, 0);
          let ink = 0;
          let paper = 0;
          for (let i = 0; i < d.length; i += 4) {
            const p = [d[i], d[i + 1], d[i + 2]];
            const t = p.reduce((n, v, k) => n + (v - bg[k]) * span[k], 0) / length;
            const off = p.map((v, k) => v - (bg[k] + t * span[k]));
            if (t >= 0.5 && Math.hypot(...off) < 40) ink++;
            else if (near(p, bg, 0)) paper++;
          }
          if (ink < 4 || paper < 4) {
            bad.push(`row ${c.y + 1} column ${c.x + 1} "${c.ch}"${c.blink ? ' (blinking)' : ''}: ${ink} pixels of ${c.ink}, ${paper} of ${c.paper}`);
          }
        }
        return { bad, ratio: h / w, width: img.width, height: img.height };
      }, { cells, background: THEME.background });
      check(cells.some((c) => c.blink), `the ${name} lost its blinking cells`);
      if (name === 'verdict') {
        check(cells.some((c) => c.ch === '｜') && cells.some((c) => c.underline), 'the verdict lost its frame or its underlines');
      }
      check(seen.bad.length === 0, `the picture differs from the screen:\n${seen.bad.slice(0, 20).join('\n')}`);
      check(Math.abs(seen.ratio - info.cell) < 0.1, `cells ${seen.ratio.toFixed(2)} high per width, ${info.cell.toFixed(2)} on the screen`);
    } finally {
      await page.close();
    }
  });
  }
}

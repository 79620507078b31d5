// Printing: one A4 page, upright, holding the whole screen as text (read
// back with poppler's pdftotext), in either phase of the blink, with the
// title, the date of printing and the disclaimer once, and nothing of the
// page's controls; the tints of the coloured backgrounds on paper; every ink
// legible on white paper. Whatever starts the printing (the Print button, or
// Ctrl-P and the browser's menu, which the page does not see coming) prints
// the screen on view, even when it starts before the page has shown its
// first screen (the printout is made after it).
// Print to PDF is Chromium's automation's alone.
export const engines = ['chromium'];
export const why = 'print to PDF is Chromium\'s automation\'s alone';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { VERDICT, inLanguage, serve, settle, typeKeys } from './harness.mjs';

function poppler(tool, args) {
  const r = spawnSync(tool, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${tool} failed: ${r.error || r.stderr}`);
  return r.stdout;
}
const squeeze = (s) => s.replace(/\s+/g, '');

// Pixels of a printed page that are neither ink nor white paper: the light
// tints under coloured text (pdftoppm draws the page).
function tinted(file) {
  const ppm = spawnSync('pdftoppm', ['-r', '40', '-singlefile', file], { maxBuffer: 1 << 26 }).stdout;
  // "P6\n<w> <h>\n255\n" then RGB.
  let at = 0;
  for (let lines = 0; lines < 3; at++) if (ppm[at] === 10) lines++;
  let n = 0;
  for (let i = at; i + 2 < ppm.length; i += 3) {
    const [r, g, b] = [ppm[i], ppm[i + 1], ppm[i + 2]];
    if (Math.min(r, g, b) > 120 && Math.max(r, g, b) - Math.min(r, g, b) > 40) n++;
  }
  return n;
}

export default async function ({ test, check, open, newPage, server, siteDir, expected, pageState }) {
  await test('printing started before the first screen shows still has a printout, which then shows the menu', async () => {
    // The printout is made once the program waits at its first screen, or
    // when printing starts: here while the module is still on its way.
    let release = () => {};
    const held = new Promise((resolve) => { release = resolve; });
    const slow = await serve(siteDir, '/', { hold: (name) => (name === 'prostate-consult.js' ? held : null) });
    const page = await newPage({ unwatched: true });
    try {
      const loaded = page.goto(`${slow.origin}/index.html?pause=0`);
      await page.waitForFunction(() => document.querySelector('main')?.dataset.layout, null, { timeout: 10000 });
      check(await page.evaluate(() => {
        window.dispatchEvent(new Event('beforeprint'));
        return Boolean(document.getElementById('printout'));
      }), 'no printout when printing started early');
      release();
      await loaded;
      await settle(page);
      const text = squeeze(await page.evaluate(() => document.getElementById('printout').textContent));
      for (const row of expected('').rows.map(squeeze).filter(Boolean)) {
        check(text.includes(row), `the printout lacks the menu's "${row}"`);
      }
    } finally {
      release();
      await page.close();
      await slow.close();
    }
  });

  await test('the verdict prints on one A4 page, whole and as text, in both blink phases, in either language', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'pc-print-'));
    const page = await open();
    try {
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      // The Print button asks the browser to print and gives the keys back.
      await page.evaluate(() => { window.pcPrints = 0; window.print = () => { window.pcPrints += 1; }; });
      await page.click('#print');
      check(await page.evaluate(() => window.pcPrints) === 1, 'the Print button did not print');
      check((await pageState(page)).focusOnScreen, 'the Print button kept the focus');

      // Today as each language writes a date: 2027年1月1日, 2027-01-01.
      const today = await page.evaluate(() => {
        const d = new Date();
        const [y, m, day] = [d.getFullYear(), d.getMonth() + 1, d.getDate()];
        return { ja: `${y}年${m}月${day}日`, en: [y, m, day].map((n) => String(n).padStart(2, '0')).join('-') };
      });
      // The page's own words in one language, the other in the other phase.
      const words = {
        en: { printed: 'Printed', disclaimer: 'Thisprogramgivesnomedicaldiagnosis.', other: '医師の診断に代わるものではありません' },
        ja: { printed: '印刷日時', disclaimer: '医師の診断に代わるものではありません', other: 'Thisprogramgivesnomedicaldiagnosis.' },
      };
      for (const [off, lang] of [[false, 'en'], [true, 'ja']]) {
        await inLanguage(page, lang);
        const said = words[lang];
        // Just after the blink turns to the phase, well inside its half second.
        await page.waitForFunction((o) => document.body.classList.contains('blink-off') !== o, off, { polling: 10 });
        await page.waitForFunction((o) => document.body.classList.contains('blink-off') === o, off, { polling: 10 });
        const file = path.join(dir, `verdict-${off ? 'off' : 'on'}.pdf`);
        writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
        const info = poppler('pdfinfo', [file]);
        check(/^Pages:\s+1$/m.test(info), `not one page:\n${info}`);
        const size = info.match(/^Page size:\s+([\d.]+) x ([\d.]+) pts \(A4\)$/m);
        check(size && Number(size[1]) < Number(size[2]), `not A4 upright:\n${info}`);
        check(tinted(file) > 200, 'the coloured backgrounds left no tint on paper');
        const text = squeeze(poppler('pdftotext', ['-layout', file, '-']));
        const phase = off ? 'blink off' : 'blink on';
        // Every row of the screen, blinking ones too, left column to frame.
        for (const row of expected(VERDICT).rows.map(squeeze).filter(Boolean)) {
          check(text.includes(row), `${phase}: the printout lacks "${row}"`);
        }
        for (const want of [await page.title(), `${said.printed}${today[lang]}`]) {
          check(text.includes(squeeze(want)), `${phase}: the printout lacks "${want}"`);
        }
        for (const [words, want] of [[said.disclaimer, 1], [said.other, 0]]) {
          const times = text.split(words).length - 1;
          check(times === want, `${phase}, ${lang}: the printout holds "${words}" ${times} times`);
        }
        // The browser's own printing, as often as it comes.
        await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
        // (Its own header says when it was printed.)
        const rest = text.replace(squeeze(`${said.printed}${today[lang]}`), '');
        for (const control of ['メニューへ戻る', '改行', 'Print', 'Save', 'Startagain', 'Nothingyoutype', '印刷', '最初からもう一度']) {
          check(!rest.includes(control), `${phase}: the printout shows "${control}"`);
        }
      }

      // Ctrl-P or the browser's menu, on another screen, with no press of Print.
      await typeKeys(page, 't');
      await settle(page);
      const file = path.join(dir, 'knowledge.pdf');
      writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
      const text = squeeze(poppler('pdftotext', ['-layout', file, '-']));
      for (const row of expected(VERDICT + 't').rows.map(squeeze).filter(Boolean)) {
        check(text.includes(row), `the knowledge screen printed without the button lacks "${row}"`);
      }

      // On paper: every run's ink stands out 4.5:1 against what lies under
      // it, and the grid fits A4's printable width.
      await page.emulateMedia({ media: 'print' });
      await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
      const paper = await page.evaluate(() => {
        const rgb = (c) => c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
        const lum = (c) => {
          const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
        const grid = document.querySelector('.print-grid');
        const bad = [];
        for (const span of grid.querySelectorAll('span')) {
          if (!span.textContent.trim()) continue;
          const s = getComputedStyle(span);
          const back = s.backgroundColor === 'rgba(0, 0, 0, 0)' ? [255, 255, 255] : rgb(s.backgroundColor);
          const r = ratio(rgb(s.color), back);
          if (r < 4.5) bad.push(`"${span.textContent}" ${s.color} on ${s.backgroundColor}: ${r.toFixed(2)}`);
        }
        const mm = grid.getBoundingClientRect().width * 25.4 / 96;
        const visible = [...document.querySelectorAll('main > *')].filter((e) => getComputedStyle(e).display !== 'none')
          .map((e) => e.id || e.tagName);
        return { bad, mm, visible };
      });
      check(paper.bad.length === 0, 'illegible on paper:\n' + paper.bad.join('\n'));
      check(paper.mm <= 186, `the grid is ${paper.mm.toFixed(1)} mm wide, A4 holds 186`);
      check(paper.visible.join() === 'printout', `printed besides the printout: ${paper.visible}`);
    } finally {
      await page.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

// The page itself: the grid and its font at any window, every character on
// its cells, blinking, and the notices.
import { VERDICT, settle, typeKeys } from './harness.mjs';

export default async function ({ test, check, open, expected }) {
  await test('80x25 at any width: the font follows the window', async () => {
    const page = await open();
    await settle(page);
    for (const [width, height] of [[1280, 900], [740, 360], [1920, 1080]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      const m = await page.evaluate(() => {
        const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
        const rows = window.term.element.querySelector('.xterm-rows');
        return {
          cols: window.term.cols, rows: window.term.rows, width: screen.width, height: screen.height,
          page: document.documentElement.scrollWidth, trim: getComputedStyle(rows).textSpacingTrim,
          font: window.term.options.fontFamily,
        };
      });
      check(m.cols === 80 && m.rows === 25, `grid ${m.cols}x${m.rows} at ${width}x${height}`);
      // As large as fits beside the key pad: see fit.test.mjs.
      check(m.width <= width && m.height <= height, `terminal ${m.width}x${m.height} in a ${width}x${height} window`);
      check(m.page <= width, `the page scrolls sideways at ${width} px`);
      check(m.trim === 'space-all', `text-spacing-trim is ${m.trim}`);
      check(m.font.startsWith('"Noto Sans Mono CJK JP"'), `font ${m.font}`);
    }
    await page.close();
  });


  // Where each run of text sits against where its columns are: a font or a
  // browser that narrows some characters (Chromium trims "？，" unless told not
  // to) pulls the rest of the row off the grid.
  await test('every character sits on its cells (menu, verdict)', async () => {
    const page = await open();
    for (const keys of ['', VERDICT]) {
      await settle(page);
      await typeKeys(page, keys);
      await settle(page);
      const bad = await page.evaluate(() => {
        const columns = (text) => [...text].reduce((n, ch) => {
          const c = ch.codePointAt(0);
          // xterm.js draws spaces as no-break spaces.
          return n + (c < 0x80 || c === 0xA0 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2);
        }, 0);
        const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
        const cell = screen.width / window.term.cols;
        const out = [];
        document.querySelectorAll('.xterm-rows > div').forEach((row, y) => {
          let col = 0;
          for (const span of row.children) {
            const r = span.getBoundingClientRect();
            const n = columns(span.textContent);
            if (Math.abs(r.x - (screen.x + col * cell)) > 1 || Math.abs(r.width - n * cell) > 1) {
              out.push(`row ${y + 1} column ${col + 1} "${span.textContent}": x ${r.x.toFixed(1)} width ${r.width.toFixed(1)}, ` +
                `cells at ${(screen.x + col * cell).toFixed(1)} width ${(n * cell).toFixed(1)}`);
            }
            col += n;
          }
        });
        return out;
      });
      check(bad.length === 0, 'off the grid:\n' + bad.join('\n'));
    }
    await page.close();
  });


  // xterm.js does not draw blinking; the page covers exactly the blinking
  // cells every other half second.
  await test('blinking cells blink (verdict)', async () => {
    const page = await open();
    await settle(page);
    await typeKeys(page, VERDICT);
    await settle(page);
    await page.waitForTimeout(100);
    const covered = await page.evaluate(() => {
      const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
      const w = screen.width / window.term.cols;
      const h = screen.height / window.term.rows;
      const cells = [];
      for (const el of document.querySelectorAll('.blink-cover')) {
        const r = el.getBoundingClientRect();
        const row = Math.round((r.y - screen.y) / h) + 1;
        const first = Math.round((r.x - screen.x) / w) + 1;
        for (let c = 0; c < Math.round(r.width / w); c++) cells.push(`${row},${first + c}`);
      }
      return cells.sort();
    });
    const blinking = [];
    expected(VERDICT).looks.forEach((runs, i) => {
      let col = 1;
      for (const run of runs.split(' ')) {
        const [n, look] = run.split('*');
        for (let c = 0; c < Number(n); c++, col++) if (look.endsWith('/1')) blinking.push(`${i + 1},${col}`);
      }
    });
    blinking.sort();
    check(blinking.length > 0, 'nothing blinks on the verdict');
    check(covered.join(' ') === blinking.join(' '),
      `covered cells differ from blinking cells:\n  covered: ${covered.join(' ')}\n  blinking: ${blinking.join(' ')}`);
    const phases = new Set();
    for (let i = 0; i < 4; i++) {
      phases.add(await page.evaluate(() => document.body.classList.contains('blink-off')));
      await page.waitForTimeout(300);
    }
    check(phases.size === 2, 'the covers never change');
    await page.close();
  });


  await test('the page says nothing leaves the device and gives no diagnosis', async () => {
    const page = await open();
    const text = await page.textContent('body');
    check(text.includes('Nothing you type leaves this device.'), 'no line on privacy');
    check(text.includes('This program gives no medical diagnosis.'), 'no notice on diagnosis');
    check(text.includes('医師の診断に代わるものではありません'), 'no Japanese notice on diagnosis');
    await page.close();
  });
}

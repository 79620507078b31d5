// Printing the verdict: one A4 page holding the whole screen as text (read
// back with poppler's pdftotext), in either phase of the blink, with the
// title, the date of printing and the disclaimer, and nothing of the page's
// controls; every ink legible on white paper.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { VERDICT, settle, typeKeys } from './harness.mjs';

function poppler(tool, args) {
  const r = spawnSync(tool, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${tool} failed: ${r.error || r.stderr}`);
  return r.stdout;
}
const squeeze = (s) => s.replace(/\s+/g, '');

export default async function ({ test, check, open, expected, pageState }) {
  await test('the verdict prints on one A4 page, whole and as text, in both blink phases', async () => {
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
      check((await pageState(page)).focusInTerminal, 'the Print button kept the focus');

      const today = await page.evaluate(() => {
        const d = new Date();
        return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-');
      });
      for (const off of [false, true]) {
        // Just after the blink turns to the phase, well inside its half second.
        await page.waitForFunction((o) => document.body.classList.contains('blink-off') !== o, off, { polling: 10 });
        await page.waitForFunction((o) => document.body.classList.contains('blink-off') === o, off, { polling: 10 });
        const file = path.join(dir, `verdict-${off ? 'off' : 'on'}.pdf`);
        writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
        const info = poppler('pdfinfo', [file]);
        check(/^Pages:\s+1$/m.test(info), `not one page:\n${info}`);
        check(/^Page size:.*\(A4\)$/m.test(info), `not A4:\n${info}`);
        const text = squeeze(poppler('pdftotext', ['-layout', file, '-']));
        const phase = off ? 'blink off' : 'blink on';
        // Every row of the screen, blinking ones too, left column to frame.
        for (const row of expected(VERDICT).rows.map(squeeze).filter(Boolean)) {
          check(text.includes(row), `${phase}: the printout lacks "${row}"`);
        }
        for (const want of [await page.title(), `印刷日時${today}`, '医師の診断に代わるものではありません',
          'Thisprogramgivesnomedicaldiagnosis.']) {
          check(text.includes(squeeze(want)), `${phase}: the printout lacks "${want}"`);
        }
        for (const control of ['メニューへ戻る', '改行', 'Print', 'Save', 'Startagain', 'Nothingyoutype']) {
          check(!text.includes(control), `${phase}: the printout shows "${control}"`);
        }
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

// The page's own eight colours: every pair of text and background colour the
// screens draw (as the console program draws them, for every screen) reaches
// 4.5:1, each colour is still plainly itself, and the page draws each cell in
// the colour its palette index names.
import { ALL_NO, VERDICT, settle, typeKeys } from './harness.mjs';

const NAMES = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
// Hue ranges in degrees (a range may wrap past 360); white and black by lightness.
const HUES = { red: [345, 15], green: [90, 150], yellow: [45, 70], blue: [210, 250], magenta: [285, 320], cyan: [170, 200] };
const ALL_YES = '2a' + Array(20).fill('1').join('\r');
const SCRIPTS = ['', '1', '2', '2a', '2a1', '3', VERDICT, ALL_NO, ALL_YES, VERDICT + 't', '4'];

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}
function luminance(hex) {
  const [r, g, b] = rgb(hex).map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function ratio(a, b) {
  const [lo, hi] = [luminance(a), luminance(b)].sort((x, y) => x - y);
  return (hi + 0.05) / (lo + 0.05);
}
function hsl(hex) {
  const [r, g, b] = rgb(hex).map((c) => c / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  const s = d === 0 ? 0 : d / (1 - Math.abs(2 * l - 1));
  let h = 0;
  if (d) h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return { h: (h * 60 + 360) % 360, s, l };
}

export default async function ({ test, check, open, expected }) {
  const page = await open();
  await settle(page);
  const theme = await page.evaluate(() => window.term.options.theme);
  await page.close();
  const colour = (index, fg) => (index === -1 ? (fg ? theme.foreground : theme.background) : theme[NAMES[index]]);

  await test('every colour pair the screens draw reaches 4.5:1', async () => {
    const pairs = new Map();
    for (const keys of SCRIPTS) {
      for (const runs of expected(keys).looks) {
        for (const run of runs.split(' ')) {
          const [fg, bg] = run.split('*')[1].split('/').map(Number);
          pairs.set(`${fg}/${bg}`, [fg, bg]);
        }
      }
    }
    const name = (i, fg) => (i === -1 ? (fg ? 'default' : 'black (default)') : NAMES[i]);
    const table = [...pairs.values()].map(([fg, bg]) => ({
      pair: `${name(fg, true)} on ${name(bg, false)}`, ratio: ratio(colour(fg, true), colour(bg, false)),
    }));
    // Text on red and on blue is there; a change that drops it must be seen.
    check(table.some((t) => t.pair.endsWith('on red')) && table.some((t) => t.pair.endsWith('on blue')),
      'no text on red or blue in the screens');
    const low = table.filter((t) => t.ratio < 4.5);
    check(low.length === 0, 'below 4.5:1:\n' + table.map((t) => `  ${t.pair}: ${t.ratio.toFixed(2)}`).join('\n'));
  });

  await test('each of the eight colours is plainly itself', async () => {
    const bad = [];
    NAMES.forEach((n) => {
      const { h, s, l } = hsl(theme[n]);
      if (n === 'black') { if (l > 0.3) bad.push(`${n} ${theme[n]}: too light`); return; }
      if (n === 'white') { if (l < 0.85 || s > 0.15) bad.push(`${n} ${theme[n]}: not white`); return; }
      const [from, to] = HUES[n];
      const inRange = from <= to ? h >= from && h <= to : h >= from || h <= to;
      if (!inRange || s < 0.5) bad.push(`${n} ${theme[n]}: hue ${h.toFixed(0)}, saturation ${s.toFixed(2)}`);
    });
    check(bad.length === 0, bad.join('\n'));
  });

  await test('each cell is drawn in the colours its palette index names (verdict)', async () => {
    const p = await open();
    await settle(p);
    await typeKeys(p, VERDICT);
    await settle(p);
    // Cells as drawn, with the palette indices the terminal holds for them.
    const cells = await p.evaluate(() => {
      const b = window.term.buffer.active;
      const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
      const width = screen.width / window.term.cols;
      const out = [];
      document.querySelectorAll('.xterm-rows > div').forEach((row, y) => {
        for (const span of row.children) {
          if (!span.textContent.trim() || span.classList.contains('xterm-cursor')) continue;
          const x = Math.round((span.getBoundingClientRect().left - screen.left) / width);
          const cell = b.getLine(b.viewportY + y).getCell(x);
          const style = getComputedStyle(span);
          out.push({
            at: `${y + 1},${x + 1}`,
            fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
            bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
            color: style.color,
            background: style.backgroundColor,
          });
        }
      });
      return out;
    });
    const css = (hex) => `rgb(${rgb(hex).join(', ')})`;
    const wrong = cells.filter((c) => c.color !== css(colour(c.fg, true)) ||
      c.background.replace('rgba(0, 0, 0, 0)', css(theme.background)) !== css(colour(c.bg, false)));
    check(cells.length > 0, 'no cells drawn');
    check(wrong.length === 0, 'drawn in other colours:\n' +
      wrong.slice(0, 10).map((c) => `  ${c.at}: ${c.color} on ${c.background} for ${c.fg}/${c.bg}`).join('\n'));
    await p.close();
  });
}

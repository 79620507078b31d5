// The page's own eight colours: every pair of text and background colour the
// screens draw (as the console program draws them, for every screen) reaches
// 4.5:1, in the blink's dimmer phase too, and each colour is still plainly
// itself. (That the grid draws each cell in its colours: gridDiff in
// screens.test.mjs.)
import { BACKGROUND, FOREGROUND, PALETTE, dim } from '../page/palette.js';
import { ALL_NO, VERDICT, settle } from './harness.mjs';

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
  const palette = { colours: PALETTE, foreground: FOREGROUND, background: BACKGROUND };
  const theme = { foreground: palette.foreground, background: palette.background,
    ...Object.fromEntries(NAMES.map((n, i) => [n, palette.colours[i]])) };
  const colour = (index, fg) => (index === -1 ? (fg ? theme.foreground : theme.background) : theme[NAMES[index]]);

  await test('every colour pair the screens draw reaches 4.5:1, blinking ones in both phases', async () => {
    const pairs = new Map();
    const blinking = new Map();
    for (const keys of SCRIPTS) {
      for (const runs of expected(keys).looks) {
        for (const run of runs.split(' ')) {
          const [fg, bg, , blink] = run.split('*')[1].split('/').map(Number);
          pairs.set(`${fg}/${bg}`, [fg, bg]);
          if (blink) blinking.set(`${fg}/${bg}`, [fg, bg]);
        }
      }
    }
    check(blinking.size > 0, 'nothing blinks on the screens');
    // The dimmer phase: still 4.5:1, and plainly another look.
    const dims = [...blinking.values()].map(([fg, bg]) => dim(fg, bg));
    await page.close();
    const hidden = [...blinking.values()].map(([fg, bg], i) => ({
      pair: `${fg}/${bg}`, dim: dims[i], ratio: ratio(dims[i].ink, dims[i].paper),
      step: Math.max(ratio(dims[i].ink, colour(fg, true)), ratio(dims[i].paper, colour(bg, false))),
    })).filter((d) => d.ratio < 4.5 || d.step < 1.15);
    check(hidden.length === 0, 'blink phases that hide text or do not show:\n' + hidden.map((d) =>
      `  ${d.pair}: dim ${JSON.stringify(d.dim)}, ${d.ratio.toFixed(2)}:1, ${d.step.toFixed(2)}:1 to the full look`).join('\n'));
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
}

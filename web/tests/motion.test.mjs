// Blinking as the console shows it, never hiding text: the blinking cells
// (exactly the model's) turn every other half second to a dimmer colour that
// still reads at 4.5:1, all in step, and nothing else changes; stopped for
// good by the button under the key pad, and never there for a user who asks
// for reduced motion.
import { VERDICT, settle, typeKeys } from './harness.mjs';

// Samples the grid for a second and a half: for each sample, the colours of
// every character, and the least contrast of any character on its background.
async function samples(page) {
  const out = [];
  for (let i = 0; i < 15; i++) {
    out.push(await page.evaluate(() => {
      const rgb = (c) => c.match(/\d+/g).slice(0, 3).map(Number);
      const lum = (c) => {
        const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
      const colours = [];
      let least = Infinity;
      [...document.getElementById('screen').children].forEach((row, y) => {
        let x = 0;
        for (const span of row.children) {
          const s = getComputedStyle(span);
          const back = s.backgroundColor === 'rgba(0, 0, 0, 0)' ? [0, 0, 0] : rgb(s.backgroundColor);
          for (const ch of span.textContent) {
            colours.push(`${y + 1},${x + 1} ${s.color} ${s.backgroundColor}`);
            if (ch.trim()) least = Math.min(least, ratio(rgb(s.color), back));
            const c = ch.codePointAt(0);
            x += c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
          }
        }
      });
      return { colours, least };
    }));
    await page.waitForTimeout(100);
  }
  // The cells whose colour changed between samples.
  const changed = new Set();
  for (const s of out.slice(1)) s.colours.forEach((c, i) => { if (c !== out[0].colours[i]) changed.add(c.split(' ')[0]); });
  return { changed: [...changed].sort(), least: Math.min(...out.map((s) => s.least)) };
}

async function verdict(page) {
  await settle(page);
  await typeKeys(page, VERDICT);
  await settle(page);
}

// The stop button's label, and whether it shows.
const button = (page) => page.evaluate(() => {
  const b = document.getElementById('blink-stop');
  return { label: b.innerText, shows: b.checkVisibility() };
});

export default async function ({ test, check, open, expected }) {
  // The cells that blink on the console's verdict (the first column of each
  // character), as "row,column".
  const blinking = [];
  const want = expected(VERDICT);
  want.looks.forEach((runs, i) => {
    let col = 1;
    const row = [...want.rows[i]];
    const starts = new Set();
    for (let c = 1, k = 0; k < row.length; k++) {
      starts.add(c);
      const p = row[k].codePointAt(0);
      c += p < 0x80 || (p >= 0xFF61 && p <= 0xFF9F) ? 1 : 2;
    }
    for (const run of runs.split(' ')) {
      const [n, look] = run.split('*');
      for (let c = 0; c < Number(n); c++, col++) if (look.endsWith('/1') && starts.has(col)) blinking.push(`${i + 1},${col}`);
    }
  });
  blinking.sort();

  await test('the blinking cells, and only they, blink, legible in both phases, until the button stops it', async () => {
    const page = await open();
    await verdict(page);
    const before = await samples(page);
    check(blinking.length > 0, 'nothing blinks on the console\'s verdict');
    check(before.changed.join(' ') === blinking.join(' '),
      `cells that changed:\n  ${before.changed.join(' ')}\n  blinking on the console:\n  ${blinking.join(' ')}`);
    check(before.least >= 4.5, `a character at ${before.least.toFixed(2)}:1 in some phase`);

    const { label } = await button(page);
    await page.click('#blink-stop');
    const stopped = await samples(page);
    check(stopped.changed.length === 0, `still blinking after "${label}": ${stopped.changed.join(' ')}`);
    check((await button(page)).label !== label, 'the button still offers to stop the blinking');
    await page.click('#blink-stop');
    const again = await samples(page);
    check(again.changed.join(' ') === blinking.join(' '), 'no blinking after the second press');
    await page.close();
  });

  await test('with reduced motion nothing blinks and all text shows in full', async () => {
    const page = await open('?pause=0', { viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
    await verdict(page);
    const seen = await samples(page);
    check(seen.changed.length === 0, `blinking with reduced motion: ${seen.changed.join(' ')}`);
    check(!(await button(page)).shows, 'a button to stop a blinking that does not happen');
    await page.close();
  });

  await test('asking for reduced motion while the page is open stops the blinking, and it comes back after', async () => {
    const page = await open();
    await verdict(page);
    for (const [reduce, want] of [[true, ''], [false, blinking.join(' ')]]) {
      await page.setReducedMotion(reduce);
      // The page hears of the change a moment later; the blink's phase
      // then as it was switched.
      await page.waitForTimeout(600);
      const seen = await samples(page);
      check(seen.changed.join(' ') === want, `reduced motion ${reduce ? 'asked for' : 'let go'}: blinking ${seen.changed.join(' ')}`);
    }
    await page.close();
  }, { not: {
    firefox: 'the motion preference is Firefox\'s own, read at its start',
    webkit: 'the motion preference is WebKitGTK\'s desktop setting, read at its start',
  } });
}

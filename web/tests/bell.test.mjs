// The bell is heard and seen: one tone and one flash per bell byte, as many
// as the console program rings for the same keys.
import { COUNT_BELLS, settle, typeKeys } from './harness.mjs';

// Counts the tones started and the flashes of the terminal's ring.
const COUNT_SIGNALS = () => {
  window.pcTones = 0;
  window.pcFlashes = 0;
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function (...args) {
    window.pcTones += 1;
    return start.apply(this, args);
  };
  const animate = Element.prototype.animate;
  Element.prototype.animate = function (...args) {
    if (this.closest && this.closest('#terminal')) window.pcFlashes += 1;
    return animate.apply(this, args);
  };
};

export default async function ({ test, check, browser, server, expected }) {
  await test('a tone and a flash for each bell (wrong keys, the preface, a question)', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(COUNT_BELLS);
    await context.addInitScript(COUNT_SIGNALS);
    for (const keys of ['x9', '1', '2a', '2a7', '2b']) {
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, keys);
      await settle(page);
      const want = expected(keys).bells;
      // Tones wait for the sound to be allowed; they come at once here.
      await page.waitForFunction((n) => window.pcTones >= n && window.pcFlashes >= n, want, { timeout: 5000 })
        .catch(() => {});
      await page.waitForTimeout(200);
      const got = await page.evaluate(() => [window.pcBells, window.pcTones, window.pcFlashes]);
      check(got.join() === [want, want, want].join(),
        `after ${JSON.stringify(keys)}: ${got[0]} bells, ${got[1]} tones, ${got[2]} flashes; the console rings ${want}`);
      await page.close();
    }
    await context.close();
  });
}

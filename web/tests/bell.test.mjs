// The bell, heard and seen when its byte is drawn: every bell the console
// rings is drawn (window.pcBells().rung), each flashes once and, once the user has
// touched the page, sounds once; bells closer together than a flash merge,
// and none rings on after the screen has moved on. A bell before the page
// may sound stays silent, even once it may; an audio context that starts
// suspended sounds from the first key; reduced motion flashes nothing.
import { VERDICT, paste, settle, typeKeys } from './harness.mjs';

const counts = (page) => page.evaluate(() => window.pcBells());

// Audio that starts suspended, as a browser's autoplay rules may have it,
// and whose resume takes the time given (ms). The page makes its audio at
// the user's first key or tap, so this may come after the page has loaded.
const SLOW_AUDIO = (ms) => {
  const Real = window.AudioContext || window.webkitAudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.suspend();
    }

    resume() {
      return new Promise((r) => setTimeout(r, ms)).then(() => super.resume());
    }
  };
};

// Wrong keys at the main menu, each after the last flash is over.
async function wrongKeys(page, keys) {
  for (const key of keys) {
    await page.waitForTimeout(400);
    await typeKeys(page, key);
    await settle(page);
  }
  await page.waitForTimeout(400);
}

export default async function ({ test, check, open, expected, engine }) {
  // Headless Firefox on a machine with no sound device never starts its
  // audio: there the bells are seen, and their tones go unchecked.
  const hears = engine !== 'firefox';
  const tones = (c, n) => !hears || c.tones === n;

  async function fresh(options = {}, audio = null) {
    const page = await open('?pause=0', { viewport: { width: 1280, height: 800 }, alone: true, ...options });
    await settle(page);
    if (audio !== null) await page.evaluate(SLOW_AUDIO, audio);
    return { page, context: page };
  }

  for (const [name, audio] of [['audio that may start at once', null], ['audio that starts suspended', 0]]) {
    await test(`bells apart: one flash each, one tone each once the page is touched (${name})`, async () => {
      const { context, page } = await fresh({}, audio);
      try {
        // A bell before the user has touched the page (a key sent by a
        // script): seen, not heard, and not heard later either.
        await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true })));
        await settle(page);
        await page.waitForTimeout(400);
        await page.mouse.click(5, 5);
        await page.waitForTimeout(400);
        let c = await counts(page);
        check(c.rung === 1 && c.flashes === 1 && tones(c, 0), `after a bell before any touch: ${JSON.stringify(c)}`);
        await wrongKeys(page, 'xx');
        c = await counts(page);
        const want = expected('xxx').bells;
        check(c.rung === want && c.flashes === want && tones(c, want - 1),
          `after two wrong keys more: ${JSON.stringify(c)}; the console rings ${want}`);
      } finally {
        await context.close();
      }
    });
  }

  await test('keys typed ahead through the questions: as many bells as the console, merged, none after the verdict shows', async () => {
    const { context, page } = await fresh();
    try {
      // A real click first, so that the page may sound.
      await page.mouse.click(5, 5);
      await page.waitForTimeout(300);
      // All at once, as a paste.
      await paste(page, VERDICT);
      await settle(page);
      const c = await counts(page);
      check(c.rung === expected(VERDICT).bells, `${c.rung} bells drawn, the console rings ${expected(VERDICT).bells}`);
      check(c.flashes < c.rung, `${c.flashes} flashes for ${c.rung} bells close together`);
      check(!hears || (c.tones >= 1 && c.tones < c.rung), `${c.tones} tones for ${c.rung} bells close together`);
      // Whatever flashes is over within a flash of the verdict's showing.
      await page.waitForTimeout(300);
      const running = await page.evaluate(() => document.getAnimations().length);
      check(running === 0, `${running} flashes still to come after the verdict is on the screen`);
    } finally {
      await context.close();
    }
  });

  await test('audio that takes longer than a flash to start: the bell that woke it stays silent', async () => {
    const { context, page } = await fresh({}, 400);
    try {
      await wrongKeys(page, 'x');
      await page.waitForTimeout(400);
      const c = await counts(page);
      check(c.rung === 1 && c.flashes === 1 && c.tones === 0, `a late start: ${JSON.stringify(c)}`);
    } finally {
      await context.close();
    }
  }, { not: { firefox: 'headless Firefox here has no sound device: its audio never starts' } });

  await test('with reduced motion the bell sounds but does not flash', async () => {
    const { context, page } = await fresh({ reducedMotion: 'reduce' });
    try {
      await wrongKeys(page, 'x');
      const c = await counts(page);
      check(c.rung === 1 && c.flashes === 0 && tones(c, 1), `with reduced motion: ${JSON.stringify(c)}`);
    } finally {
      await context.close();
    }
  });
}

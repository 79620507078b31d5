// The bell, heard and seen when its byte is drawn: every bell the console
// rings is drawn (window.pcBells().rung), each flashes once and, once the user has
// touched the page, sounds once; bells closer together than a flash merge,
// and none rings on after the screen has moved on. A bell before the page
// may sound stays silent, even once it may; an audio context that starts
// suspended sounds from the first key; reduced motion flashes nothing.
// Not yet on the engine seam: its tests use playwright's own API.
export const engines = ['chromium'];
export const why = 'written against playwright alone';
import { VERDICT, settle, typeKeys } from './harness.mjs';

const counts = (page) => page.evaluate(() => window.pcBells());

// Audio that starts suspended, as a browser's autoplay rules may have it.
const SUSPENDED_AUDIO = () => {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.suspend();
    }
  };
};

async function fresh(browser, server, options = {}, init = null) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html?pause=0`);
  await settle(page);
  return { context, page };
}

// Wrong keys at the main menu, each after the last flash is over.
async function wrongKeys(page, keys) {
  for (const key of keys) {
    await page.waitForTimeout(400);
    await typeKeys(page, key);
    await settle(page);
  }
  await page.waitForTimeout(400);
}

export default async function ({ test, check, browser, server, expected }) {
  for (const [name, init] of [['audio that may start at once', null], ['audio that starts suspended', SUSPENDED_AUDIO]]) {
    await test(`bells apart: one flash each, one tone each once the page is touched (${name})`, async () => {
      const { context, page } = await fresh(browser, server, {}, init);
      try {
        // A bell before the user has touched the page (a key sent by a
        // script): seen, not heard, and not heard later either.
        await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true })));
        await settle(page);
        await page.waitForTimeout(400);
        await page.mouse.click(5, 5);
        await page.waitForTimeout(400);
        let c = await counts(page);
        check(c.rung === 1 && c.flashes === 1 && c.tones === 0, `after a bell before any touch: ${JSON.stringify(c)}`);
        await wrongKeys(page, 'xx');
        c = await counts(page);
        const want = expected('xxx').bells;
        check(c.rung === want && c.flashes === want && c.tones === want - 1,
          `after two wrong keys more: ${JSON.stringify(c)}; the console rings ${want}`);
      } finally {
        await context.close();
      }
    });
  }

  await test('keys typed ahead through the questions: as many bells as the console, none after the verdict shows', async () => {
    const { context, page } = await fresh(browser, server);
    try {
      // All at once, as a paste.
      await page.evaluate((keys) => {
        const data = new DataTransfer();
        data.setData('text/plain', keys);
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));
      }, VERDICT);
      await settle(page);
      const c = await counts(page);
      check(c.rung === expected(VERDICT).bells, `${c.rung} bells drawn, the console rings ${expected(VERDICT).bells}`);
      check(c.flashes < c.rung, `${c.flashes} flashes for ${c.rung} bells close together`);
      // Whatever flashes is over within a flash of the verdict's showing.
      await page.waitForTimeout(300);
      const running = await page.evaluate(() => document.getAnimations().length);
      check(running === 0, `${running} flashes still to come after the verdict is on the screen`);
    } finally {
      await context.close();
    }
  });

  await test('with reduced motion the bell sounds but does not flash', async () => {
    const { context, page } = await fresh(browser, server, { reducedMotion: 'reduce' });
    try {
      await wrongKeys(page, 'x');
      const c = await counts(page);
      check(c.rung === 1 && c.flashes === 0 && c.tones === 1, `with reduced motion: ${JSON.stringify(c)}`);
    } finally {
      await context.close();
    }
  });
}

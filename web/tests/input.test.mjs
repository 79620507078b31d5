// Keys into the program and the page's state out of it: every character of
// a paste counts, keys typed while a run ends stay with that run, and
// "waiting" means the screen the key is for is already on the page.
import { paste, readScreen, settle, typeKeys } from './harness.mjs';

// At each switch to "waiting", the rows as the page shows them.
const RECORD_SHOWN = () => {
  window.pcShown = [];
  new MutationObserver(() => {
    if (document.body.dataset.state !== 'waiting') return;
    const rows = [...document.getElementById('screen').children];
    window.pcShown.push(rows.map((r) => r.textContent.trimEnd()));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
};

export default async function ({ test, check, open, server, context, expected, sameScreen, engine }) {
  await test('a paste of several characters ("2a", by Ctrl-V) reaches question 1', async () => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
    const page = await open();
    await settle(page);
    await page.evaluate(() => navigator.clipboard.writeText('2a'));
    await page.keyboard.press('Control+KeyV');
    await settle(page);
    sameScreen('2a', await readScreen(page));
    await page.close();
  }, { not: {
    firefox: 'the clipboard is granted to a page by Chromium\'s automation alone',
    webkit: 'the clipboard is granted to a page by Chromium\'s automation alone',
  } });

  // Each way a line may end in pasted text is Return.
  for (const [name, end] of [['LF', '\n'], ['CR LF', '\r\n'], ['CR', '\r']]) {
    await test(`a pasted line ending in ${name} is Return`, async () => {
      const page = await open();
      await settle(page);
      await paste(page, `2a1${end}1${end}`);
      await settle(page);
      sameScreen('2a1\r1\r', await readScreen(page));
      await page.close();
    });
  }

  await test('keys typed while the farewell is typed do not carry over "Start again"', async () => {
    const page = await open('');
    await settle(page);
    await typeKeys(page, '4');
    await page.waitForTimeout(200);
    check(await page.evaluate(() => document.body.dataset.state) === 'running', 'the farewell was over at once');
    await typeKeys(page, '1');
    check(await settle(page, 60000) === 'ended', 'the farewell did not end the run');
    await page.click('#restart');
    check(await settle(page) === 'waiting', 'no fresh run');
    await page.waitForTimeout(300);
    sameScreen('', await readScreen(page));
    await page.close();
  });

  await test('"waiting" only once the page shows the screen the key is for', async () => {
    const page = await open('?pause=0', { viewport: { width: 1280, height: 800 }, init: RECORD_SHOWN });
    const steps = ['', '2', 'a', '1'];
    for (const key of steps) {
      await settle(page);
      await typeKeys(page, key);
    }
    await settle(page);
    const shown = await page.evaluate(() => window.pcShown);
    check(shown.length === steps.length, `${shown.length} waits for ${steps.length} screens`);
    steps.forEach((_, i) => {
      const want = expected(steps.slice(0, i + 1).join('')).rows.map((r) => r.trimEnd());
      const diff = want.map((r, y) => (r === shown[i][y] ? null : `row ${y + 1}: page |${shown[i][y]}|, console |${r}|`))
        .filter(Boolean);
      check(diff.length === 0, `wait ${i + 1} showed another screen:\n${diff.join('\n')}`);
    });
    await page.close();
  }, { not: { webkit: 'WebKitWebDriver cannot run a script before the page\'s own' } });
}

// The page against the console program, screen by screen: for each key
// script the page's screen (window.pcScreen()), its 25 rows, colours,
// underline, blink, cursor and bells, equals what the console program draws
// for the same keys on an emulated 80x25 terminal, and the grid draws exactly
// that screen. Also the endings and the restart button, a run by on-screen
// buttons alone, the typing pace and file://.
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { ALL_NO, VERDICT, gridDiff, pressButtons, readScreen, settle, typeKeys } from './harness.mjs';

// name, keys, how the run stands afterwards.
const SCRIPTS = [
  ['main menu', '', 'waiting'],
  ['wrong keys at the main menu', 'x9', 'waiting'],
  ['preface', '1', 'waiting'],
  ['diagnosis menu', '2', 'waiting'],
  ['question 2 after a wrong answer', '2a7' + '1\r', 'waiting'],
  ['full consultation, every answer 0', ALL_NO, 'waiting'],
  ['verdict', VERDICT, 'waiting'],
  ['knowledge screen', '3', 'waiting'],
  ['knowledge screen from the verdict', VERDICT + 't', 'waiting'],
  ['back to the main menu from the verdict', VERDICT + 'w', 'waiting'],
  ['farewell', '4', 'ended'],
  ['give-up at the next-question prompt', '2a0\r1y', 'ended'],
  ['Ctrl-C at a question', '2a0\r1\r\x03', 'ended'],
  ['Ctrl-C at the main menu', '\x03', 'ended'],
];

export default async function ({ test, check, open, newPage, siteDir, expected, sameScreen, pageState }) {
  for (const [name, keys, ending] of SCRIPTS) {
    await test(`${name}: the same screen as the console`, async () => {
      const page = await open();
      await settle(page);
      await typeKeys(page, keys);
      const state = await settle(page);
      check(state === ending, `state ${state}, expected ${ending}`);
      sameScreen(keys, await readScreen(page));
      const drawn = await gridDiff(page);
      check(drawn.length === 0, 'the grid differs from the screen:\n' + drawn.slice(0, 10).join('\n'));
      const s = await pageState(page);
      if (ending === 'ended') {
        check(s.exitStatus === '0', `exit status ${s.exitStatus}`);
        check(s.restartShown, 'no restart button after the end');
        // Keys after the end change nothing.
        await typeKeys(page, '1');
        sameScreen(keys, await readScreen(page));
        // The restart button starts a fresh run from the main menu.
        await page.click('#restart');
        check(await settle(page) === 'waiting', 'no fresh run after restart');
        sameScreen('', await readScreen(page));
        const after = await pageState(page);
        check(after.exitStatus === null && !after.restartShown, 'the ending still shows after restart');
        check(after.focusOnScreen, 'the screen lost the focus after restart');
      } else {
        check(s.exitStatus === null && !s.restartShown, 'ended state shown while running');
      }
      await page.close();
    });
  }


  await test('a whole run by on-screen buttons alone', async () => {
    const page = await open();
    await settle(page);
    await pressButtons(page, VERDICT);
    await settle(page);
    sameScreen(VERDICT, await readScreen(page));
    check((await pageState(page)).focusOnScreen, 'a button took the focus from the screen');
    await pressButtons(page, 'tz4');
    check(await settle(page) === 'ended', 'the farewell did not end the run');
    sameScreen(VERDICT + 'tz4', await readScreen(page));
    await page.close();
  });


  await test('every key pad button carries the byte it sends', async () => {
    const page = await open();
    const keys = await page.evaluate(() => [...document.querySelectorAll('#keypad button')]
      .map((b) => [b.dataset.key, b.querySelector('.key').textContent]));
    const bytes = keys.map(([k]) => Number(k)).sort((a, b) => a - b);
    const want = [...'12340abtwz'].map((c) => c.charCodeAt(0)).concat(13).sort((a, b) => a - b);
    check(bytes.join() === want.join(), `key pad bytes ${bytes}`);
    for (const [k, label] of keys) if (k !== '13') check(label === String.fromCharCode(Number(k)), `button ${k} reads ${label}`);
    await page.close();
  });


  await test('the farewell at the typing pace: the same screen, in the time its pauses take', async () => {
    const nominal = expected('4').pause_ms;
    check(nominal > 500, `the farewell pauses only ${nominal} ms`);
    // The quicker of two runs: a loaded machine can slow one, never hurry it.
    const times = [];
    for (let run = 0; run < 2; run += 1) {
      const page = await open('');
      await settle(page);
      // Timed inside the page, from the key to the end of the run, so that the
      // driver's own round trips (slow under WebDriver) do not count.
      await page.evaluate(() => {
        const t = { key: 0, end: 0 };
        window.pcFarewell = t;
        document.addEventListener('keydown', () => { t.key ||= performance.now(); }, true);
        new MutationObserver(() => {
          if (document.body.dataset.state === 'ended') t.end ||= performance.now();
        }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
      });
      await typeKeys(page, '4');
      await settle(page, 60000);
      times.push(Math.round(await page.evaluate(() => window.pcFarewell.end - window.pcFarewell.key)));
      sameScreen('4', await readScreen(page));
      await page.close();
      if (times[0] <= nominal * 1.8) break;
    }
    // Against the pauses' nominal time, with room for the page's own work.
    const elapsed = Math.min(...times);
    check(elapsed >= nominal * 0.9 && elapsed <= nominal * 1.8,
      `the farewell took ${times.join(' and ')} ms, its pauses ${nominal} ms`);
  });


  // At the typing pace, a screen of many rows (the preface) as it shows
  // while it is typed: at most one cursor at any moment, and the text on
  // show growing through the pauses rather than all at once at the end.
  await test('the preface at the typing pace: one cursor at a time, the text shown as it is typed', async () => {
    const page = await open('');
    await settle(page);
    await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const seen = { most: 0, texts: [], key: null, first: null };
      window.pcTyped = seen;
      const menu = screen.textContent;
      document.addEventListener('keydown', () => { seen.key ??= performance.now(); }, true);
      new MutationObserver(() => {
        seen.most = Math.max(seen.most, screen.querySelectorAll('.cursor').length);
        const text = screen.textContent;
        if (document.body.dataset.state !== 'running' || seen.texts.at(-1) === text) return;
        seen.texts.push(text);
        if (text !== menu) seen.first ??= performance.now();
      }).observe(screen, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await typeKeys(page, '1');
    check(await settle(page, 60000) === 'waiting', 'the preface did not wait for a key');
    sameScreen('1', await readScreen(page));
    const seen = await page.evaluate(() => ({ ...window.pcTyped, texts: window.pcTyped.texts.length }));
    check(seen.most === 1, `${seen.most} cursors on the screen at once`);
    check(seen.texts >= 5, `only ${seen.texts} different screens while the preface was typed`);
    check(seen.first !== null && seen.first - seen.key < 1000, `the preface first showed ${Math.round(seen.first - seen.key)} ms after the key`);
    await page.close();
  });


  await test('opened from a folder (file://) it runs the same', async () => {
    const page = await newPage();
    await page.goto(pathToFileURL(path.join(siteDir, 'index.html')).href + '?pause=0');
    await settle(page);
    sameScreen('', await readScreen(page));
    await typeKeys(page, '3');
    await settle(page);
    sameScreen('3', await readScreen(page));
    await page.close();
  });
}

// The key pad follows the screen: it shows exactly the keys the screen takes,
// each labelled with its meaning there, and only while it waits for a key;
// a screen reader finds those keys and no others, in a group named in the
// page's language, their meanings (the program's) marked as Japanese.
import { inLanguage, readScreen, settle, typeKeys } from './harness.mjs';

// The buttons that show, as "key meaning" strings, in the key pad's order.
function liveKeys(page) {
  return page.evaluate(() => [...document.querySelectorAll('#keypad button')].filter((b) => b.checkVisibility())
    .map((b) => `${b.querySelector('.key').textContent} ${b.querySelector('.meaning').textContent}`));
}

// Where a key's button is, its centre in the window.
const centre = (page, byte) => page.evaluate((k) => {
  const r = document.querySelector(`#keypad button[data-key="${k}"]`).getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, byte);

// From now on, the moment (performance.now()) the key pad's keys last came
// into sight after being hidden.
const WATCH_SHOWN = () => {
  const pad = document.getElementById('keypad');
  const live = () => [...pad.querySelectorAll('button')].some((b) => !b.hidden);
  let was = live();
  window.pcKeysShown = null;
  window.pcTapped = null;
  addEventListener('pointerdown', () => { window.pcTapped ??= performance.now(); }, { capture: true });
  new MutationObserver(() => {
    const now = live();
    if (now && !was) window.pcKeysShown = performance.now();
    was = now;
  }).observe(pad, { subtree: true, attributes: true, attributeFilter: ['hidden'] });
};

// The buttons of the key pad in the accessibility tree, and the group's name.
async function tree(page) {
  const snapshot = await page.locator('#keypad').ariaSnapshot();
  return {
    group: (snapshot.match(/^- group "([^"]*)"/) || [])[1],
    buttons: [...snapshot.matchAll(/- button "([^"]*)"/g)].map((b) => b[1]),
  };
}

// Keys typed from the main menu, and the keys the screen then takes.
const LIVE = [
  ['', ['1 まえがき', '2 肥大症か癌かの診断', '3 危険因子の知識', '4 終了']],
  ['2', ['a 推論診断スタート', 'b 危険因子の知識', 'z メニューへ戻る']],
  ['a', ['1 はい', '0 いいえ']],
  ['1', ['改行 次の質問']],
];

export default async function ({ test, check, open, sameScreen }) {
  await test('the key pad shows each screen\'s keys with their meanings, and only while it waits', async () => {
    const page = await open();
    for (const [keys, want] of LIVE) {
      await typeKeys(page, keys);
      await settle(page);
      const got = await liveKeys(page);
      check(got.join() === want.join(), `after "${keys}": live ${JSON.stringify(got)}`);
    }
    await typeKeys(page, '\x03');
    check(await settle(page) === 'ended', 'Ctrl-C did not end the run');
    check((await liveKeys(page)).length === 0, 'keys still show after the end');
    await page.close();
  });

  await test('a screen reader finds only the live keys, in a group named in the page\'s language', async () => {
    const page = await open();
    for (const [[keys, want], lang, name] of LIVE.map((live, i) => [live, ...(i % 2 ? ['ja', 'キー'] : ['en', 'Keys'])])) {
      await inLanguage(page, lang);
      await typeKeys(page, keys);
      await settle(page);
      const t = await tree(page);
      check(t.buttons.join() === want.join(), `after "${keys}": the accessibility tree has ${JSON.stringify(t.buttons)}`);
      check(t.group === name, `the key pad's group is named ${JSON.stringify(t.group)} in ${lang}`);
    }
    const japanese = await page.$$eval('#keypad button', (els) => els.every((b) => b.querySelector('.meaning').closest('[lang]').lang === 'ja'));
    check(japanese, 'the program\'s meanings of the keys are not marked lang="ja"');
    await typeKeys(page, '\x03');
    check(await settle(page) === 'ended', 'Ctrl-C did not end the run');
    check((await tree(page)).buttons.length === 0, 'keys still in the accessibility tree after the end');
    await page.close();
  }, { not: { firefox: 'its automation gives no accessibility tree', webkit: 'WebKitWebDriver gives no accessibility tree' } });

  await test('a double tap answers one question, not the prompt after it too', async () => {
    // Tried again if the driver's two taps landed too far apart to be a
    // double tap (a loaded machine).
    for (let attempt = 1; ; attempt += 1) {
      const page = await open();
      await typeKeys(page, '2a');
      await settle(page);
      await page.evaluate(() => {
        window.pcTaps = [];
        addEventListener('pointerdown', () => window.pcTaps.push(performance.now()), { capture: true });
      });
      const [x, y] = await centre(page, 49);
      const tap = () => page.mouse.click(x, y);
      const first = Date.now();
      await tap();
      // The next prompt's Return key lies where "1" was. About 150 ms apart,
      // however long the driver takes over a click.
      await page.waitForTimeout(Math.max(0, 150 - (Date.now() - first)));
      await tap();
      const state = await settle(page);
      const taps = await page.evaluate(() => window.pcTaps);
      const apart = taps.length === 2 ? taps[1] - taps[0] : NaN;
      if (apart > 380 && attempt < 4) {
        await page.close();
        continue;
      }
      check(apart <= 380, `the taps landed ${Math.round(apart)} ms apart, in ${attempt} tries`);
      check(state === 'waiting', 'the second tap ended the run');
      sameScreen('2a1', await readScreen(page));
      await page.close();
      return;
    }
  });

  // The keys take no press for a moment after they show (a double tap), and
  // every press after that moment, however soon after it.
  // A driver's click can land well after it is sent on a loaded machine: the
  // early tap counts only if it landed early, and is tried again if not (a
  // late tap is taken, rightly).
  for (const [after, taken] of [[150, false], [450, true]]) {
    await test(`a tap ${after} ms after the keys show is ${taken ? 'taken' : 'not taken'}`, async () => {
      for (let attempt = 1; ; attempt += 1) {
        const page = await open();
        await settle(page);
        await page.evaluate(WATCH_SHOWN);
        await typeKeys(page, '2');
        await page.waitForFunction(() => window.pcKeysShown !== null, null, { polling: 5 });
        const [x, y] = await centre(page, 97);
        await page.evaluate((ms) => new Promise((r) => setTimeout(r, window.pcKeysShown + ms - performance.now())), after);
        await page.mouse.click(x, y);
        await settle(page);
        const landed = await page.evaluate(() => window.pcTapped - window.pcKeysShown);
        if (!taken && landed > 300 && attempt < 4) {
          await page.close();
          continue;
        }
        check(taken || (landed >= 0 && landed <= 300), `the tap landed ${Math.round(landed)} ms after the keys showed, in ${attempt} tries`);
        sameScreen(taken ? '2a' : '2', await readScreen(page));
        await page.close();
        return;
      }
    });
  }
}

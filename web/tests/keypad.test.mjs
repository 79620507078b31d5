// The key pad follows the screen: live are exactly the keys the screen takes,
// each labelled with its meaning there, and only while it waits for a key.
import { readScreen, settle, typeKeys } from './harness.mjs';

// The live buttons as "key meaning" strings, in the key pad's order.
function liveKeys(page) {
  return page.$$eval('#keypad button', (bs) => bs.filter((b) => !b.disabled)
    .map((b) => `${b.querySelector('.key').textContent} ${b.querySelector('.meaning').textContent}`));
}

// A press where the button is, whether it is live or not.
async function tapAt(page, key) {
  const button = page.locator(`#keypad button[data-key="${key.charCodeAt(0)}"]`);
  await button.evaluate((b) => b.scrollIntoView({ block: 'nearest' }));
  const box = await button.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

export default async function ({ test, check, open, sameScreen }) {
  await test('the key pad offers each screen\'s keys with their meanings', async () => {
    const page = await open();
    const cases = [
      ['', ['1 まえがき', '2 肥大症か癌かの診断', '3 危険因子の知識', '4 終了']],
      ['2', ['a 推論診断スタート', 'b 危険因子の知識', 'z メニューへ戻る']],
      ['a', ['1 はい', '0 いいえ']],
      ['1', ['改行 次の質問']],
    ];
    for (const [keys, want] of cases) {
      await typeKeys(page, keys);
      await settle(page);
      const got = await liveKeys(page);
      check(got.join() === want.join(), `after "${keys}": live ${JSON.stringify(got)}`);
    }
    await typeKeys(page, '\x03');
    check(await settle(page) === 'ended', 'Ctrl-C did not end the run');
    check((await liveKeys(page)).length === 0, 'buttons still live after the end');
    await page.close();
  });

  await test('a second tap between questions does nothing', async () => {
    const page = await open();
    await typeKeys(page, '2a');
    await settle(page);
    await tapAt(page, '1');
    await page.waitForTimeout(150);
    await tapAt(page, '1');
    check(await settle(page) === 'waiting', 'the second tap ended the run');
    sameScreen('2a1', await readScreen(page));
    await page.close();
  });
}

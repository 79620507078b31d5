// Copying: the screen is text, selected with the mouse as any text; Ctrl-C
// and Cmd-C put the selected rows on the clipboard, in the characters the
// console's UTF-8 stream carries, and the program never sees the key;
// without a selection Ctrl-C ends the run, and "Start again" leaves no
// selection behind.
// The clipboard is granted to a page, and read back, by Chromium's
// automation alone.
export const engines = ['chromium'];
export const why = 'the clipboard is granted to a page by Chromium\'s automation alone';
import { VERDICT, readScreen, settle, typeKeys } from './harness.mjs';

// Drags the mouse from the start of row `from` to the end of row `to`.
async function select(page, from, to) {
  const box = await page.locator('#screen').boundingBox();
  const row = box.height / 25;
  await page.mouse.move(box.x + 1, box.y + row * (from - 0.5));
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + row * (from + to) / 2, { steps: 4 });
  await page.mouse.move(box.x + box.width - 1, box.y + row * (to - 0.5), { steps: 4 });
  await page.mouse.up();
  return { box, row };
}

export default async function ({ test, check, open, context, server, expected, sameScreen, pageState }) {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });

  await test('Ctrl-C and Cmd-C copy a selection and the run goes on; without one Ctrl-C ends it', async () => {
    const page = await open();
    try {
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      // Rows 1 to 17: the verdict's figures, its explanation and the panel beside them.
      const { box, row } = await select(page, 1, 17);
      const want = expected(VERDICT).rows.slice(0, 17).map((r) => r.trimEnd()).join('\n');
      for (const keys of ['Control+KeyC', 'Meta+KeyC']) {
        await page.evaluate(() => navigator.clipboard.writeText(''));
        await page.keyboard.press(keys);
        const got = await page.evaluate(() => navigator.clipboard.readText());
        check(got === want, `${keys} copied:\n${got}\n  wanted:\n${want}`);
        check((await pageState(page)).state === 'waiting', `${keys} over a selection ended the run`);
      }
      // No key reached the program: no bell, the same screen; and it still takes keys.
      sameScreen(VERDICT, await readScreen(page));
      await typeKeys(page, 'w');
      await settle(page);
      sameScreen(VERDICT + 'w', await readScreen(page));
      // A click drops the selection; Ctrl-C is the program's again.
      await page.mouse.click(box.x + box.width / 2, box.y + row * 23.5);
      check(await page.evaluate(() => document.getSelection().isCollapsed), 'the selection stayed after a click');
      await typeKeys(page, '\x03');
      check(await settle(page) === 'ended', 'Ctrl-C without a selection did not end the run');
      check((await pageState(page)).exitStatus === '0', 'Ctrl-C did not end with status 0');
    } finally {
      await page.close();
    }
  });

  // Rows from..to of the verdict: blank rows inside a selection, and at its
  // end, are copied as blank lines.
  for (const [from, to] of [[15, 25], [17, 24]]) {
    await test(`a selection of the verdict's rows ${from} to ${to}, blank rows and all, is copied row for row`, async () => {
      const page = await open();
      try {
        await settle(page);
        await typeKeys(page, VERDICT);
        await settle(page);
        await select(page, from, to);
        await page.evaluate(() => navigator.clipboard.writeText(''));
        await page.keyboard.press('Control+KeyC');
        const got = await page.evaluate(() => navigator.clipboard.readText());
        const want = expected(VERDICT).rows.slice(from - 1, to).map((r) => r.trimEnd()).join('\n');
        check(got.split('\n').length === to - from + 1 && got === want, `copied:\n${got}\n  wanted:\n${want}`);
      } finally {
        await page.close();
      }
    });
  }

  await test('a selection of the last run does not outlive "Start again": Ctrl-C then ends the new run', async () => {
    const page = await open();
    try {
      await settle(page);
      await typeKeys(page, '4');
      check(await settle(page) === 'ended', 'the farewell did not end the run');
      await select(page, 10, 16);
      check(!(await page.evaluate(() => document.getSelection().isCollapsed)), 'nothing selected on the farewell');
      // From the keyboard, which leaves a selection where it is.
      await page.focus('#restart');
      await page.keyboard.press('Enter');
      check(await settle(page) === 'waiting', 'no fresh run');
      await typeKeys(page, '\x03');
      check(await settle(page) === 'ended', 'Ctrl-C after "Start again" did not end the run');
    } finally {
      await page.close();
    }
  });
}

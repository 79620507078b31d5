// The keyboard: keys reach the program wherever the focus is not on a
// control, with no tap or click first, on a phone's layout too; Tab and
// Shift-Tab move the focus between the screen, the live keys of the pad and
// the page's buttons, never reaching the program; the focus is always plainly
// visible; a key pressed on the pad gives the focus back to the screen,
// except after a touch; Ctrl-C ends the run with Caps Lock on too.
import { readScreen, settle, typeKeys } from './harness.mjs';

// What has the focus, and how it shows.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const shown = getComputedStyle(el);
    return {
      name: el.id || (el.dataset.key ? `key ${el.dataset.key}` : el.tagName),
      outline: shown.outlineStyle === 'none' ? 0 : parseFloat(shown.outlineWidth),
    };
  });
}

export default async function ({ test, check, open, browser, server, sameScreen, pageState }) {
  await test('a key from the keyboard works with no tap or click first', async () => {
    const page = await open();
    await settle(page);
    await typeKeys(page, '2');
    await settle(page);
    sameScreen('2', await readScreen(page));
    await page.close();
  });

  await test('Tab and Shift-Tab go round the screen, the live keys and the buttons', async () => {
    const page = await open();
    await settle(page);
    const order = [];
    for (let i = 0; i < 5; i++) {
      if (i > 0) await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+Tab');
    check((await focused(page)).name === 'screen', 'Shift-Tab did not come back to the screen');
    // The page's buttons lie above the screen.
    await page.keyboard.press('Shift+Tab');
    order.push(await focused(page));
    const names = order.map((f) => f.name);
    check(names.join() === ['screen', 'key 49', 'key 50', 'key 51', 'key 52', 'blink-stop'].join(),
      `Tab order ${names}`);
    for (const f of order) check(f.outline >= 2, `the focus on ${f.name} does not show (outline ${f.outline})`);
    await page.keyboard.press('Tab');
    // None of it reached the program: the menu as drawn, no bell.
    sameScreen('', await readScreen(page));

    // A key pressed from the keyboard on the pad, and the focus back home.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await settle(page);
    sameScreen('2', await readScreen(page));
    check((await focused(page)).name === 'screen', 'the focus did not come back to the screen');

    // Once the run has ended, Tab reaches "Start again" first.
    await typeKeys(page, 'z4');
    check(await settle(page) === 'ended', 'the farewell did not end the run');
    await page.keyboard.press('Tab');
    check((await focused(page)).name === 'restart', `Tab went to ${(await focused(page)).name}, not "Start again"`);
    await page.close();
  });

  await test('on a phone: keys need no tap first, and a tap never brings the phone\'s keyboard up', async () => {
    for (const [width, height] of [[390, 844], [844, 390]]) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true });
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      // A hardware keyboard on a tablet: the focus is on no control.
      await typeKeys(page, '2');
      await settle(page);
      sameScreen('2', await readScreen(page));
      // Taps on the key pad and on the screen give no text field the focus,
      // and the keys go on working.
      await page.tap('#keypad button[data-key="97"]');
      await settle(page);
      // The view on show: the reading view where the grid would be too small.
      await page.tap(await page.evaluate(() => (document.querySelector('main').dataset.view === 'grid' ? '#screen' : '#reading')));
      const editable = () => page.evaluate(() => document.activeElement.matches('input, textarea, [contenteditable]'));
      check(!(await editable()), `${width}x${height}: a tap focused a text field`);
      await typeKeys(page, '1');
      await settle(page);
      sameScreen('2a1', await readScreen(page));
      // Print and Save keep it down too.
      await page.evaluate(() => { window.print = () => {}; });
      await page.tap('#print');
      check(!(await editable()), `${width}x${height}: Print focused a text field`);
      await context.close();
    }
  }, { not: { firefox: 'its automation has no touch emulation', webkit: 'WebKitWebDriver has no touch emulation' } });

  await test('a click on the screen gives it the keys; Ctrl-C with Caps Lock on ends the run', async () => {
    const page = await open();
    await settle(page);
    await page.locator('#blink-stop').focus();
    await page.click('#screen', { position: { x: 50, y: 50 } });
    check((await focused(page)).name === 'screen', `a click left the focus on ${(await focused(page)).name}`);
    // Caps Lock on: the key reads "C", not "c".
    const cdp = await page.context().newCDPSession(page);
    for (const type of ['keyDown', 'keyUp']) {
      await cdp.send('Input.dispatchKeyEvent', { type, modifiers: 2, key: 'C', code: 'KeyC', windowsVirtualKeyCode: 67 });
    }
    check(await settle(page) === 'ended', 'Ctrl-C with Caps Lock on did not end the run');
    check((await pageState(page)).exitStatus === '0', 'Ctrl-C did not end with status 0');
    await page.close();
  }, { not: { firefox: 'Caps Lock is sent through Chromium\'s own protocol', webkit: 'Caps Lock is sent through Chromium\'s own protocol' } });
}

// The keyboard: Tab and Shift-Tab move the focus between the terminal, the
// live keys of the pad and the page's buttons, never reaching the program;
// the focus is always plainly visible; a key pressed on the pad gives the
// focus back to the terminal, except after a touch (no phone keyboard).
import { readScreen, settle, typeKeys } from './harness.mjs';

// What has the focus, and how it shows.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const inTerminal = window.term.element.contains(el);
    const shown = getComputedStyle(inTerminal ? document.getElementById('terminal') : el);
    return {
      name: inTerminal ? 'terminal' : el.id || (el.dataset.key ? `key ${el.dataset.key}` : el.tagName),
      outline: shown.outlineStyle === 'none' ? 0 : parseFloat(shown.outlineWidth),
    };
  });
}

export default async function ({ test, check, open, browser, server, sameScreen }) {
  await test('Tab and Shift-Tab go round the terminal, the live keys and the buttons', async () => {
    const page = await open();
    await settle(page);
    const order = [];
    for (let i = 0; i < 6; i++) {
      if (i > 0) await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    const names = order.map((f) => f.name);
    check(names.join() === ['terminal', 'key 49', 'key 50', 'key 51', 'key 52', 'blink-stop'].join(),
      `Tab order ${names}`);
    for (const f of order) check(f.outline >= 2, `the focus on ${f.name} does not show (outline ${f.outline})`);
    for (let i = 0; i < 5; i++) await page.keyboard.press('Shift+Tab');
    check((await focused(page)).name === 'terminal', 'Shift-Tab did not come back to the terminal');
    // None of it reached the program: the menu as drawn, no bell.
    sameScreen('', await readScreen(page));

    // A key pressed from the keyboard on the pad, and the focus back home.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await settle(page);
    sameScreen('2', await readScreen(page));
    check((await focused(page)).name === 'terminal', 'the focus did not come back to the terminal');

    // Once the run has ended, Tab reaches "Start again" first.
    await typeKeys(page, 'z4');
    check(await settle(page) === 'ended', 'the farewell did not end the run');
    await page.keyboard.press('Tab');
    check((await focused(page)).name === 'restart', `Tab went to ${(await focused(page)).name}, not "Start again"`);
    await page.close();
  });

  await test('a tap on the key pad leaves the focus where it was (no phone keyboard)', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?pause=0`);
    await settle(page);
    check((await focused(page)).name !== 'terminal', 'a phone opened with its keyboard up');
    await page.tap('#keypad button[data-key="50"]');
    await settle(page);
    check((await focused(page)).name !== 'terminal', 'a tap brought the phone keyboard up');
    await context.close();
  });
}

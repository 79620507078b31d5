// Blinking as the console shows it, each blinking run covered in its own
// background every other half second; stopped for good by the button under
// the key pad, and never there for a user who asks for reduced motion.
import { VERDICT, settle, typeKeys } from './harness.mjs';

// Samples the blink covers for a second and a half: how many samples showed
// them (text hidden) and how many did not.
async function phases(page) {
  const seen = { covered: 0, shown: 0 };
  for (let i = 0; i < 15; i++) {
    const visible = await page.$$eval('.blink-cover', (cs) => cs.map((c) => getComputedStyle(c).visibility === 'visible'));
    if (visible.length === 0) throw new Error('no blink covers on the verdict');
    if (visible.some(Boolean)) seen.covered += 1;
    else seen.shown += 1;
    await page.waitForTimeout(100);
  }
  return seen;
}

async function verdict(page) {
  await settle(page);
  await typeKeys(page, VERDICT);
  await settle(page);
  await page.waitForTimeout(100);
}

export default async function ({ test, check, open, browser, server }) {
  await test('blinking text blinks in its own background until the button stops it', async () => {
    const page = await open();
    await verdict(page);
    const before = await phases(page);
    check(before.covered > 0 && before.shown > 0, `blink phases ${JSON.stringify(before)}`);
    // Each cover is the colour of the cells it hides.
    const wrong = await page.evaluate(() => {
      const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
      const rows = [...document.querySelectorAll('.xterm-rows > div')];
      const out = [];
      for (const c of document.querySelectorAll('.blink-cover')) {
        const r = c.getBoundingClientRect();
        const row = rows[Math.round((r.top - screen.top) / (screen.height / rows.length))];
        const cell = [...row.children].find((s) => {
          const b = s.getBoundingClientRect();
          return b.left <= r.left + 1 && b.right > r.left + 1;
        });
        const under = getComputedStyle(cell).backgroundColor.replace('rgba(0, 0, 0, 0)', 'rgb(0, 0, 0)');
        const cover = getComputedStyle(c).backgroundColor;
        if (under !== cover) out.push(`"${cell.textContent}" on ${under}, covered in ${cover}`);
      }
      return out;
    });
    check(wrong.length === 0, 'covers in the wrong colour:\n' + wrong.join('\n'));

    const button = page.locator('#blink-stop');
    const label = await button.innerText();
    await button.click();
    const stopped = await phases(page);
    check(stopped.covered === 0, `still blinking after "${label}": ${JSON.stringify(stopped)}`);
    check(await button.innerText() !== label, 'the button still offers to stop the blinking');
    await button.click();
    const again = await phases(page);
    check(again.covered > 0 && again.shown > 0, `no blinking after the second press: ${JSON.stringify(again)}`);
    await page.close();
  });

  await test('with reduced motion nothing blinks and all text shows', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?pause=0`);
    await verdict(page);
    const seen = await phases(page);
    check(seen.covered === 0, `blinking with reduced motion: ${JSON.stringify(seen)}`);
    check(!(await page.isVisible('#blink-stop')), 'a button to stop a blinking that does not happen');
    await context.close();
  });
}

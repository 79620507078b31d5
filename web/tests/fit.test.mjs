// The page fits the window: at phone, tablet and laptop sizes, upright and
// sideways, with touch where a phone has it, the whole screen and every
// live key (its label whole) lie inside the window, pressing keys never
// scrolls, "Start again" shows inside the window, nothing jumps (layout
// shift), and the text is as large as the window allows.
import { settle } from './harness.mjs';

// width, height, touch, and what the window must give: the least font size,
// the least share of the width the screen takes, the pad beside the
// screen (true) or under it (false; either where not said), the line that
// suggests turning the phone.
const WINDOWS = [
  [360, 640, true, { share: 0.9, hint: true, beside: false }],
  [390, 844, true, { share: 0.9, hint: true, beside: false }],
  [844, 390, true, { font: 12, beside: true }],
  [640, 360, true, { beside: true }],
  [740, 360, false, { beside: true }],
  [768, 1024, true, { font: 18, beside: false }],
  [1024, 600, false, { font: 16 }],
  [1280, 800, false, { font: 18 }],
  [1920, 1080, false, { font: 30 }],
];

// Sums layout shifts from the start, as CLS does: those within half a
// second of an input do not count.
const WATCH_SHIFTS = () => {
  window.pcShift = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (!e.hadRecentInput) window.pcShift += e.value;
  }).observe({ type: 'layout-shift', buffered: true });
};

function geometry(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const hint = document.getElementById('turn-hint');
    return {
      rows: document.getElementById('screen').children.length,
      font: parseFloat(getComputedStyle(document.getElementById('screen')).fontSize),
      screen: box(document.getElementById('screen')),
      pad: box(document.getElementById('keypad')),
      bar: box(document.getElementById('motion-bar')),
      live: [...document.querySelectorAll('#keypad button:not([disabled])')].map((b) => ({
        key: b.textContent, ...box(b), label: box(b.querySelector('.meaning')), keyBox: box(b.querySelector('.key')),
      })),
      restart: document.getElementById('ended-bar').hidden ? null : box(document.getElementById('restart')),
      hint: getComputedStyle(hint).visibility === 'visible' && hint.getBoundingClientRect().height > 0,
      scroll: [window.scrollX, window.scrollY],
      pageWidth: document.documentElement.scrollWidth,
      shift: window.pcShift,
    };
  });
}

export default async function ({ test, check, browser, server }) {
  for (const [width, height, touch, want] of WINDOWS) {
    await test(`${width}x${height}${touch ? ' (touch)' : ''}: screen and live keys in the window, nothing moves`, async () => {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
      await context.addInitScript(WATCH_SHIFTS);
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?pause=0`);
      const inside = (r, what) => check(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height,
        `${what} at ${r.left},${r.top}-${r.right},${r.bottom}, outside the ${width}x${height} window`);
      const press = async (key) => {
        const button = `#keypad button[data-key="${key.charCodeAt(0)}"]`;
        await (touch ? page.tap(button) : page.click(button));
        return settle(page);
      };
      const look = async (where) => {
        const g = await geometry(page);
        check(g.rows === 25, `${g.rows} rows`);
        inside(g.screen, `${where}: the screen`);
        for (const b of g.live) {
          inside(b, `${where}: the live key "${b.key}"`);
          // Its label whole within the button, not cut off.
          for (const part of [b.label, b.keyBox]) {
            check(part.left >= b.left && part.right <= b.right && part.top >= b.top && part.bottom <= b.bottom,
              `${where}: "${b.key}" does not fit its button (${part.left},${part.top}-${part.right},${part.bottom} in ` +
              `${b.left},${b.top}-${b.right},${b.bottom})`);
          }
        }
        if (g.restart) inside(g.restart, `${where}: "Start again"`);
        check(g.scroll[0] === 0 && g.scroll[1] === 0, `${where}: the page scrolled to ${g.scroll}`);
        check(g.pageWidth <= width, `${where}: the page is ${g.pageWidth} px wide`);
        return g;
      };

      await settle(page);
      const g = await look('main menu');
      check(g.live.length === 4, `${g.live.length} live keys at the main menu`);
      // As large as the window allows: the screen and the pad fill it one way.
      const used = {
        width: Math.max(g.screen.right, g.pad.right, g.bar.right) - Math.min(g.screen.left, g.pad.left),
        height: Math.max(g.screen.bottom, g.pad.bottom, g.bar.bottom) - Math.min(g.screen.top, g.pad.top),
      };
      check(used.width > width * 0.9 || used.height > height * 0.9,
        `screen and keys fill only ${used.width}x${used.height} of ${width}x${height} (font ${g.font} px)`);
      if (want.font) check(g.font >= want.font, `font ${g.font} px, want at least ${want.font}`);
      if (want.share) check(g.screen.width >= width * want.share, `the screen takes ${g.screen.width} of ${width} px`);
      check(g.hint === Boolean(want.hint), `the line on turning the phone ${g.hint ? 'shows' : 'is missing'}`);
      const beside = g.pad.left >= g.screen.right;
      if (want.beside !== undefined) check(beside === want.beside, `the key pad is ${beside ? 'beside' : 'under'} the screen`);

      for (const [key, where] of [['2', 'diagnosis menu'], ['z', 'main menu again'], ['4', 'farewell']]) {
        await press(key);
        await look(where);
      }
      check(await page.evaluate(() => document.body.dataset.state) === 'ended', 'the farewell did not end the run');
      const restart = '#restart';
      await (touch ? page.tap(restart) : page.click(restart));
      await settle(page);
      for (const [key, where] of [['2', 'diagnosis menu'], ['a', 'question 1'], ['1', 'next-question prompt']]) {
        await press(key);
        await look(where);
      }
      const end = await geometry(page);
      check(end.shift < 0.1, `layout shift ${end.shift.toFixed(3)}`);
      await context.close();
    });
  }
}

// The page fits the window: at phone, tablet and laptop sizes, upright and
// sideways, with touch where a phone has it, the page shows the grid where
// its text is large enough and the reading view elsewhere; the whole grid,
// the page's buttons and every live key (its label whole, 48x48 px or more)
// lie inside the window; the key pad and its rows of keys stay in one place
// from screen to screen, with no empty row at the window's foot; pressing keys never scrolls; nothing jumps (layout shift); the
// grid's text is as large as the window allows, the pad beside the grid only
// where that makes it clearly larger; and at 2 and 3 device pixels to a CSS
// pixel the cells are whole device pixels and the rows line up.
import { VERDICT, inLanguage, settle, typeKeys } from './harness.mjs';

// Touch, and a watch on layout shifts from before the page's own scripts,
// are Chromium's automation's alone.
const TOUCH = 'its automation cannot emulate a touch screen';
const SHIFTS = 'it cannot watch layout shifts from before the page\'s own scripts';
const CHROMIUM_ONLY = (why) => ({ firefox: why, webkit: why });

// width, height, touch, and what the window must give: the view, the least
// font size of the grid, the key pad beside the grid (true) or under it
// (false; either where not said).
const WINDOWS = [
  [360, 640, true, { view: 'reading' }],
  [390, 844, true, { view: 'reading' }],
  [844, 390, true, { view: 'reading' }],
  [640, 360, true, { view: 'reading' }],
  [768, 1024, true, { view: 'grid', font: 18, beside: false }],
  [1024, 600, false, { view: 'grid', font: 16 }],
  [1280, 800, false, { view: 'grid', font: 18 }],
  [1920, 1080, false, { view: 'grid', font: 30 }],
];
// Where Print and Save must show at the verdict without scrolling.
const KEEP_AT_VERDICT = ['1280x800', '844x390'];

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
    const screen = document.getElementById('screen');
    return {
      view: document.querySelector('main').dataset.view,
      rows: screen.querySelectorAll('.row').length,
      font: parseFloat(getComputedStyle(screen).fontSize),
      screen: box(screen),
      pad: box(document.getElementById('keypad')),
      tools: [...document.querySelectorAll('#tools button')].filter((b) => b.checkVisibility())
        .map((b) => ({ id: b.id, ...box(b) })),
      live: [...document.querySelectorAll('#keypad button')].filter((b) => b.checkVisibility()).map((b) => ({
        key: b.textContent, ...box(b), label: box(b.querySelector('.meaning')), keyBox: box(b.querySelector('.key')),
      })),
      restart: document.getElementById('ended-bar').hidden ? null : box(document.getElementById('restart')),
      // The reading view's lines, and what follows them.
      lines: [...document.querySelectorAll('#reading p')].map(box),
      notices: box(document.getElementById('notices')),
      scroll: [window.scrollX, window.scrollY],
      pageWidth: document.documentElement.scrollWidth,
      shift: window.pcShift,
    };
  });
}

export default async function ({ engine, test, check, browser, newPage, server }) {
  for (const [width, height, touch, want] of WINDOWS) {
    // The layout shift the window's run summed, where the engine can watch it.
    let shift = null;
    await test(`${width}x${height}${touch ? ' (touch)' : ''}: the ${want.view} view, its keys in the window and in one place`, async () => {
      let page;
      if (touch) {
        const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true });
        await context.addInitScript(WATCH_SHIFTS);
        page = await context.newPage();
        page.close = () => context.close();
      } else {
        page = await newPage({ viewport: { width, height }, init: engine === 'chromium' ? WATCH_SHIFTS : undefined });
      }
      await page.goto(`${server.origin}/index.html?pause=0`);
      const inside = (r, what) => check(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height,
        `${what} at ${r.left},${r.top}-${r.right},${r.bottom}, outside the ${width}x${height} window`);
      const press = async (key) => {
        const button = `#keypad button[data-key="${key.charCodeAt(0)}"]`;
        await (touch ? page.tap(button) : page.click(button));
        return settle(page);
      };
      let pad = null;
      let rows = null;
      const look = async (where) => {
        const g = await geometry(page);
        check(g.view === want.view, `${where}: the ${g.view} view`);
        if (g.view === 'grid') {
          check(g.rows === 25, `${where}: ${g.rows} rows`);
          inside(g.screen, `${where}: the grid`);
          for (const b of g.tools) inside(b, `${where}: the button #${b.id}`);
          check(g.tools.some((b) => b.id === 'blink-stop'), `${where}: no "Stop blinking"`);
        }
        for (const b of g.live) {
          inside(b, `${where}: the live key "${b.key}"`);
          check(b.width >= 48 && b.height >= 48, `${where}: the key "${b.key}" is ${b.width}x${b.height}`);
          // Its label whole within the button, not cut off.
          for (const part of [b.label, b.keyBox]) {
            check(part.left >= b.left && part.right <= b.right && part.top >= b.top && part.bottom <= b.bottom,
              `${where}: "${b.key}" does not fit its button (${part.left},${part.top}-${part.right},${part.bottom} in ` +
              `${b.left},${b.top}-${b.right},${b.bottom})`);
          }
        }
        // The pad in one place, its foot and sides; its rows too: a key
        // shows only in a row the main menu's keys take, so that a key on
        // two screens in a row stays under the finger.
        pad = pad || g.pad;
        rows = rows || g.live.map((b) => b.top);
        check(['left', 'bottom', 'width'].every((k) => Math.abs(g.pad[k] - pad[k]) < 0.5),
          `${where}: the key pad moved from ${JSON.stringify(pad)} to ${JSON.stringify(g.pad)}`);
        for (const b of g.live) {
          check(rows.some((top) => Math.abs(b.top - top) < 0.5), `${where}: the key "${b.key}" in a row of its own at ${b.top} (rows ${rows})`);
        }
        // At the window's foot, no empty row of keys over or under the live ones.
        if (g.view === 'reading' && g.live.length) {
          const high = Math.min(...g.live.map((b) => b.height));
          const [top, bottom] = [Math.min(...g.live.map((b) => b.top)), Math.max(...g.live.map((b) => b.bottom))];
          check(top - g.pad.top < high && g.pad.bottom - bottom < high,
            `${where}: an empty row of keys (keys ${top}-${bottom} in the pad ${g.pad.top}-${g.pad.bottom})`);
        }
        if (g.restart) inside(g.restart, `${where}: "Start again"`);
        check(g.scroll[0] === 0 && g.scroll[1] === 0, `${where}: the page scrolled to ${g.scroll}`);
        check(g.pageWidth <= width, `${where}: the page is ${g.pageWidth} px wide`);
        return g;
      };

      await settle(page);
      const g = await look('main menu');
      check(g.live.length === 4, `${g.live.length} live keys at the main menu`);
      if (want.view === 'reading') {
        // The menu takes the room above the notices, its lines spread
        // through it: no blank under it larger than the room between two of
        // them (once 217 px at 390x844).
        const { lines, notices } = g;
        const between = Math.max(...lines.slice(1).map((l, i) => l.top - lines[i].bottom));
        const under = notices.top - lines[lines.length - 1].bottom;
        check(under <= Math.max(between, 0) + 48, `a blank of ${under} px under the menu (${between} px between its lines)`);
      }
      if (want.view === 'grid') {
        // As large as the window allows: the grid, the tools and the pad fill it one way.
        const all = [g.screen, g.pad, ...g.tools];
        const used = {
          width: Math.max(...all.map((r) => r.right)) - Math.min(...all.map((r) => r.left)),
          height: Math.max(...all.map((r) => r.bottom)) - Math.min(...all.map((r) => r.top)),
        };
        check(used.width > width * 0.9 || used.height > height * 0.9,
          `grid and keys fill only ${used.width}x${used.height} of ${width}x${height} (font ${g.font} px)`);
        check(g.font >= want.font, `font ${g.font} px, want at least ${want.font}`);
        const beside = g.pad.left >= g.screen.right;
        if (want.beside !== undefined) check(beside === want.beside, `the key pad is ${beside ? 'beside' : 'under'} the grid`);
      }

      for (const [key, where] of [['3', 'knowledge'], ['z', 'main menu again'], ['2', 'diagnosis menu'],
        ['z', 'main menu again'], ['4', 'farewell']]) {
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
      shift = (await geometry(page)).shift ?? null;

      if (KEEP_AT_VERDICT.includes(`${width}x${height}`)) {
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        await typeKeys(page, VERDICT);
        await settle(page);
        const v = await geometry(page);
        for (const id of ['print', 'save']) {
          const b = v.tools.find((t) => t.id === id);
          check(b, `no #${id} shows at the verdict`);
          inside(b, `the verdict: #${id}`);
        }
      }
      await page.close();
    }, { not: touch ? CHROMIUM_ONLY(TOUCH) : {} });
    await test(`${width}x${height}${touch ? ' (touch)' : ''}: nothing jumps`, async () => {
      check(shift !== null, 'no layout shift was measured: the window\'s run stopped short');
      check(shift < 0.01, `layout shift ${shift.toFixed(3)}`);
    }, { not: CHROMIUM_ONLY(SHIFTS) });
  }

  // A first visit on a slow phone (the CPU 4 times slower): from the first
  // paint (the first screen from the page's HTML, or the title over a wide
  // window) to the menu's prompt and its font, nothing on the page moves.
  await test('at every window, a load with the CPU 4 times slower moves nothing', async () => {
    const moved = [];
    for (const [width, height, touch] of WINDOWS) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
      try {
        await context.addInitScript(WATCH_SHIFTS);
        const page = await context.newPage();
        await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        // The font comes after the first prompt.
        await page.waitForFunction(() => document.querySelector('main').dataset.font, null, { timeout: 10000 });
        await page.waitForTimeout(300);
        const shift = await page.evaluate(() => window.pcShift);
        if (shift !== 0) moved.push(`${width}x${height}: ${shift.toFixed(4)}`);
      } finally {
        await context.close();
      }
    }
    check(moved.length === 0, `layout shifts: ${moved.join(', ')}`);
  }, { not: CHROMIUM_ONLY('the CPU is slowed and layout shifts watched by Chromium\'s automation alone') });

  // Wide low windows where the pad beside the grid would give text only as
  // large (22 px under it and beside), or 1.09 times as large (22 and 24):
  // not clearly larger, so the pad is under the grid.
  await test('where beside the grid its text would be less than 1.1 times as large, the key pad is under it', async () => {
    const wrong = [];
    for (const [width, height] of [[1200, 700], [1240, 700]]) {
      const page = await newPage({ viewport: { width, height } });
      try {
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        const g = await geometry(page);
        if (g.view !== 'grid' || g.pad.top < g.screen.bottom) {
          wrong.push(`${width}x${height}: the ${g.view} view, the pad at ${g.pad.left},${g.pad.top}, the grid's text ${g.font} px`);
        }
      } finally {
        await page.close();
      }
    }
    check(wrong.length === 0, `the key pad is not under the grid:\n${wrong.join('\n')}`);
  });

  // At 2 and 3 device pixels to a CSS pixel, every cell of the grid as drawn
  // is a whole number of device pixels wide, and every row as wide as the
  // grid: a fraction would pull the rows off their columns where glyphs'
  // advances are rounded. Windows of several heights, for several font sizes.
  await test('at 2 and 3 device pixels to a CSS pixel, every cell is a whole number of device pixels wide', async () => {
    const wrong = [];
    for (const scale of [2, 3]) {
      const page = await newPage({ viewport: { width: 900, height: 560 }, scale });
      try {
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        for (const height of [560, 567, 574, 581, 588, 595]) {
          await page.setViewportSize({ width: 900, height });
          await page.waitForFunction((h) => innerHeight === h, height);
          // Laid out again for the window's new size.
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
          if (await page.evaluate(() => document.querySelector('main').dataset.view) !== 'grid') {
            await page.evaluate(() => document.getElementById('view-toggle').click());
          }
          const m = await page.evaluate(() => {
            const screen = document.getElementById('screen');
            const rows = [...screen.querySelectorAll('.row')].map((row) => {
              const range = document.createRange();
              range.selectNodeContents(row);
              return range.getBoundingClientRect().width;
            });
            return { dpr: window.devicePixelRatio, font: parseFloat(getComputedStyle(screen).fontSize), box: screen.getBoundingClientRect().width, rows };
          });
          const where = `900x${height} at ${m.dpr}, font ${m.font} px`;
          if (m.dpr !== scale) wrong.push(`${where}: not at ${scale}`);
          const cell = (m.box / 80) * m.dpr;
          if (Math.abs(cell - Math.round(cell)) > 0.01) wrong.push(`${where}: a cell of ${cell} device pixels`);
          const off = m.rows.map((w, y) => [y + 1, Math.round((w - m.box) * m.dpr * 10) / 10]).filter(([, d]) => Math.abs(d) >= 2);
          if (off.length) wrong.push(`${where}: rows wider or narrower than the grid by device pixels: ${JSON.stringify(off.slice(0, 5))}`);
        }
      } finally {
        await page.close();
      }
    }
    check(wrong.length === 0, wrong.join('\n'));
  });

  // Each engine draws buttons in its own control font, and a desktop one
  // keeps a scroll bar's gutter: on a phone's width the four tools above the
  // screen still take two rows, not three.
  await test('390x844: the tools above the screen take two rows at most, in either language', async () => {
    const page = await newPage({ viewport: { width: 390, height: 844 } });
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      for (const lang of ['ja', 'en']) {
        await inLanguage(page, lang);
        const tops = await page.evaluate(() => [...document.querySelectorAll('#tools button')]
          .filter((b) => b.checkVisibility()).map((b) => Math.round(b.getBoundingClientRect().top)));
        check(tops.length === 5, `${lang}: ${tops.length} tools show`);
        check(new Set(tops).size <= 2, `${lang}: the tools take ${new Set(tops).size} rows (tops ${tops})`);
      }
    } finally {
      await page.close();
    }
  });
}

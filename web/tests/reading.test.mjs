// The reading view, as a patient on a phone held upright or in a zoomed-in
// window meets it: every screen's text there, every character of it but the
// frames' (compared with the console's screen for the same keys), in reading
// order row piece by row piece; text of 16 px or more, its colours at 4.5:1
// in both phases of the blink; no sideways scroll; zooming in never
// shrinking the text; and one tap to the exact grid and back, kept for the
// session.
import { VERDICT, settle, typeKeys } from './harness.mjs';

// name, keys from the main menu.
const SCREENS = [
  ['main menu', ''],
  ['preface', '1'],
  ['diagnosis menu', '2'],
  ['a question', '2a'],
  ['between questions', '2a1'],
  ['verdict', VERDICT],
  ['knowledge', '3'],
  ['farewell', '4'],
];
// Windows where the reading view shows by itself: width, height, device
// scale (a zoomed-in window is a smaller one at a larger scale).
// A device scale is emulated by Chromium's automation alone.
const WINDOWS = [
  [390, 844, 1, 'a phone held upright'],
  [360, 640, 1, 'a small phone held upright'],
  [320, 200, 4, '1280x800 at 400 %', 'a device scale is emulated by Chromium\'s automation alone'],
];

const FRAME = /[＊－｜]/g;
const squeeze = (s) => s.replace(/\s+/g, '');

// What the reading view shows: its text, the smallest font size in it, the
// page's width and whether it is the view on show.
function reading(page) {
  return page.evaluate(() => {
    const el = document.getElementById('reading');
    const sizes = [...el.querySelectorAll('p, span')].map((e) => parseFloat(getComputedStyle(e).fontSize));
    return {
      shown: el.checkVisibility() && !document.getElementById('screen').checkVisibility({ visibilityProperty: true }),
      text: el.innerText,
      least: Math.min(...sizes),
      pageWidth: document.documentElement.scrollWidth,
    };
  });
}

// Where the page is scrolled to, and the reading view's text.
const where = (page) => page.evaluate(() => ({ y: Math.round(window.scrollY), text: document.getElementById('reading').innerText }));

export default async function ({ test, check, open, browser, server, expected, engine }) {
  // Every character of the console's screen but the frames' is in the
  // reading view, no more, and each row's piece between frame pieces
  // reads unbroken there.
  function sameText(keys, text, where) {
    const want = expected(keys).rows;
    const got = squeeze(text);
    const have = [...got].sort().join('');
    const need = [...squeeze(want.join('').replace(FRAME, ' '))].sort().join('');
    check(have === need, `${where}: the characters differ from the console's\n  reading: ${got}\n  console: ${
      squeeze(want.join('\n').replace(FRAME, ' '))}`);
    for (const row of want) {
      for (const piece of row.split(FRAME).map(squeeze).filter(Boolean)) {
        check(got.includes(piece), `${where}: "${piece}" is not in the reading view in one piece:\n  ${got}`);
      }
    }
  }

  for (const [width, height, scale, what, only] of WINDOWS) {
    await test(`${what} (${width}x${height}): every screen whole in the reading view, 16 px or more, no sideways scroll`, async () => {
      for (const [name, keys] of SCREENS) {
        const page = scale === 1
          ? await open('?pause=0', { viewport: { width, height } })
          : await (async () => {
            const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
            const p = await context.newPage();
            p.close = () => context.close();
            await p.goto(`${server.origin}/index.html?pause=0`);
            return p;
          })();
        try {
          await settle(page);
          await typeKeys(page, keys);
          await settle(page);
          const r = await reading(page);
          check(r.shown, `${name}: the reading view does not show`);
          sameText(keys, r.text, name);
          check(r.least >= 16, `${name}: text of ${r.least} px`);
          check(r.pageWidth <= width, `${name}: the page is ${r.pageWidth} px wide`);
        } finally {
          await page.close();
        }
      }
    }, { not: only ? { firefox: only, webkit: only } : {} });
  }

  // A phone held upright, reading view on show.
  const upright = () => open('?pause=0', { viewport: { width: 390, height: 844 } });
  const toggle = async (page) => {
    await page.click('#view-toggle');
    await page.evaluate(() => document.activeElement.blur());
  };

  await test('at the verdict the scores are read before the panel beside them', async () => {
    const page = await upright();
    await settle(page);
    await typeKeys(page, VERDICT);
    await settle(page);
    const { text } = await where(page);
    const [scores, panel] = ['前立腺肥大症疑い', '肥大化指数推定'].map((s) => text.indexOf(s));
    check(scores >= 0 && panel >= 0 && scores < panel, `the scores at ${scores}, the panel at ${panel}:\n${text}`);
    await page.close();
  });

  // Scrolled down the verdict, then a key: a new screen is read from its
  // top, a wrong key (the same screen, a bell) leaves the view where it
  // was, whether or not the grid was shown on the way.
  const SCROLLS = [
    ['a new screen', 't', false, 0],
    ['a wrong key', 'x', false, 600],
    ['a wrong key after a detour through the grid', 'x', true, 600],
  ];
  for (const [what, key, detour, want] of SCROLLS) {
    await test(`scrolled down the verdict, ${what} leaves the view at ${want} px`, async () => {
      const page = await upright();
      await settle(page);
      if (detour) await toggle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      if (detour) await toggle(page);
      await page.evaluate(() => window.scrollTo(0, 600));
      check((await where(page)).y === 600, 'the verdict is not long enough to scroll');
      await typeKeys(page, key);
      await settle(page);
      await page.waitForTimeout(100);
      const { y } = await where(page);
      check(y === want, `the view at ${y} px`);
      await page.close();
    });
  }

  await test('shown again after screens changed while the grid showed, the view shows the screen of now', async () => {
    const page = await upright();
    await settle(page);
    await toggle(page);
    await typeKeys(page, '2');
    await settle(page);
    await toggle(page);
    const r = await reading(page);
    check(r.shown, 'the reading view does not show');
    sameText('2', r.text, 'the diagnosis menu');
    await page.close();
  });

  await test('a rule (one character repeated) fits the width, never wrapping', async () => {
    const page = await upright();
    await settle(page);
    await typeKeys(page, '2');
    await settle(page);
    const rules = await page.evaluate(() => [...document.querySelectorAll('#reading p')]
      .filter((p) => /^(.)\1{3,}$/.test(p.textContent.trim()))
      .map((p) => {
        const box = p.getBoundingClientRect();
        const line = parseFloat(getComputedStyle(p).lineHeight);
        return { text: p.textContent.trim(), lines: Math.round(box.height / line), right: box.right, width: innerWidth };
      }));
    check(rules.length > 0, 'no rule in the reading view of the diagnosis menu');
    for (const r of rules) check(r.lines === 1 && r.right <= r.width, `a rule of ${r.text.length} "${r.text[0]}": ${JSON.stringify(r)}`);
    await page.close();
  });

  await test('the reading view keeps the screen\'s colours at 4.5:1 or more, in both phases of the blink (verdict)', async () => {
    const page = await upright();
    const context = page;
    try {
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      const pairs = async () => page.evaluate(() => {
        const rgb = (c) => c.match(/[\d.]+/g).map(Number);
        const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
          .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
        const under = (el) => {
          for (let e = el; e; e = e.parentElement) {
            const c = rgb(getComputedStyle(e).backgroundColor);
            if (c.length < 4 || c[3] > 0) return c;
          }
          return [255, 255, 255];
        };
        return [...document.querySelectorAll('#reading span')].filter((s) => s.textContent.trim()).map((s) => {
          const [a, b] = [lum(rgb(getComputedStyle(s).color)), lum(under(s))].sort((x, y) => y - x);
          return { text: s.textContent, blink: s.classList.length > 0, ratio: (a + 0.05) / (b + 0.05) };
        });
      });
      for (const phase of ['on', 'off']) {
        await page.evaluate((off) => {
          document.body.classList.remove('blink-still');
          document.body.classList.toggle('blink-off', off);
        }, phase === 'off');
        for (const p of await pairs()) check(p.ratio >= 4.5, `blink ${phase}: "${p.text}" at ${p.ratio.toFixed(2)}:1`);
      }
    } finally {
      await context.close();
    }
  });

  await test('zoomed to 200 %, the screen\'s text is at least as large on the display as at 100 %', async () => {
    // The text's size in device pixels at the verdict: the grid's font, or
    // the reading view's smallest text, whichever shows.
    async function textSize(width, height, scale) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      const size = await page.evaluate(() => {
        const view = document.querySelector('main').dataset.view;
        const el = document.getElementById(view === 'grid' ? 'screen' : 'reading');
        return Math.min(...[el, ...el.querySelectorAll('span')].map((e) => parseFloat(getComputedStyle(e).fontSize)));
      });
      await context.close();
      return size * scale;
    }
    const at100 = await textSize(1280, 800, 1);
    const at200 = await textSize(640, 400, 2);
    check(at200 >= at100, `${at200} device px at 200 %, ${at100} at 100 %`);
  }, { not: { firefox: 'a device scale is emulated by Chromium\'s automation alone', webkit: 'a device scale is emulated by Chromium\'s automation alone' } });

  await test('one tap shows the exact grid, another the reading view again, and the choice holds on reload', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, '2a');
      await settle(page);
      const shows = () => page.evaluate(() => ({
        grid: document.getElementById('screen').checkVisibility({ visibilityProperty: true }),
        reading: document.getElementById('reading').checkVisibility(),
        label: document.getElementById('view-toggle').innerText,
      }));
      let s = await shows();
      check(!s.grid && s.reading, `at first: grid ${s.grid}, reading view ${s.reading}`);
      await page.tap('#view-toggle');
      s = await shows();
      check(s.grid && !s.reading, `after a tap: grid ${s.grid}, reading view ${s.reading}`);
      // In the browser's language, English (the table of texts in language.test.mjs has both).
      check(s.label === 'Large text', `the toggle reads "${s.label}" over the grid`);
      await page.reload();
      await settle(page);
      s = await shows();
      check(s.grid && !s.reading, `after a reload: grid ${s.grid}, reading view ${s.reading}`);
      await page.tap('#view-toggle');
      s = await shows();
      check(!s.grid && s.reading, `after another tap: grid ${s.grid}, reading view ${s.reading}`);
      check(s.label === 'Exact screen', `the toggle reads "${s.label}" over the reading view`);
      // The view drawn on a new screen after the switch.
      await typeKeys(page, '2a');
      await settle(page);
      sameText('2a', (await reading(page)).text, 'a question after switching back');
    } finally {
      await context.close();
    }
  }, { not: { firefox: 'its automation has no touch emulation', webkit: 'WebKitWebDriver has no touch emulation' } });
}

// The page itself: the first screen from the page's own HTML (or the title
// and the disclaimer, where the grid waits for its font), the program's
// screen over it with nothing moving and a key typed before it counted, the
// grid and its font at any window, every character on its cells, the
// notices, and a reload in the middle of the questions asked about first.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { VERDICT, paste, readScreen, serve, settle, typeKeys } from './harness.mjs';

export default async function ({ engine, test, check, open, newPage, browser, server, siteDir, sameScreen }) {
  // The page's own HTML, its scripts and the module held back for good (not
  // head.js, which sets its language before the first paint): where the
  // reading view will show, the program's first screen in it and the
  // disclaimer; where the grid will, the title and the disclaimer over the
  // page until the grid and its font are there.
  await test('before the page\'s scripts have come: the first screen on a phone, the title and the disclaimer over a wide window', async () => {
    const firstPaint = async (viewport) => {
      const context = await browser.newContext({ viewport, hasTouch: viewport.width < 500, isMobile: viewport.width < 500 });
      await context.route(/\/(main|prostate-consult)\.js$/, () => {});
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html`, { waitUntil: 'commit' });
      await page.waitForFunction(() => document.readyState !== 'loading', null, { timeout: 5000 });
      const shown = await page.evaluate(() => Object.fromEntries(['splash', 'reading', 'screen', 'disclaimer', 'tools']
        .map((id) => { const e = document.getElementById(id); return [id, e.checkVisibility({ visibilityProperty: true }) ? e.innerText : null]; })));
      await context.close();
      return shown;
    };
    const phone = await firstPaint({ width: 390, height: 844 });
    for (const want of ['前立腺肥大・癌の入・退院ステージの診断法', '1  まえがき', '検索Ｎｏ．を入力して下さい。']) {
      check(phone.reading?.includes(want), `on a phone the first paint lacks "${want}": ${phone.reading}`);
    }
    // In the browser's language (English here) from the start.
    check(phone.disclaimer?.includes('This program gives no medical diagnosis.'), `on a phone the first paint has no disclaimer: ${phone.disclaimer}`);
    check(phone.splash === null && phone.screen === null, 'on a phone the title lies over the first screen, or the grid shows');
    // Not before they work.
    check(phone.tools === null, 'the tools show before the scripts');
    const wide = await firstPaint({ width: 1280, height: 800 });
    // The title, and the disclaimer in the page's language alone.
    for (const want of ['前立腺肥大・癌の入・退院ステージの診断法', 'This program gives no medical diagnosis.']) {
      check(wide.splash?.includes(want), `over a wide window the first paint lacks "${want}"`);
    }
    check(!wide.splash?.includes('医師の診断に代わるものではありません'), 'the title shows the disclaimer in both languages');
    check(wide.screen === null && wide.reading === null, 'a wide window shows a screen before the grid\'s font');
    const p = await open();
    await settle(p);
    check(!(await p.isVisible('#splash')), 'the title still lies over the page once it is laid out');
    await p.close();
  }, { not: {
    firefox: 'scripts are held back by Chromium\'s automation alone',
    webkit: 'scripts are held back by Chromium\'s automation alone',
  } });

  // The grid's and the reading view's elements as the built page has them
  // and as the page draws them once the program waits at its menu, each
  // style written out by the engine itself, the attributes in one order
  // (engines keep a style set by a script in places of their own).
  const MARKUP = (html) => {
    const built = new DOMParser().parseFromString(html, 'text/html');
    const markup = (e) => {
      const copy = document.importNode(e, true);
      for (const el of copy.querySelectorAll('*')) {
        if (el.hasAttribute('style')) el.style.cssText = el.style.cssText;
        const attributes = [...el.attributes].map((a) => [a.name, a.value]).sort(([a], [b]) => (a < b ? -1 : 1));
        for (const [name] of attributes) el.removeAttribute(name);
        for (const [name, value] of attributes) el.setAttribute(name, value);
      }
      return copy.innerHTML;
    };
    return ['screen', 'reading'].map((id) => [markup(built.getElementById(id)), markup(document.getElementById(id))]);
  };
  await test('the first screen is in the page\'s HTML, in the grid and the reading view, as the program then draws it', async () => {
    const html = readFileSync(path.join(siteDir, 'index.html'), 'utf8');
    // A copy of the site whose first screen has no key: the page draws the
    // program's own over it.
    const copy = mkdtempSync(path.join(tmpdir(), 'pc-site-'));
    cpSync(siteDir, copy, { recursive: true });
    writeFileSync(path.join(copy, 'index.html'), html.replace(/ data-key="[^"]*"/g, ''));
    const own = await serve(copy);
    const page = await newPage({ unwatched: true });
    try {
      await page.goto(`${own.origin}/index.html?pause=0`);
      await settle(page);
      // The reading view draws once it shows.
      await page.click('#view-toggle');
      await page.waitForFunction(() => document.querySelector('main').dataset.view === 'reading');
      const [[builtGrid, drawnGrid], [builtReading, drawnReading]] = await page.evaluate(MARKUP, html);
      check(builtGrid.includes('検索Ｎｏ．を入力して下さい。') && builtReading.includes('検索Ｎｏ．を入力して下さい。'),
        'the built page has no menu in it');
      // Where they part, and a little before.
      const differ = (what, built, drawn) => {
        let at = 0;
        while (at < built.length && built[at] === drawn[at]) at++;
        check(built === drawn, `${what} differs from the built page's:\n  built: …${built.slice(Math.max(0, at - 80), at + 160)}\n` +
          `  drawn: …${drawn.slice(Math.max(0, at - 80), at + 160)}`);
      };
      differ('the grid', builtGrid, drawnGrid);
      differ('the reading view', builtReading, drawnReading);
      await page.click('#view-toggle');
    } finally {
      await page.close();
      await own.close();
      rmSync(copy, { recursive: true });
    }
  });

  // Loads with the module held back until the first screen has shown from
  // the page's HTML (in Chromium with touch on the phone and the CPU 4 times
  // slower, as on a slow phone): nothing on the page moves from then on, the
  // program's screen over the built one included.
  const WATCH_SHIFTS = () => {
    window.pcShift = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (!e.hadRecentInput) window.pcShift += e.value;
    }).observe({ type: 'layout-shift', buffered: true });
  };
  const PLACES = () => [...document.querySelectorAll('#tools button, #screen .row, #reading p, #notices p, #keypad')]
    .filter((e) => e.checkVisibility({ visibilityProperty: true }))
    .map((e) => { const r = e.getBoundingClientRect(); return `${e.id || e.textContent.slice(0, 12)} ${r.x},${r.y} ${r.width}x${r.height}`; });
  await test('the program draws its first screen over the built one with nothing moving (phone, laptop)', async () => {
    for (const [width, height, touch, view] of [[390, 844, true, 'reading'], [1280, 800, false, 'grid']]) {
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      const slow = await serve(siteDir, '/', { hold: (name) => (name === 'prostate-consult.js' ? held : null) });
      const url = `${slow.origin}/index.html?pause=0`;
      let page;
      let loaded;
      if (engine === 'chromium') {
        // Touch, the CPU 4 times slower, and layout shifts watched from the start.
        const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
        await context.addInitScript(WATCH_SHIFTS);
        page = await context.newPage();
        page.close = () => context.close();
        await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: 4 });
        loaded = page.goto(url, { waitUntil: 'commit' });
      } else {
        // Its requests go to a server of its own; the load ends only once
        // the module has come.
        page = await newPage({ viewport: { width, height }, unwatched: true });
        loaded = page.goto(url);
      }
      try {
        // Shown: the reading view at once, the grid once its font is there.
        await page.waitForFunction((v) => {
          const main = document.querySelector('main');
          return main && main.dataset.view === v && (v !== 'grid' || main.dataset.font)
            && document.getElementById(v === 'grid' ? 'screen' : 'reading').checkVisibility({ visibilityProperty: true });
        }, view, { timeout: 10000 });
        await page.waitForTimeout(300);
        const before = await page.evaluate(PLACES);
        check(await page.evaluate(() => window.pcScreen().rows.every((r) => r.every((c) => c.ch === ' '))),
          'the program drew before it came');
        // The view's elements, to tell them from any drawn anew.
        const SHOWN = '#reading p, #reading span, #screen .row, #screen span';
        await page.evaluate((shown) => { for (const e of document.querySelectorAll(shown)) e.pcBuilt = true; }, SHOWN);
        release();
        await loaded;
        await settle(page);
        await page.waitForTimeout(300);
        const after = await page.evaluate(PLACES);
        const moved = after.filter((p, i) => p !== before[i]);
        check(before.length === after.length && moved.length === 0,
          `${width}x${height}: moved once the program drew:\n  ${before.join('\n  ')}\n  then\n  ${after.join('\n  ')}`);
        // The same screen: the built one kept as it is, not drawn again.
        check(await page.evaluate((shown) => [...document.querySelectorAll(shown)].every((e) => e.pcBuilt), SHOWN),
          `${width}x${height}: the first screen was drawn anew over the built one`);
        if (engine === 'chromium') {
          const shift = await page.evaluate(() => window.pcShift);
          check(shift === 0, `${width}x${height}: a layout shift of ${shift}`);
        }
      } finally {
        release();
        await page.close();
        await slow.close();
      }
    }
  }, { not: { webkit: 'WebKitWebDriver does nothing in a page until it has loaded, its module too' } });

  // A key typed over the first screen the page's HTML shows, on a slow
  // network, is the program's first key: before the page's script has come
  // (the module comes after it), and once it has, before the module.
  for (const [file, before, laidOut] of [['main.js', 'the page\'s script', false], ['prostate-consult.js', 'the module', true]]) {
    await test(`a key typed before ${before} has come is the program's first key`, async () => {
      let release = () => {};
      const held = new Promise((resolve) => { release = resolve; });
      const slow = await serve(siteDir, '/', { hold: (name) => (name === file ? held : null) });
      // Its requests go to a server of its own.
      const page = await newPage({ viewport: { width: 390, height: 844 }, unwatched: true });
      try {
        // The load ends only once the file has come.
        const loaded = page.goto(`${slow.origin}/index.html?pause=0`);
        await page.waitForFunction((laidOut) => !!document.querySelector('main')?.dataset.layout === laidOut
          && document.getElementById('reading')?.innerText.includes('検索Ｎｏ．を入力して下さい。'), laidOut, { timeout: 10000 });
        await typeKeys(page, '3');
        check(await page.evaluate(() => document.body.dataset.state === 'loading'), `the program ran before ${before} came`);
        release();
        await loaded;
        await settle(page);
        sameScreen('3', await readScreen(page));
      } finally {
        release();
        await page.close();
        await slow.close();
      }
    }, { not: { webkit: 'WebKitWebDriver does nothing in a page until it has loaded, its scripts too' } });
  }

  // A page that comes in parts (a slow network) paints its start, the first
  // screen, before its end has come: its scripts wait for the rest, and the
  // program then starts as ever.
  await test('a page whose end comes late starts once all of it is there', async () => {
    let release = () => {};
    const rest = new Promise((resolve) => { release = resolve; });
    const slow = await serve(siteDir, '/', { part: (name) => (name === 'index.html' ? { before: '<div id="keypad"', wait: rest } : null) });
    const page = await newPage({ viewport: { width: 390, height: 844 }, unwatched: true });
    try {
      const loaded = page.goto(`${slow.origin}/index.html?pause=0`);
      await page.waitForFunction(() => document.getElementById('reading')?.innerText.includes('検索Ｎｏ．を入力して下さい。')
        && performance.getEntriesByName('first-contentful-paint').length, null, { timeout: 10000 });
      // Time for the scripts to come, were they asked for now.
      await page.waitForTimeout(500);
      check(await page.evaluate(() => !document.getElementById('keypad')), 'the page\'s end came before it was sent');
      release();
      await loaded;
      await settle(page, 10000);
      sameScreen('', await readScreen(page));
    } finally {
      release();
      await page.close();
      await slow.close();
    }
  }, { not: { webkit: 'WebKitWebDriver does nothing in a page until it has loaded' } });

  // Whether the page would have the browser ask before it goes: a
  // beforeunload it cancels. Fired by the test, so every engine can tell.
  const asksFirst = (page) => page.evaluate(() => {
    const e = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  await test('from the first answer to the verdict a reload asks first; before, after and once the run ends it does not', async () => {
    const page = await open('?pause=0');
    try {
      await settle(page);
      const steps = [
        ['the menu', '', false],
        ['question 1', '2a', false],
        ['a wrong key at question 1', 'x', false],
        ['question 2', '1', true],
        ['question 5', '\r1\r0\r1\r', true],
        ['the verdict', '0' + '\r0'.repeat(15), false],
        ['the menu after it', 'w', false],
        ['question 3 of another', '2a1\r1\r', true],
        ['the run ended with Ctrl-C', '\x03', false],
      ];
      for (const [where, keys, want] of steps) {
        if (keys) await paste(page, keys);
        await settle(page);
        check(await asksFirst(page) === want, `at ${where} a reload ${want ? 'does not ask' : 'asks'}`);
      }
    } finally {
      await page.close();
    }
  });

  await test('80x25 at any width: the font follows the window', async () => {
    const page = await open();
    await settle(page);
    for (const [width, height] of [[1280, 900], [740, 360], [1920, 1080]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      const m = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const box = screen.getBoundingClientRect();
        const style = getComputedStyle(screen);
        return {
          rows: screen.children.length, width: box.width, height: box.height,
          page: document.documentElement.scrollWidth, trim: style.textSpacingTrim ?? null, font: style.fontFamily,
          trims: CSS.supports('text-spacing-trim', 'normal'), view: document.querySelector('main')?.dataset.view,
        };
      });
      check(m.rows === 25, `${m.rows} rows at ${width}x${height}`);
      // As large as fits beside the key pad: see fit.test.mjs.
      check(m.width <= width && m.height <= height, `screen ${m.width}x${m.height} in a ${width}x${height} window`);
      check(m.page <= width, `the page scrolls sideways at ${width} px`);
      // Where the engine trims no punctuation, it has no property for it.
      check(m.trim === 'space-all' || (m.trim === null && !m.trims), `text-spacing-trim is ${m.trim}`);
      // Where it shows. Firefox gives the family's name without its quotes.
      check(m.view !== 'grid' || m.font.replace(/"/g, '').startsWith('Noto Sans Mono CJK JP,'), `font ${m.font}`);
    }
    await page.close();
  });


  // Where each run of text sits against where its columns are: a font or a
  // browser that narrows some characters (Chromium trims "？，" unless told not
  // to) pulls the rest of the row off the grid.
  await test('every character sits on its cells (menu, verdict)', async () => {
    const page = await open();
    for (const keys of ['', VERDICT]) {
      await settle(page);
      await typeKeys(page, keys);
      await settle(page);
      const bad = await page.evaluate(() => {
        const columns = (text) => [...text].reduce((n, ch) => {
          const c = ch.codePointAt(0);
          return n + (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2);
        }, 0);
        const screen = document.getElementById('screen');
        const box = screen.getBoundingClientRect();
        const cell = parseFloat(getComputedStyle(screen).fontSize) / 2;
        const out = [];
        [...screen.children].forEach((row, y) => {
          let col = 0;
          const r0 = row.getBoundingClientRect();
          if (Math.abs(r0.top - (box.top + y * 2 * cell)) > 1) out.push(`row ${y + 1} at ${r0.top}`);
          for (const span of row.children) {
            const r = span.getBoundingClientRect();
            const n = columns(span.textContent);
            if (Math.abs(r.x - (box.x + col * cell)) > 1 || Math.abs(r.width - n * cell) > 1) {
              out.push(`row ${y + 1} column ${col + 1} "${span.textContent}": x ${r.x.toFixed(1)} width ${r.width.toFixed(1)}, ` +
                `cells at ${(box.x + col * cell).toFixed(1)} width ${(n * cell).toFixed(1)}`);
            }
            col += n;
          }
          if (col !== 80) out.push(`row ${y + 1} spans ${col} columns`);
        });
        return out;
      });
      check(bad.length === 0, 'off the grid:\n' + bad.join('\n'));
    }
    await page.close();
  });


  await test('the page says nothing leaves the device and gives no diagnosis', async () => {
    const page = await open();
    const text = await page.evaluate(() => document.body.textContent);
    check(text.includes('Nothing you type leaves this device.'), 'no line on privacy');
    check(text.includes('This program gives no medical diagnosis.'), 'no notice on diagnosis');
    check(text.includes('医師の診断に代わるものではありません'), 'no Japanese notice on diagnosis');
    await page.close();
  });
}

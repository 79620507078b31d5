// The page itself: the title and the disclaimer from the first paint, the
// grid and its font at any window, every character on its cells, the
// notices, a key typed before the module has come, and a reload in the middle
// of the questions asked about first.
import { VERDICT, paste, readScreen, serve, settle, typeKeys } from './harness.mjs';

export default async function ({ test, check, open, newPage, browser, server, siteDir, sameScreen }) {
  await test('the title and the disclaimer show before any script has come, and go once the page is laid out', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    // Scripts held back for good.
    await context.route('**/*.js', () => {});
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html`, { waitUntil: 'commit' });
    const splash = page.locator('#splash');
    await splash.waitFor({ state: 'visible', timeout: 5000 });
    const text = await splash.innerText();
    for (const want of ['前立腺肥大・癌の入・退院ステージの診断法', '医師の診断に代わるものではありません',
      'This program gives no medical diagnosis.']) {
      check(text.includes(want), `the first paint lacks "${want}"`);
    }
    await context.close();
    const p = await open();
    await settle(p);
    check(!(await p.isVisible('#splash')), 'the title still lies over the page once it is laid out');
    await p.close();
  }, { not: {
    firefox: 'scripts are held back by Chromium\'s automation alone',
    webkit: 'scripts are held back by Chromium\'s automation alone',
  } });


  // A slow network: the page's script has come and the module has not. A key
  // typed then is the program's first.
  await test('a key typed before the module has come is the program\'s first key', async () => {
    let release = () => {};
    const held = new Promise((resolve) => { release = resolve; });
    const slow = await serve(siteDir, '/', { hold: (name) => (name === 'prostate-consult.js' ? held : null) });
    // Its requests go to a server of its own.
    const page = await newPage({ viewport: { width: 390, height: 844 }, unwatched: true });
    try {
      // The load ends only once the module has come.
      const loaded = page.goto(`${slow.origin}/index.html?pause=0`);
      await page.waitForFunction(() => typeof window.pcScreen === 'function', null, { timeout: 10000 });
      await typeKeys(page, '3');
      check(await page.evaluate(() => window.pcScreen().rows.every((r) => r.every((c) => c.ch === ' '))),
        'the program ran before its module came');
      release();
      await loaded;
      await settle(page);
      sameScreen('3', await readScreen(page));
    } finally {
      release();
      await page.close();
      await slow.close();
    }
  }, { not: { webkit: 'WebKitWebDriver does nothing in a page until it has loaded, its module too' } });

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
          trims: CSS.supports('text-spacing-trim', 'normal'),
        };
      });
      check(m.rows === 25, `${m.rows} rows at ${width}x${height}`);
      // As large as fits beside the key pad: see fit.test.mjs.
      check(m.width <= width && m.height <= height, `screen ${m.width}x${m.height} in a ${width}x${height} window`);
      check(m.page <= width, `the page scrolls sideways at ${width} px`);
      // Where the engine trims no punctuation, it has no property for it.
      check(m.trim === 'space-all' || (m.trim === null && !m.trims), `text-spacing-trim is ${m.trim}`);
      // Firefox gives the family's name without its quotes.
      check(m.font.replace(/"/g, '').startsWith('Noto Sans Mono CJK JP,'), `font ${m.font}`);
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

// One font for the grid: the screen and the key pad beside it draw every
// character of every screen in the page's own font (the subset the build
// cuts), never in one the system happens to have; it is asked for only where
// the grid shows or once the program runs, and its licence ships beside it.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { VERDICT, settle, typeKeys } from './harness.mjs';

const FAMILY = 'Noto Sans Mono CJK JP';

// The fonts Chromium drew a node's text with, per node matched.
async function fontsOf(page, cdp, selector) {
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector });
  const out = [];
  for (const nodeId of nodeIds) {
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    out.push(...fonts);
  }
  return out;
}

// The fonts a node is drawn in come from Chromium's own protocol.
const PLATFORM_FONTS = {
  firefox: 'the fonts a node is drawn in come from Chromium\'s own protocol',
  webkit: 'the fonts a node is drawn in come from Chromium\'s own protocol',
};

export default async function ({ test, check, open, newPage, server, siteDir }) {
  await test('every screen and key label is drawn in the page\'s own font', async () => {
    const page = await open();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    // Screens with nearly every text: the preface, the knowledge screen, the
    // menus, the questions on the way to the verdict, the farewell.
    for (const keys of ['1', '\r3', 'z2', VERDICT.slice(1), 'w4']) {
      await settle(page);
      await typeKeys(page, keys);
      await settle(page, 60000);
      const fonts = await fontsOf(page, cdp, '#screen .row, #keypad button');
      check(fonts.some((f) => f.glyphCount > 0), `after "${JSON.stringify(keys)}" no text drawn`);
      const others = fonts.filter((f) => !f.isCustomFont || f.familyName !== FAMILY);
      check(others.length === 0, `after "${JSON.stringify(keys)}" drawn in ${JSON.stringify(others)}`);
    }
    await page.close();
  }, { not: PLATFORM_FONTS });

  // When each file is asked for: on a phone held upright, the page's script
  // and the module after the first paint, and the font not before the
  // program waits at its first screen (the reading view needs none); over
  // a wide window, which shows nothing of the program before them, the
  // scripts at once.
  await test('a phone\'s first screen waits for no script and no font; a wide window asks for the scripts at once', async () => {
    for (const [viewport, wide] of [[{ width: 390, height: 844 }, false], [{ width: 1280, height: 800 }, true]]) {
      const page = await newPage({ viewport });
      try {
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        // The font is asked for in a task after the first wait.
        await page.waitForFunction(() => performance.getEntriesByType('resource').some((r) => r.name.endsWith('.woff2')), null, { timeout: 5000 });
        const t = await page.evaluate(() => {
          const at = (end) => performance.getEntriesByType('resource').find((r) => r.name.endsWith(end));
          const paint = performance.getEntriesByName('first-contentful-paint')[0];
          return Object.fromEntries([['font', at('.woff2')], ['script', at('/main.js')], ['module', at('/prostate-consult.js')]]
            .map(([k, r]) => [k, { start: r.startTime, end: r.responseEnd }]).concat([['paint', paint ? paint.startTime : null]]));
        });
        const where = `${viewport.width}x${viewport.height}: ${JSON.stringify(t)}`;
        const first = Math.min(t.script.start, t.module.start);
        if (wide) {
          check(t.paint === null || first < t.paint, `over a wide window the scripts waited for the first paint at ${where}`);
        } else {
          // An engine that tells no paints asks at once.
          check(t.paint === null || first >= t.paint, `a script was asked for before the first paint at ${where}`);
          check(t.font.start >= t.module.end, `a phone asked for the font before the program ran at ${where}`);
        }
      } finally {
        await page.close();
      }
    }
  });

  await test('the font loads from a folder (file://) too', async () => {
    const page = await newPage();
    await page.goto(pathToFileURL(path.join(siteDir, 'index.html')).href + '?pause=0');
    await settle(page);
    const faces = await page.evaluate(() => [...document.fonts].map((f) => `${f.family.replace(/"/g, '')} ${f.status}`));
    check(faces.includes(`${FAMILY} loaded`), `fonts: ${faces.join(', ')}`);
    await page.close();
  });

  await test('the font is a small WOFF2 with its licence beside it', async () => {
    const files = readdirSync(siteDir);
    const font = files.find((f) => f.endsWith('.woff2'));
    check(font, 'no WOFF2 in the site');
    const bytes = readFileSync(path.join(siteDir, font));
    check(bytes.subarray(0, 4).toString('latin1') === 'wOF2', `${font} is not WOFF2`);
    // The whole collection is some 20 MB; the program's characters are a few hundred.
    check(bytes.length < 150 * 1024, `${font} is ${bytes.length} bytes`);
    const licence = files.find((f) => f.startsWith(font.replace(/\.woff2$/, '')) && f.endsWith('.txt'));
    check(licence, 'no licence text beside the font');
    const text = readFileSync(path.join(siteDir, licence), 'utf8');
    check(text.includes('SIL OPEN FONT LICENSE Version 1.1') && text.includes('Noto Sans Mono CJK JP'),
      `${licence} lacks the licence or the font's name`);
  });
}

// One font everywhere: the terminal and the key pad draw every character of
// every screen in the page's own font (the subset the build cuts), never in
// one the system happens to have, and its licence ships beside it.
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

export default async function ({ test, check, open, context, siteDir }) {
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
      const fonts = await fontsOf(page, cdp, '.xterm-rows > div, #keypad button');
      check(fonts.some((f) => f.glyphCount > 0), `after "${JSON.stringify(keys)}" no text drawn`);
      const others = fonts.filter((f) => !f.isCustomFont || f.familyName !== FAMILY);
      check(others.length === 0, `after "${JSON.stringify(keys)}" drawn in ${JSON.stringify(others)}`);
    }
    await page.close();
  });

  await test('the font loads from a folder (file://) too', async () => {
    const page = await context.newPage();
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

// One font everywhere: the screen and the key pad draw every character of
// every screen in the page's own font (the subset the build cuts), never in
// one the system happens to have; the subset holds every character of the
// page's own text too (buttons, notices, the printout's header); its
// licence ships beside it.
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

export default async function ({ test, check, open, newPage, siteDir }) {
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

  await test('the page\'s own text, shown and printed, is all in the page\'s font', async () => {
    const page = await open();
    await settle(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    // Every character of the page's text, hidden parts too (the printout,
    // "Start again", the second label of "Stop blinking"), drawn in the
    // page's font alone.
    const chars = await page.evaluate(() => {
      const text = document.body.textContent + document.title +
        [...document.querySelectorAll('noscript')].map((n) => n.textContent).join('');
      const probe = document.createElement('p');
      probe.id = 'font-probe';
      probe.style.fontFamily = '"Noto Sans Mono CJK JP"';
      probe.textContent = [...new Set(text.replace(/\s/g, ''))].join('');
      document.body.append(probe);
      return probe.textContent;
    });
    check([...'印刷日時'].every((c) => chars.includes(c)), 'the printout\'s header is not on the page');
    const fonts = await fontsOf(page, cdp, '#font-probe');
    const others = fonts.filter((f) => !f.isCustomFont || f.familyName !== FAMILY);
    check(others.length === 0, `the page's own text drawn in ${JSON.stringify(others)}`);
    await page.close();
  }, { not: PLATFORM_FONTS });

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

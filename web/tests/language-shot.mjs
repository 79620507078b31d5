// Takes the pictures of the page in each of its languages, upright on a
// phone (390x844, touch), in a fresh browser profile whose language is
// Japanese, then English: the whole page at the main menu (with no result
// kept, then with one), the section of kept results after a verdict is kept
// (one kept four weeks before it), and that section on an iPhone and where
// the browser offers to install the page.
// Prints the page's height at the main menu in each language, with no
// result kept and with one.
//   node web/tests/language-shot.mjs SITE_DIR OUT_DIR
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { VERDICT, keepAnEarlierResult, launch, serve, settle, typeKeys } from './harness.mjs';

const [siteDir, outDir] = process.argv.slice(2);
mkdirSync(outDir, { recursive: true });
const server = await serve(path.resolve(siteDir));
const browser = await launch();
for (const [name, locale] of [['ja', 'ja-JP'], ['en', 'en-GB']]) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, locale });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html?pause=0`);
  await settle(page);
  const fresh = await page.evaluate(() => document.documentElement.scrollHeight);
  await page.screenshot({ path: path.join(outDir, `menu-fresh-${name}.png`), fullPage: true });
  await keepAnEarlierResult(page);
  await page.reload();
  await settle(page);
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  console.log(`${name}: the page at the main menu is ${fresh} px tall with no result kept, ${height} px with one` +
    ` (html lang="${await page.evaluate(() => document.documentElement.lang)}")`);
  await page.screenshot({ path: path.join(outDir, `menu-${name}.png`), fullPage: true });
  await typeKeys(page, VERDICT);
  await settle(page);
  await page.click('#keep-result');
  await page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 2);
  await page.locator('#results').screenshot({ path: path.join(outDir, `results-${name}.png`) });
  await context.close();
  // On an iPhone (its Safari makes no offer to install: the steps), and
  // where the browser offers to install the page (#install).
  const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Mobile/15E148 Safari/604.1';
  for (const [kind, userAgent] of [['iphone', IPHONE], ['offer', undefined]]) {
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, locale, userAgent });
    const p = await phone.newPage();
    await p.goto(`${server.origin}/index.html?pause=0`);
    await settle(p);
    // The advice that asks for the Home Screen shows once something is kept.
    await keepAnEarlierResult(p);
    await p.reload();
    await settle(p);
    if (kind === 'offer') {
      await p.evaluate(() => window.dispatchEvent(Object.assign(new Event('beforeinstallprompt'), { prompt: () => Promise.resolve() })));
    }
    await p.waitForFunction(() => !document.getElementById('results-lasting').hidden);
    await p.locator('#results').screenshot({ path: path.join(outDir, `results-${kind}-${name}.png`) });
    await phone.close();
  }
}
await browser.close();
await server.close();

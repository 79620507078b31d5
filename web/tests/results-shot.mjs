// Takes the README's picture of the kept results: one kept four weeks
// earlier (every answer 1), then the README's verdict kept with the button,
// in a fresh browser profile; the section alone, in a window of the given
// width (720 unless said):
//   node web/tests/results-shot.mjs SITE_DIR OUT.png [WIDTH]
import path from 'node:path';
import { VERDICT, keepAnEarlierResult, launch, serve, settle, typeKeys } from './harness.mjs';

const [siteDir, out, width = '720'] = process.argv.slice(2);
const server = await serve(path.resolve(siteDir));
const browser = await launch();
const context = await browser.newContext({ viewport: { width: Number(width), height: 900 } });
const page = await context.newPage();
await page.goto(`${server.origin}/index.html?pause=0`);
await settle(page);
await keepAnEarlierResult(page);
await page.reload();
await settle(page);
await typeKeys(page, VERDICT);
await settle(page);
await page.click('#keep-result');
await page.locator('#results').screenshot({ path: out });
await browser.close();
await server.close();

// Takes the README's picture of the kept results: one kept four weeks
// earlier (every answer 1), then the README's verdict kept with the button,
// in a fresh browser profile; the section alone, in a window of the given
// width (720 unless said):
//   node web/tests/results-shot.mjs SITE_DIR OUT.png [WIDTH]
import path from 'node:path';
import { VERDICT, launch, serve, settle, typeKeys } from './harness.mjs';

const [siteDir, out, width = '720'] = process.argv.slice(2);
const server = await serve(path.resolve(siteDir));
const browser = await launch();
const context = await browser.newContext({ viewport: { width: Number(width), height: 900 } });
const page = await context.newPage();
await page.goto(`${server.origin}/index.html?pause=0`);
await settle(page);
await page.evaluate(() => {
  const d = new Date(Date.now() - 28 * 24 * 3600 * 1000);
  d.setHours(10, 15, 0, 0);
  const two = (n) => String(n).padStart(2, '0');
  const offset = -d.getTimezoneOffset();
  const date = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T10:15:00` +
    `${offset < 0 ? '-' : '+'}${two(Math.floor(Math.abs(offset) / 60))}:${two(Math.abs(offset) % 60)}`;
  localStorage.setItem(`prostate-consult.result.${d.getTime()}.0`, JSON.stringify(
    { date, hypertrophy: '11', cancer: '9', hypertrophy_index: '100.0', cancer_index: '100.0' }));
});
await page.reload();
await settle(page);
await typeKeys(page, VERDICT);
await settle(page);
await page.click('#keep-result');
await page.locator('#results').screenshot({ path: out });
await browser.close();
await server.close();

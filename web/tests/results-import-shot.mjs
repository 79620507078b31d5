// Takes the picture of the kept results as a patient sees them after
// bringing them back from a file: a fresh browser profile, a file of three
// results (one line of it spoilt) imported, then the section alone, in a
// window of the given size (a phone held upright, 390x844, unless said):
//   node web/tests/results-import-shot.mjs SITE_DIR OUT.png [WIDTHxHEIGHT]
import path from 'node:path';
import { launch, serve, settle } from './harness.mjs';

const [siteDir, out, size = '390x844'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const phone = width < 600;
const server = await serve(path.resolve(siteDir));
const browser = await launch();
const context = await browser.newContext({
  viewport: { width, height }, isMobile: phone, hasTouch: phone,
});
const page = await context.newPage();
await page.goto(`${server.origin}/index.html?pause=0`);
await settle(page);
await page.evaluate(() => {
  const csv = ['date,hypertrophy,cancer,hypertrophy_index,cancer_index',
    '2026-08-03T10:15:00+09:00,11,9,100.0,100.0',
    '2026-09-28T09:40:12+09:00,8,6,73.0,67.0',
    '2026-10-1T09:00:00+09:00,8,6,73.0,67.0',
    '2026-11-24T14:05:09+09:00,4,3,46.0,45.5', ''].join('\n');
  const data = new DataTransfer();
  data.items.add(new File([csv], 'prostate-consult-results.csv', { type: 'text/csv' }));
  const input = /** @type {HTMLInputElement} */ (document.getElementById('results-import'));
  input.files = data.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
});
await page.waitForFunction(() => document.getElementById('results-import-said')?.dataset.state === 'done');
await page.locator('#results').screenshot({ path: out });
await browser.close();
await server.close();

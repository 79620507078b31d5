// Takes a screenshot of the verdict screen (the README's answers) in
// headless chromium: node web/tests/screenshot.mjs SITE_DIR OUT.png
import path from 'node:path';
import { VERDICT, launch, serve, settle, typeKeys } from './harness.mjs';

const [siteDir, out] = process.argv.slice(2);
const server = await serve(path.resolve(siteDir));
const browser = await launch();
const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
await page.goto(`${server.origin}/index.html?pause=0`);
await settle(page);
await typeKeys(page, VERDICT);
await settle(page);
await page.waitForTimeout(300);
// In the half second when blinking characters show.
await page.waitForFunction(() => document.body.classList.contains('blink-off'), null, { polling: 10 });
await page.waitForFunction(() => !document.body.classList.contains('blink-off'), null, { polling: 10 });
await page.screenshot({ path: out, fullPage: true });
await browser.close();
await server.close();

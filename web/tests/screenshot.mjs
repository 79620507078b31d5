// Takes a screenshot of the verdict screen (the README's answers), or of
// question 1, in headless chromium, in a window of the given size (1000x800
// unless said; "touch" for a phone, "mouse" for none):
//   node web/tests/screenshot.mjs SITE_DIR OUT.png [WIDTHxHEIGHT [touch|mouse [verdict|question]]]
import path from 'node:path';
import { VERDICT, launch, serve, settle, typeKeys } from './harness.mjs';

const [siteDir, out, size = '1000x800', touch, screen = 'verdict'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const server = await serve(path.resolve(siteDir));
const browser = await launch();
const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch === 'touch', isMobile: touch === 'touch' });
const page = await context.newPage();
await page.goto(`${server.origin}/index.html?pause=0`);
await settle(page);
// A phone does not give the terminal the focus by itself.
await page.focus('#screen');
await typeKeys(page, screen === 'question' ? '2a' : VERDICT);
await settle(page);
// Until the bells' flashes (one after another, spaced out) are over.
await page.waitForFunction(() => document.getAnimations().length === 0, null, { timeout: 20000 });
// In the half second when blinking characters show.
await page.waitForFunction(() => document.body.classList.contains('blink-off'), null, { polling: 10 });
await page.waitForFunction(() => !document.body.classList.contains('blink-off'), null, { polling: 10 });
// A phone user taps the key pad; the terminal would not keep the focus.
if (touch === 'touch') await page.evaluate(() => document.activeElement.blur());
await page.screenshot({ path: out });
await browser.close();
await server.close();

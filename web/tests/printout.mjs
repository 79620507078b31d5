// Prints the verdict screen (the README's answers) to an A4 PDF in headless
// chromium, as the Print button does: node web/tests/printout.mjs SITE_DIR OUT.pdf
// (the README's picture is its page drawn by poppler's pdftoppm).
import { writeFileSync } from 'node:fs';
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
writeFileSync(out, await page.pdf({ preferCSSPageSize: true }));
await browser.close();
await server.close();

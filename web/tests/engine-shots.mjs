// Pictures of the verdict and of the kept results (#results, scrolled into
// view) in each engine, upright at 390x844 and at 1280x800, to compare the
// engines by eye:
//   node web/tests/engine-shots.mjs SITE_DIR OUT_DIR [ENGINE...]
// writes OUT_DIR/ENGINE-WIDTHxHEIGHT-verdict.png and -results.png.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { ENGINES, startEngine } from './engines.mjs';
import { VERDICT, paste, serve, settle } from './harness.mjs';

const [siteDir, out, ...names] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const server = await serve(path.resolve(siteDir));
for (const name of names.length ? names : ENGINES) {
  const engine = await startEngine(name);
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    const page = await engine.newPage({ viewport: { width, height } });
    await page.goto(`${server.origin}/index.html?pause=0`);
    await settle(page);
    await paste(page, VERDICT);
    await settle(page);
    await page.click('#keep-result');
    // Until the bells' flashes are over, in the phase where blinking text shows.
    await page.waitForFunction(() => document.getAnimations().length === 0, null, { timeout: 20000 });
    await page.waitForFunction(() => !document.body.classList.contains('blink-off'), null, { polling: 10 });
    await page.evaluate(() => { document.activeElement.blur(); window.scrollTo(0, 0); });
    const file = (what) => path.join(out, `${name}-${width}x${height}-${what}.png`);
    await page.screenshot({ path: file('verdict') });
    await page.evaluate(() => document.getElementById('results').scrollIntoView());
    await page.waitForTimeout(200);
    await page.screenshot({ path: file('results') });
    await page.close();
  }
  await engine.close();
}
await server.close();

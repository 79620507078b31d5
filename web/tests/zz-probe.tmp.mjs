import { startEngine } from './engines.mjs';
import { serve, settle } from './harness.mjs';
const [, , name, site] = process.argv;
const server = await serve(site);
const e = await startEngine(name);
const page = await e.newPage({ viewport: { width: 1000, height: 500 } });
await page.goto(server.origin + '/index.html?pause=0');
await settle(page);
const out = [];
for (const h of [600, 650, 700, 750, 800]) for (let w = 1000; w <= 1500; w += 40) {
  await page.setViewportSize({ width: w, height: h });
  await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [w, h]);
  await new Promise((r) => setTimeout(r, 50));
  const m = await page.evaluate(() => [document.querySelector('main').dataset.layout[2], parseFloat(getComputedStyle(document.getElementById('screen')).fontSize)]);
  out.push(`${w}x${h}:${m[0]}${m[1].toFixed(1)}`);
}
console.log(name, site.slice(-6), out.filter((x) => x.includes(':s')).join(' '));
await page.close(); await e.close(); await server.close();

// Figures for the browser edition, printed as a small table:
//   the site's total transfer size, each file gzipped, the font with it
//   (goal: at most 170 KB);
//   the files a fresh load asks for (goal: at most 8);
//   page load (from navigation) to the main menu's prompt on the page (the
//   page says "waiting" once it has drawn it, marked inside the page) in
//   headless chromium on localhost, median of 10 fresh loads, at full speed
//   (goal: under 250 ms) and with the CPU slowed down 4 times (CDP
//   Emulation.setCPUThrottlingRate), as on a slow phone (goal: under
//   600 ms), in a desktop window (where the grid shows) and on a phone held
//   upright (390x844, touch: the reading view); and the first paint, which
//   waits for no script;
//   the screen's text size (the computed font size of the grid or of the
//   reading view, whichever shows, in CSS and in device pixels) and the
//   layout shift of a load at a phone upright and held sideways, at a
//   laptop, and at the laptop zoomed to 200 % (640x400 CSS pixels at device
//   scale 2) (goals: the text never smaller in device pixels for zooming
//   in; a shift of 0);
//   a full consultation at the normal typing pace, all keys typed ahead at
//   the main menu, until the learning prompt waits: the page against the
//   console program in an 80x25 tmux window (median of 3 each; goal: within
//   1.15 times).
// Usage: node bench/web_bench.mjs [SITE_DIR] [PROGRAM]
//   (defaults: build/web/site, build/release/prostate-consult)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, serve } from '../web/tests/harness.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const siteDir = path.resolve(process.argv[2] || path.join(root, 'build/web/site'));
const program = path.resolve(process.argv[3] || path.join(root, 'build/release/prostate-consult'));

const ANSWERS = Array.from({ length: 20 }, (_, i) => ([3, 6, 9, 12, 15, 18].includes(i + 1) ? '0' : '1'));
const KEYS = '2a' + ANSWERS.join('\r');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rows = [];
const row = (what, value) => rows.push([what, value]);

// Transfer size.
let total = 0;
const sizes = [];
for (const f of readdirSync(siteDir).sort()) {
  const gz = gzipSync(readFileSync(path.join(siteDir, f)), { level: 9 }).length;
  total += gz;
  sizes.push(`${f} ${(gz / 1024).toFixed(1)}`);
}
row('site transfer size, gzipped', `${(total / 1024).toFixed(1)} KB (${sizes.join(', ')})`);

// Marks when the page first waits for a key after each input;
// window.pcFirstWait is the promise of the first mark, awaited in one call
// (polling the page would take the very time being measured on its thread).
const MARK = () => {
  window.pcMarks = [];
  let first;
  window.pcFirstWait = new Promise((resolve) => { first = resolve; });
  new MutationObserver(() => {
    if (document.body.dataset.state !== 'waiting') return;
    window.pcMarks.push(performance.now());
    first(window.pcMarks[0]);
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
};

const server = await serve(siteDir);
const browser = await launch();

// What a fresh load asks for: the page's own requests from navigation until
// it waits at the menu and has been idle a while (the manifest and the icon
// come late), not the offline worker's, which keeps the whole site in the
// background.
{
  const context = await browser.newContext();
  await context.addInitScript(MARK);
  const page = await context.newPage();
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname.slice(1)));
  await page.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
  await page.evaluate(() => window.pcFirstWait);
  await page.waitForTimeout(1500);
  row('files a fresh load asks for', `${asked.length} (${asked.join(', ')})`);
  await context.close();
}

const DESKTOP = {};
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

// Fresh loads to the main menu's prompt, the CPU slowed down `rate` times.
async function loadsToMenu(rate, options) {
  const loads = [];
  const paints = [];
  for (let i = 0; i < 10; i++) {
    const context = await browser.newContext(options);
    await context.addInitScript(MARK);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(`${server.origin}/index.html`);
    loads.push(await page.evaluate(() => window.pcFirstWait));
    paints.push(await page.evaluate(() => new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const fcp = list.getEntries().find((e) => e.name === 'first-contentful-paint');
        if (fcp) resolve(fcp.startTime);
      }).observe({ type: 'paint', buffered: true });
      setTimeout(() => resolve(NaN), 2000);
    })));
    await context.close();
  }
  const range = (xs) => `${median(xs).toFixed(0)} ms (range ${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)})`;
  return `${range(loads)}; first contentful paint ${range(paints)}`;
}
row('page load to the main menu prompt, desktop window (median)', await loadsToMenu(1, DESKTOP));
row('  the same, CPU slowed down 4 times', await loadsToMenu(4, DESKTOP));
row('page load to the main menu prompt, 390x844 upright (median)', await loadsToMenu(1, PHONE));
row('  the same, CPU slowed down 4 times', await loadsToMenu(4, PHONE));

for (const [width, height, touch, scale] of [[390, 844, true, 3], [844, 390, true, 3], [1280, 800, false, 1], [640, 400, false, 2]]) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch,
    deviceScaleFactor: scale });
  await context.addInitScript(MARK);
  await context.addInitScript(() => {
    window.pcShift = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (!e.hadRecentInput) window.pcShift += e.value;
    }).observe({ type: 'layout-shift', buffered: true });
  });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html?pause=0`);
  await page.waitForFunction(() => window.pcMarks.length > 0, null, { polling: 5 });
  await page.waitForTimeout(500);
  const m = await page.evaluate(() => {
    // The view on show: the grid, or the reading view (its smallest text).
    const view = document.querySelector('main').dataset.view;
    const el = document.getElementById(view === 'grid' ? 'screen' : 'reading');
    return {
      view,
      size: Math.min(...[el, ...el.querySelectorAll('span')].map((e) => parseFloat(getComputedStyle(e).fontSize))),
      width: el.getBoundingClientRect().width,
      shift: window.pcShift,
      dpr: window.devicePixelRatio,
    };
  });
  const where = scale === 2 && !touch ? '1280x800 at 200 % (640x400, scale 2)' : `${width}x${height}${touch ? ' (touch)' : ''}`;
  row(`screen's text at ${where}`,
    `${m.view === 'grid' ? 'grid' : 'reading view'}, ${m.size.toFixed(2)} px (${(m.size * m.dpr).toFixed(1)} device px), ` +
    `${(100 * m.width / width).toFixed(0)} % of the width, layout shift ${m.shift.toFixed(3)}`);
  await context.close();
}

const pageRuns = [];
for (let i = 0; i < 3; i++) {
  const context = await browser.newContext();
  await context.addInitScript(MARK);
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => window.pcMarks.length > 0, null, { polling: 5 });
  const ms = await page.evaluate(async (keys) => {
    const t0 = performance.now();
    const before = window.pcMarks.length;
    // Every key at once, as a paste.
    const data = new DataTransfer();
    data.setData('text/plain', keys);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));
    while (window.pcMarks.length === before) await new Promise((r) => setTimeout(r, 5));
    return window.pcMarks[before] - t0;
  }, KEYS);
  pageRuns.push(ms);
  await context.close();
}
await browser.close();
await server.close();

// The console program in tmux, the same keys typed ahead at the main menu.
function tmux(...args) { return execFileSync('tmux', ['-L', `pc-bench-${process.pid}`, ...args], { encoding: 'utf8' }); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitForScreen(text, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (tmux('capture-pane', '-p', '-t', 'pc').includes(text)) return performance.now();
    await sleep(2);
  }
  throw new Error(`tmux: no "${text}" on the screen`);
}
const consoleRuns = [];
for (let i = 0; i < 3; i++) {
  tmux('new-session', '-d', '-s', 'pc', '-x', '80', '-y', '25', '-e', 'LANG=C.UTF-8', program);
  try {
    await waitForScreen('検索Ｎｏ．を入力して下さい。', 10000);
    const hex = [...Buffer.from(KEYS, 'latin1')].map((b) => b.toString(16));
    const t0 = performance.now();
    tmux('send-keys', '-t', 'pc', '-H', ...hex);
    consoleRuns.push(await waitForScreen('学習終了 => w', 120000) - t0);
  } finally {
    tmux('kill-server');
  }
}
const p = median(pageRuns);
const c = median(consoleRuns);
row('full consultation, page (median of 3)', `${(p / 1000).toFixed(2)} s`);
row('full consultation, console in tmux (median of 3)', `${(c / 1000).toFixed(2)} s`);
row('page against console', `${(p / c).toFixed(3)} times`);

const width = Math.max(...rows.map(([w]) => w.length));
for (const [what, value] of rows) console.log(`${what.padEnd(width)}  ${value}`);

// Figures for the browser edition, printed as a small table, one column per
// site (the site as built and, with --before, other builds to set beside
// it, each in a column before it, measured in the same run on the same
// machine):
//   the site's total transfer size, each file gzipped, the font with it
//   (what the offline worker fetches on a first visit; goal: at most
//   150 KB);
//   the files a fresh load asks for (goal: at most 8);
//   page load (from navigation) to the main menu's prompt on the page (the
//   page says "waiting" once it has drawn it, marked inside the page) in
//   headless chromium on localhost, median of 10 fresh loads, at full speed
//   and with the CPU slowed down 4 times (CDP
//   Emulation.setCPUThrottlingRate), as on a slow phone, in a desktop window
//   (where the grid shows) and on a phone held upright (390x844, touch: the
//   reading view; goals: under 200 ms, and under 400 ms at 4x); and the
//   first paint, which waits for no script;
//   the screen's text size (the computed font size of the grid or of the
//   reading view, whichever shows, in CSS and in device pixels) and the
//   layout shift of a load at a phone upright and held sideways, at a
//   laptop, and at the laptop zoomed to 200 % (640x400 CSS pixels at device
//   scale 2) (goals: the text never smaller in device pixels for zooming
//   in; a shift of 0);
//   where Lighthouse is installed (its command-line script given by
//   --lighthouse PATH or the environment variable LIGHTHOUSE; it is not one
//   of the project's packages): its mobile performance score, first and
//   largest contentful paint, layout shift and total blocking time, median
//   of 3 runs (goals: 100, LCP at most 1.2 s, CLS 0, TBT at most 50 ms);
//   a full consultation at the normal typing pace, all keys typed ahead at
//   the main menu, until the learning prompt waits: the page against the
//   console program in an 80x25 tmux window (median of 3 each; goal: within
//   1.15 times).
// Every site is served from 127.0.0.1 by the tests' static server with gzip
// on the wire (level 9) for all but the PNGs and the font, as a host would.
// Usage: node bench/web_bench.mjs [SITE_DIR] [PROGRAM] [--before SITE_DIR]...
//          [--lighthouse PATH]
//   (defaults: build/web/site, build/release/prostate-consult)
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { CHROMIUM, launch, serve } from '../web/tests/harness.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { before: { type: 'string', multiple: true }, lighthouse: { type: 'string' } },
});
const siteDir = path.resolve(positionals[0] || path.join(root, 'build/web/site'));
const program = path.resolve(positionals[1] || path.join(root, 'build/release/prostate-consult'));
const lighthouse = options.lighthouse || process.env.LIGHTHOUSE || '';
const sites = [...(options.before || []).map((dir, i) => [i ? `before (${i + 1})` : 'before', path.resolve(dir)]),
  ['this build', siteDir]];

const ANSWERS = Array.from({ length: 20 }, (_, i) => ([3, 6, 9, 12, 15, 18].includes(i + 1) ? '0' : '1'));
const KEYS = '2a' + ANSWERS.join('\r');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Rows by what is measured, a value per site.
/** @type {Map<string, string[]>} */
const rows = new Map();
let column = 0;
const row = (what, value) => {
  if (!rows.has(what)) rows.set(what, []);
  rows.get(what)[column] = value;
};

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

const DESKTOP = {};
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

// Lighthouse's mobile run (its default: a slow 4G network and the CPU 4 times
// slower, simulated) on a fresh profile, its figures from its JSON report.
function lighthouseRun(url) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [lighthouse, url, '--only-categories=performance', '--output=json',
      '--quiet', '--chrome-flags=--headless=new --no-sandbox'], {
      env: { ...process.env, CHROME_PATH: CHROMIUM }, stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0) return reject(new Error(`lighthouse exited with ${code}`));
      const report = JSON.parse(out);
      const audit = (id) => report.audits[id].numericValue;
      resolve({
        score: Math.round(report.categories.performance.score * 100),
        fcp: audit('first-contentful-paint'),
        lcp: audit('largest-contentful-paint'),
        cls: audit('cumulative-layout-shift'),
        tbt: audit('total-blocking-time'),
      });
    });
  });
}

async function measure(siteDir) {
  // Transfer size.
  let total = 0;
  const sizes = [];
  for (const f of readdirSync(siteDir).sort()) {
    const gz = gzipSync(readFileSync(path.join(siteDir, f)), { level: 9 }).length;
    total += gz;
    sizes.push(`${f} ${(gz / 1024).toFixed(1)}`);
  }
  row('site transfer size, gzipped', `${(total / 1024).toFixed(1)} KB`);
  row('  each file, KB', sizes.join(', '));

  const server = await serve(siteDir, '/', { gzip: true });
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
    page.on('request', (r) => { if (!r.serviceWorker()) asked.push(new URL(r.url()).pathname.slice(1)); });
    await page.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
    await page.evaluate(() => window.pcFirstWait);
    await page.waitForTimeout(1500);
    row('files a fresh load asks for', `${asked.length} (${asked.join(', ')})`);
    await context.close();
  }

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
      // Nothing of the harness's own runs in the page while it loads (a page
      // whose load event comes before its scripts would share its CPU with
      // the harness's script): the page marks its own times.
      await page.goto(`${server.origin}/index.html`, { waitUntil: 'commit' });
      await page.waitForTimeout(rate === 1 ? 1000 : 2500);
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
    const range = (xs) => `${median(xs).toFixed(0)} ms (${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)})`;
    return [range(loads), range(paints)];
  }
  for (const [where, opts] of [['desktop window', DESKTOP], ['390x844 upright', PHONE]]) {
    for (const rate of [1, 4]) {
      const [load, paint] = await loadsToMenu(rate, opts);
      const cpu = rate === 1 ? '' : ', CPU 4x slower';
      row(`main menu prompt, ${where}${cpu} (median of 10)`, load);
      row(`  first contentful paint, ${where}${cpu}`, paint);
    }
  }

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
      `${m.view === 'grid' ? 'grid' : 'reading'}, ${m.size.toFixed(2)} px (${(m.size * m.dpr).toFixed(1)} dev px), ` +
      `${(100 * m.width / width).toFixed(0)} % wide, shift ${m.shift.toFixed(3)}`);
    await context.close();
  }

  if (lighthouse) {
    const runs = [];
    for (let i = 0; i < 3; i++) runs.push(await lighthouseRun(`${server.origin}/index.html`));
    const of = (key) => runs.map((r) => r[key]);
    const ms = (key) => `${(median(of(key)) / 1000).toFixed(2)} s (${of(key).map((v) => (v / 1000).toFixed(2)).join('/')})`;
    row('Lighthouse mobile performance (median of 3)', `${median(of('score'))} (${of('score').join('/')})`);
    row('  its first contentful paint', ms('fcp'));
    row('  its largest contentful paint', ms('lcp'));
    row('  its cumulative layout shift', `${median(of('cls')).toFixed(3)} (${of('cls').map((v) => v.toFixed(3)).join('/')})`);
    row('  its total blocking time', `${median(of('tbt')).toFixed(0)} ms (${of('tbt').map((v) => v.toFixed(0)).join('/')})`);
  } else {
    row('Lighthouse mobile performance', 'not run (no --lighthouse or LIGHTHOUSE)');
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
  return median(pageRuns);
}

const pageMedians = [];
for (const [, dir] of sites) {
  pageMedians.push(await measure(dir));
  column++;
}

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
const c = median(consoleRuns);
column = 0;
for (const p of pageMedians) {
  row('full consultation, page (median of 3)', `${(p / 1000).toFixed(2)} s`);
  row('full consultation, console in tmux (median of 3)', `${(c / 1000).toFixed(2)} s`);
  row('page against console', `${(p / c).toFixed(3)} times`);
  column++;
}

const table = [['', ...sites.map(([name]) => name)], ...[...rows].map(([what, values]) => [what, ...values])];
const widths = table[0].map((_, i) => Math.max(...table.map((r) => (r[i] || '').length)));
for (const r of table) console.log(r.map((v, i) => (v || '').padEnd(widths[i])).join('  ').trimEnd());

// The browser edition in Chromium, Firefox and WebKit. For each engine, runs
// every *.test.mjs beside this file in name order; each exports a function
// that takes the shared tools below and registers its tests with test().
// Last, checks that the pages reported no error and asked for nothing but
// the site's own files.
//
// Usage: node web/tests/browser_test.mjs SITE_DIR SCREEN_SNAPSHOT [--engine chromium|firefox|webkit] [NAME...]
// (with names, only the files web/tests/NAME.test.mjs). Without --engine
// the three engines run at once, each in a process of its own, and their
// reports follow one another. Each engine's run ends with "browser tests: N
// passed, M failed"; the exit status is 0 only if every engine passed.
//
// A test that an engine's automation cannot run says so where it is
// registered: test(name, body, { not: { webkit: 'why' } }). A file whose
// every test needs what only one engine's automation has exports
// `engines` (the engines it runs in) and `why`.
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { ENGINES, startEngine } from './engines.mjs';
import { consoleScreen, screenDiff, serve } from './harness.mjs';

const args = process.argv.slice(2);
let engines = ENGINES;
const at = args.indexOf('--engine');
if (at >= 0) {
  engines = args.splice(at, 2).slice(1);
  if (!ENGINES.includes(engines[0])) {
    console.error(`--engine takes one of ${ENGINES.join(', ')}`);
    process.exit(2);
  }
}
const [siteDir, snapshotTool] = args.slice(0, 2).map((p) => path.resolve(p));
const only = args.slice(2);
if (!siteDir || !snapshotTool) {
  console.error('usage: browser_test.mjs SITE_DIR SCREEN_SNAPSHOT [--engine chromium|firefox|webkit] [NAME...]');
  process.exit(2);
}

function check(cond, message) { if (!cond) throw new Error(message); }

// The console program's screen for the same keys (tests/screen_snapshot).
const screens = new Map();
function expected(keys) {
  if (!screens.has(keys)) screens.set(keys, consoleScreen(snapshotTool, keys));
  return screens.get(keys);
}
function sameScreen(keys, got) {
  const diff = screenDiff(expected(keys), got);
  check(diff.length === 0, 'the page differs from the console:\n' + diff.join('\n'));
}

async function pageState(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    // null while running: WebDriver has no undefined.
    exitStatus: document.body.dataset.exitStatus ?? null,
    restartShown: !document.getElementById('ended-bar').hidden,
    focusOnScreen: document.activeElement === document.getElementById('screen'),
  }));
}

const here = path.dirname(fileURLToPath(import.meta.url));
const suites = readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort()
  .filter((f) => !only.length || only.includes(f.replace(/\.test\.mjs$/, '')));

async function runEngine(name) {
  let passed = 0;
  let failed = 0;
  async function test(title, body, { not = {} } = {}) {
    if (not[name]) {
      console.log(`skip - ${title} (${name}: ${not[name]})`);
      return;
    }
    const start = Date.now();
    try {
      await body();
      passed += 1;
      console.log(`ok - ${title} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed += 1;
      console.log(`not ok - ${title}\n  ${String(e && e.stack || e).split('\n').join('\n  ')}`);
    }
  }

  const t0 = Date.now();
  console.log(`== ${name}`);
  const server = await serve(siteDir);
  const engine = await startEngine(name);
  const page0 = `${server.origin}/index.html`;
  let openedHere = false;
  // A page at the site's address (?pause=0 unless said), in the engine's
  // default storage unless options ask for storage of its own.
  async function open(query = '?pause=0', options = {}) {
    const page = await engine.newPage(options);
    openedHere = true;
    await page.goto(page0 + query);
    return page;
  }
  const tools = {
    engine: name, test, check, open, newPage: engine.newPage, server, siteDir, expected, sameScreen, pageState,
    // Playwright's own, in Chromium only, for what only its automation does.
    browser: engine.browser, context: engine.context,
  };
  for (const file of suites) {
    const suite = await import(pathToFileURL(path.join(here, file)).href);
    if (suite.engines && !suite.engines.includes(name)) {
      console.log(`skip - ${file} (${name}: ${suite.why})`);
      continue;
    }
    await suite.default(tools);
  }

  await test('no page reported an error', async () => {
    check(engine.errors.length === 0, 'errors:\n' + engine.errors.join('\n'));
  });

  await test('the page asked for its own files and nothing else', async () => {
    const files = new Set(readdirSync(siteDir));
    const siteUrl = pathToFileURL(siteDir).href + '/';
    const strays = engine.seen.filter((u) => {
      if (u.startsWith(server.origin + '/')) return !files.has(new URL(u).pathname.slice(1));
      if (u.startsWith(siteUrl)) return !files.has(new URL(u).pathname.split('/').pop());
      return !u.startsWith('data:') && !u.startsWith('blob:') && u !== 'about:blank';
    });
    check(strays.length === 0, 'unexpected requests:\n' + strays.join('\n'));
    const served = server.requests.filter((p) => !files.has(p.slice(1)));
    check(served.length === 0, 'the server was asked for ' + served.join(', '));
    // Only where a page was opened from this server: a suite with a server
    // of its own (offline) asks nothing of it.
    if (openedHere) check(server.requests.includes('/prostate-consult.js'), 'the module was never loaded');
  });

  await engine.close();
  await server.close();
  console.log(`${name}: ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  console.log(`browser tests: ${passed} passed, ${failed} failed`);
  return failed === 0 && passed > 0;
}

if (at < 0) {
  // Each engine by itself, all at once; each report whole, in order.
  const runs = ENGINES.map((name) => new Promise((resolve) => {
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), '--engine', name, ...process.argv.slice(2)],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { out += d; });
    child.on('close', (code) => resolve({ out, code }));
  }));
  let ok = true;
  for (const run of runs) {
    const { out, code } = await run;
    process.stdout.write(out);
    if (code !== 0) ok = false;
  }
  process.exit(ok ? 0 : 1);
}

let ok = true;
for (const name of engines) {
  try {
    if (!await runEngine(name)) ok = false;
  } catch (e) {
    ok = false;
    console.log(`not ok - ${name} could not run\n  ${String(e && e.stack || e).split('\n').join('\n  ')}`);
    console.log('browser tests: 0 passed, 1 failed');
  }
}
process.exit(ok ? 0 : 1);

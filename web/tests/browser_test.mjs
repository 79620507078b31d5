// The browser edition in Debian's chromium. Runs every *.test.mjs beside this
// file in name order; each exports a function that takes the shared tools
// below and registers its tests with test(). Last, checks that the pages
// reported no error and asked for nothing but the site's own files.
//
// Usage: node web/tests/browser_test.mjs SITE_DIR SCREEN_SNAPSHOT [NAME...]
// (with names, only the files web/tests/NAME.test.mjs).
// Prints one line per test and ends with "browser tests: N passed, M failed".
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { consoleScreen, launch, screenDiff, serve } from './harness.mjs';

const [siteDir, snapshotTool] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const only = process.argv.slice(4);
if (!siteDir || !snapshotTool) {
  console.error('usage: browser_test.mjs SITE_DIR SCREEN_SNAPSHOT');
  process.exit(2);
}

let passed = 0;
let failed = 0;
async function test(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${String(e && e.stack || e).split('\n').join('\n  ')}`);
  }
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
    exitStatus: document.body.dataset.exitStatus,
    restartShown: !document.getElementById('ended-bar').hidden,
    focusOnScreen: document.activeElement === document.getElementById('screen'),
  }));
}

const server = await serve(siteDir);
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
// Everything any page asks for, whatever the scheme.
const seen = [];
context.on('request', (r) => seen.push(r.url()));
// Every error any page reports.
const errors = [];
context.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
context.on('weberror', (e) => errors.push(String(e.error())));
const page0 = `${server.origin}/index.html`;

async function open(query = '?pause=0') {
  const page = await context.newPage();
  await page.goto(page0 + query);
  return page;
}

const tools = { test, check, open, browser, context, server, siteDir, expected, sameScreen, pageState };
const here = path.dirname(fileURLToPath(import.meta.url));
for (const file of readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort()) {
  if (only.length && !only.includes(file.replace(/\.test\.mjs$/, ''))) continue;
  const suite = await import(pathToFileURL(path.join(here, file)).href);
  await suite.default(tools);
}

await test('no page reported an error', async () => {
  check(errors.length === 0, 'errors:\n' + errors.join('\n'));
});

await test('the page asked for its own files and nothing else', async () => {
  const files = new Set(readdirSync(siteDir));
  const siteUrl = pathToFileURL(siteDir).href + '/';
  const strays = seen.filter((u) => {
    if (u.startsWith(server.origin + '/')) return !files.has(new URL(u).pathname.slice(1));
    if (u.startsWith(siteUrl)) return !files.has(new URL(u).pathname.split('/').pop());
    return !u.startsWith('data:');
  });
  check(strays.length === 0, 'unexpected requests:\n' + strays.join('\n'));
  const served = server.requests.filter((p) => !files.has(p.slice(1)));
  check(served.length === 0, 'the server was asked for ' + served.join(', '));
  check(server.requests.includes('/prostate-consult.js'), 'the module was never loaded');
});

await browser.close();
await server.close();
console.log(`browser tests: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);

// The browser edition in Debian's chromium, against the console program:
// for each key script the page's 25 rows, colours, underline, blink, cursor
// and bells equal what the console program draws for the same keys on an
// emulated 80x25 terminal (tests/screen_snapshot). Also the endings and the
// restart button, a run by on-screen buttons alone, the typing pace, the
// layout, file://, and that the page asks for nothing but its own files.
//
// Usage: node web/tests/browser_test.mjs SITE_DIR SCREEN_SNAPSHOT
// Prints one line per test and ends with "browser tests: N passed, M failed".
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  COUNT_BELLS, consoleScreen, launch, pressButtons, readScreen, screenDiff, serve, settle, typeKeys,
} from './harness.mjs';

const [siteDir, snapshotTool] = process.argv.slice(2).map((p) => path.resolve(p));
if (!siteDir || !snapshotTool) {
  console.error('usage: browser_test.mjs SITE_DIR SCREEN_SNAPSHOT');
  process.exit(2);
}

// 1 to every question but 3, 6, 9, 12, 15 and 18, as in the README.
const ANSWERS = Array.from({ length: 20 }, (_, i) => ([3, 6, 9, 12, 15, 18].includes(i + 1) ? '0' : '1'));
const VERDICT = '2a' + ANSWERS.join('\r');
const ALL_NO = '2a' + Array(20).fill('0').join('\r');

// name, keys, how the run stands afterwards.
const SCRIPTS = [
  ['main menu', '', 'waiting'],
  ['wrong keys at the main menu', 'x9', 'waiting'],
  ['preface', '1', 'waiting'],
  ['diagnosis menu', '2', 'waiting'],
  ['question 2 after a wrong answer', '2a7' + '1\r', 'waiting'],
  ['full consultation, every answer 0', ALL_NO, 'waiting'],
  ['verdict', VERDICT, 'waiting'],
  ['knowledge screen', '3', 'waiting'],
  ['knowledge screen from the verdict', VERDICT + 't', 'waiting'],
  ['back to the main menu from the verdict', VERDICT + 'w', 'waiting'],
  ['farewell', '4', 'ended'],
  ['give-up at the next-question prompt', '2a0\r1y', 'ended'],
  ['Ctrl-C at a question', '2a0\r1\r\x03', 'ended'],
  ['Ctrl-C at the main menu', '\x03', 'ended'],
];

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
    focusInTerminal: window.term.element.contains(document.activeElement),
  }));
}

const server = await serve(siteDir);
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
await context.addInitScript(COUNT_BELLS);
// Everything any page asks for, whatever the scheme.
const seen = [];
context.on('request', (r) => seen.push(r.url()));
const page0 = `${server.origin}/index.html`;

async function open(query = '?pause=0') {
  const page = await context.newPage();
  await page.goto(page0 + query);
  return page;
}

for (const [name, keys, ending] of SCRIPTS) {
  await test(`${name}: the same screen as the console`, async () => {
    const page = await open();
    await settle(page);
    await typeKeys(page, keys);
    const state = await settle(page);
    check(state === ending, `state ${state}, expected ${ending}`);
    sameScreen(keys, await readScreen(page));
    const s = await pageState(page);
    if (ending === 'ended') {
      check(s.exitStatus === '0', `exit status ${s.exitStatus}`);
      check(s.restartShown, 'no restart button after the end');
      // Keys after the end change nothing.
      await typeKeys(page, '1');
      sameScreen(keys, await readScreen(page));
      // The restart button starts a fresh run from the main menu.
      await page.evaluate(() => { window.pcBells = 0; });
      await page.click('#restart');
      check(await settle(page) === 'waiting', 'no fresh run after restart');
      sameScreen('', await readScreen(page));
      const after = await pageState(page);
      check(after.exitStatus === undefined && !after.restartShown, 'the ending still shows after restart');
      check(after.focusInTerminal, 'the terminal lost the focus after restart');
    } else {
      check(s.exitStatus === undefined && !s.restartShown, 'ended state shown while running');
    }
    await page.close();
  });
}

await test('a whole run by on-screen buttons alone', async () => {
  const page = await open();
  await settle(page);
  await pressButtons(page, VERDICT);
  await settle(page);
  sameScreen(VERDICT, await readScreen(page));
  check((await pageState(page)).focusInTerminal, 'a button took the focus from the terminal');
  await pressButtons(page, 'tz4');
  check(await settle(page) === 'ended', 'the farewell did not end the run');
  sameScreen(VERDICT + 'tz4', await readScreen(page));
  await page.close();
});

await test('every key pad button carries the byte it sends', async () => {
  const page = await open();
  const keys = await page.$$eval('#keypad button', (bs) => bs.map((b) => [b.dataset.key, b.textContent.trim()]));
  const bytes = keys.map(([k]) => Number(k)).sort((a, b) => a - b);
  const want = [...'12340abtwz'].map((c) => c.charCodeAt(0)).concat(13).sort((a, b) => a - b);
  check(bytes.join() === want.join(), `key pad bytes ${bytes}`);
  for (const [k, label] of keys) if (k !== '13') check(label === String.fromCharCode(Number(k)), `button ${k} reads ${label}`);
  await page.close();
});

await test('the preface at the typing pace shows the same bytes', async () => {
  const page = await open('');
  await settle(page);
  const t0 = Date.now();
  await typeKeys(page, '1');
  await settle(page, 120000);
  const elapsed = Date.now() - t0;
  sameScreen('1', await readScreen(page));
  // The typewriter pauses took real time (a generous floor, not a benchmark).
  check(elapsed > 500, `the preface took only ${elapsed} ms`);
  await page.close();
});

await test('80x25 at any width: the font follows the window', async () => {
  const page = await open();
  await settle(page);
  for (const [width, height] of [[1280, 900], [740, 360], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(100);
    const m = await page.evaluate(() => {
      const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
      const rows = window.term.element.querySelector('.xterm-rows');
      return {
        cols: window.term.cols, rows: window.term.rows, width: screen.width, height: screen.height,
        page: document.documentElement.scrollWidth, trim: getComputedStyle(rows).textSpacingTrim,
        font: window.term.options.fontFamily,
      };
    });
    check(m.cols === 80 && m.rows === 25, `grid ${m.cols}x${m.rows} at ${width}x${height}`);
    // As large as fits: the whole width, or the whole height of a wide window.
    check(m.width <= width && m.height <= height, `terminal ${m.width}x${m.height} in a ${width}x${height} window`);
    check(m.width > width * 0.9 || m.height > height * 0.9, `terminal only ${m.width}x${m.height} in a ${width}x${height} window`);
    check(m.page <= width, `the page scrolls sideways at ${width} px`);
    check(m.trim === 'space-all', `text-spacing-trim is ${m.trim}`);
    check(m.font.startsWith('"Noto Sans Mono CJK JP"'), `font ${m.font}`);
  }
  await page.close();
});

// Where each run of text sits against where its columns are: a font or a
// browser that narrows some characters (Chromium trims "？，" unless told not
// to) pulls the rest of the row off the grid.
await test('every character sits on its cells (menu, verdict)', async () => {
  const page = await open();
  for (const keys of ['', VERDICT]) {
    await settle(page);
    await typeKeys(page, keys);
    await settle(page);
    const bad = await page.evaluate(() => {
      const columns = (text) => [...text].reduce((n, ch) => {
        const c = ch.codePointAt(0);
        // xterm.js draws spaces as no-break spaces.
        return n + (c < 0x80 || c === 0xA0 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2);
      }, 0);
      const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
      const cell = screen.width / window.term.cols;
      const out = [];
      document.querySelectorAll('.xterm-rows > div').forEach((row, y) => {
        let col = 0;
        for (const span of row.children) {
          const r = span.getBoundingClientRect();
          const n = columns(span.textContent);
          if (Math.abs(r.x - (screen.x + col * cell)) > 1 || Math.abs(r.width - n * cell) > 1) {
            out.push(`row ${y + 1} column ${col + 1} "${span.textContent}": x ${r.x.toFixed(1)} width ${r.width.toFixed(1)}, ` +
              `cells at ${(screen.x + col * cell).toFixed(1)} width ${(n * cell).toFixed(1)}`);
          }
          col += n;
        }
      });
      return out;
    });
    check(bad.length === 0, 'off the grid:\n' + bad.join('\n'));
  }
  await page.close();
});

// xterm.js does not draw blinking; the page covers exactly the blinking
// cells every other half second.
await test('blinking cells blink (verdict)', async () => {
  const page = await open();
  await settle(page);
  await typeKeys(page, VERDICT);
  await settle(page);
  await page.waitForTimeout(100);
  const covered = await page.evaluate(() => {
    const screen = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
    const w = screen.width / window.term.cols;
    const h = screen.height / window.term.rows;
    const cells = [];
    for (const el of document.querySelectorAll('.blink-cover')) {
      const r = el.getBoundingClientRect();
      const row = Math.round((r.y - screen.y) / h) + 1;
      const first = Math.round((r.x - screen.x) / w) + 1;
      for (let c = 0; c < Math.round(r.width / w); c++) cells.push(`${row},${first + c}`);
    }
    return cells.sort();
  });
  const blinking = [];
  expected(VERDICT).looks.forEach((runs, i) => {
    let col = 1;
    for (const run of runs.split(' ')) {
      const [n, look] = run.split('*');
      for (let c = 0; c < Number(n); c++, col++) if (look.endsWith('/1')) blinking.push(`${i + 1},${col}`);
    }
  });
  blinking.sort();
  check(blinking.length > 0, 'nothing blinks on the verdict');
  check(covered.join(' ') === blinking.join(' '),
    `covered cells differ from blinking cells:\n  covered: ${covered.join(' ')}\n  blinking: ${blinking.join(' ')}`);
  const phases = new Set();
  for (let i = 0; i < 4; i++) {
    phases.add(await page.evaluate(() => document.body.classList.contains('blink-off')));
    await page.waitForTimeout(300);
  }
  check(phases.size === 2, 'the covers never change');
  await page.close();
});

await test('the page says nothing leaves the device and gives no diagnosis', async () => {
  const page = await open();
  const text = await page.textContent('body');
  check(text.includes('Nothing you type leaves this device.'), 'no line on privacy');
  check(text.includes('This program gives no medical diagnosis.'), 'no notice on diagnosis');
  check(text.includes('医師の診断に代わるものではありません'), 'no Japanese notice on diagnosis');
  await page.close();
});

await test('opened from a folder (file://) it runs the same', async () => {
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(siteDir, 'index.html')).href + '?pause=0');
  await settle(page);
  sameScreen('', await readScreen(page));
  await typeKeys(page, '3');
  await settle(page);
  sameScreen('3', await readScreen(page));
  await page.close();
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

// What the browser tests share: a local static server that logs every
// request, the screen as the page draws it (window.pcScreen()), and the
// console program's screen for the same keys. The engines are driven
// through engines.mjs; launch() is Debian's chromium for the scripts that
// take the README's pictures.
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS } from './engines.mjs';

export { CHROMIUM, CHROMIUM_ARGS };
import { BACKGROUND, FOREGROUND, PALETTE, dim } from '../page/palette.js';

// 1 to every question but 3, 6, 9, 12, 15 and 18, as in the README.
const ANSWERS = Array.from({ length: 20 }, (_, i) => ([3, 6, 9, 12, 15, 18].includes(i + 1) ? '0' : '1'));
// Key scripts from the main menu: to the README's verdict, and every answer 0.
export const VERDICT = '2a' + ANSWERS.join('\r');
export const ALL_NO = '2a' + Array(20).fill('0').join('\r');

export function launch() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  // A module compiles while it streams only when served as what it is.
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
// Formats already compressed, which a host sends as they are.
const PACKED = new Set(['.png', '.woff2']);

// Serves dir on 127.0.0.1 at base (a path ending in '/', or a list of
// them: copies of one site under several paths); requests lists every path
// asked for. headers: more headers for every file. gzip: each file
// compressed on the wire where the browser takes it, as a host serves a site.
// hold(name): a promise to wait for before answering for the file name
// (a slow network), or nothing. part(name): { before, wait }: the file's
// text up to the string before is sent at once, the rest once wait is done
// (a page that comes in parts), or nothing.
export async function serve(dir, bases = '/', { headers: more = {}, gzip = false, hold = () => null, part = () => null } = {}) {
  const requests = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    requests.push(url.pathname);
    const base = [].concat(bases).find((b) => url.pathname.startsWith(b));
    if (!base) { res.writeHead(404).end(); return; }
    const name = url.pathname === base ? 'index.html' : decodeURIComponent(url.pathname.slice(base.length));
    const file = path.join(dir, name);
    if (!file.startsWith(path.resolve(dir) + path.sep)) { res.writeHead(403).end(); return; }
    await hold(name);
    try {
      let body = await readFile(file);
      /** @type {Record<string, string>} */
      const headers = { ...more, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' };
      if (gzip && !PACKED.has(path.extname(file)) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        body = gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      const split = part(name);
      const at = split ? body.indexOf(split.before) : -1;
      if (split && at < 0) throw new Error(`${name} has no ${split.before}`);
      res.writeHead(200, headers);
      if (split) {
        res.write(body.subarray(0, at));
        await split.wait;
        body = body.subarray(at);
      }
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Types keys on the physical keyboard, one at a time: Return as Enter,
// byte 3 as Ctrl-C, anything else as that character.
export async function typeKeys(page, keys) {
  for (const ch of keys) {
    if (ch === '\r') await page.keyboard.press('Enter');
    else if (ch === '\x03') await page.keyboard.press('Control+KeyC');
    else await page.keyboard.type(ch);
  }
}

// Pastes text as the browser hands a paste to the page. The event carries
// its data by a property of its own: Firefox drops the clipboardData given
// to a ClipboardEvent made by a script.
export function paste(page, text) {
  return page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    const e = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(e, 'clipboardData', { value: data });
    document.dispatchEvent(e);
  }, text);
}

// Presses on-screen buttons, one per key.
export async function pressButtons(page, keys) {
  for (const ch of keys) await page.click(`#keypad button[data-key="${ch.charCodeAt(0)}"]`);
}

// Shows the page's own words in lang ('ja' or 'en') for this visit, as the
// #language switch does, and leaves the choice kept on the device as it was
// (pages may share their storage).
export async function inLanguage(page, lang) {
  const kept = await page.evaluate(() => localStorage.getItem('pc-language'));
  if (await page.evaluate(() => document.documentElement.lang) !== lang) await page.click('#language');
  await page.waitForFunction((l) => document.documentElement.lang === l, lang, { timeout: 5000 });
  await page.evaluate((k) => (k === null ? localStorage.removeItem('pc-language') : localStorage.setItem('pc-language', k)), kept);
}

// Stores in the page's storage, as the page keeps one, a result of 11, 9,
// 100.0 and 100.0 kept at 10:15 local time four weeks ago (for pictures of
// results kept on an earlier visit).
export function keepAnEarlierResult(page) {
  return page.evaluate(() => {
    const d = new Date(Date.now() - 28 * 24 * 3600 * 1000);
    d.setHours(10, 15, 0, 0);
    const two = (n) => String(n).padStart(2, '0');
    const offset = -d.getTimezoneOffset();
    const date = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T10:15:00` +
      `${offset < 0 ? '-' : '+'}${two(Math.floor(Math.abs(offset) / 60))}:${two(Math.abs(offset) % 60)}`;
    localStorage.setItem(`prostate-consult.result.${d.getTime()}.0`, JSON.stringify(
      { date, hypertrophy: '11', cancer: '9', hypertrophy_index: '100.0', cancer_index: '100.0' }));
  });
}

// Until the program waits for a key or has ended, and the key pad's keys
// take presses (a moment after they show).
export async function settle(page, timeout = 30000) {
  await page.waitForFunction(() => ['waiting', 'ended'].includes(document.body.dataset.state)
    && !document.querySelector('#keypad button:not([hidden]):disabled'), null, { timeout, polling: 10 });
  return page.evaluate(() => document.body.dataset.state);
}

// The screen as the page draws it (window.pcScreen()), in the form
// screen_snapshot prints, with the bells the page has drawn in this run.
export async function readScreen(page) {
  const { screen, bells } = await page.evaluate(() => ({ screen: window.pcScreen(), bells: window.pcBells().rung }));
  return { bells, ...snapshotForm(screen) };
}

// A pcScreen() snapshot as rows of text and runs of looks
// (count*fg/bg/underline/blink; a right half looks like its left half).
export function snapshotForm(screen) {
  const rows = [];
  const looks = [];
  for (const cells of screen.rows) {
    rows.push(cells.map((c) => c.ch).join(''));
    const codes = cells.map((c, x) => {
      const l = c.width === 0 && x > 0 ? cells[x - 1] : c;
      return `${l.fg}/${l.bg}/${l.underline ? 1 : 0}/${l.blink ? 1 : 0}`;
    });
    const runs = [];
    for (let x = 0; x < codes.length;) {
      let n = 1;
      while (x + n < codes.length && codes[x + n] === codes[x]) n++;
      runs.push(`${n}*${codes[x]}`);
      x += n;
    }
    looks.push(runs.join(' '));
  }
  return { cursor: screen.cursor, rows, looks };
}

// What the console program shows on an emulated 80x25 terminal after keys.
export function consoleScreen(tool, keys) {
  const r = spawnSync(tool, [], { input: Buffer.from(keys, 'latin1'), encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${tool} failed: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

// The differences between two screens, as readable lines.
export function screenDiff(want, got) {
  const out = [];
  for (let i = 0; i < want.rows.length; i++) {
    if (want.rows[i] !== got.rows[i]) out.push(`row ${i + 1} text\n  console: |${want.rows[i]}|\n  page:    |${got.rows[i]}|`);
    if (want.looks[i] !== got.looks[i]) out.push(`row ${i + 1} looks\n  console: ${want.looks[i]}\n  page:    ${got.looks[i]}`);
  }
  if (want.cursor.join() !== got.cursor.join()) out.push(`cursor: console ${want.cursor}, page ${got.cursor}`);
  if (want.bells !== got.bells) out.push(`bells: console ${want.bells}, page ${got.bells}`);
  return out;
}

// How the grid (#screen) differs from the screen it draws (pcScreen()), as
// readable lines: each row's text, each character's colours in the blink's
// present phase, its underline, and the cursor while the program waits.
export function gridDiff(page) {
  // The dimmer look of every pair of colours, as the page draws it.
  const dims = {};
  for (let fg = -1; fg < PALETTE.length; fg++) for (let bg = -1; bg < PALETTE.length; bg++) dims[`${fg}/${bg}`] = dim(fg, bg);
  return page.evaluate(({ PALETTE, FOREGROUND, BACKGROUND, dims }) => {
    const out = [];
    const s = window.pcScreen();
    const css = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    const body = document.body.classList;
    const dim = body.contains('blink-off') && !body.contains('blink-still');
    const rows = [...document.getElementById('screen').children];
    if (rows.length !== 25) out.push(`${rows.length} rows in #screen`);
    let cursorAt = null;
    rows.forEach((row, y) => {
      const cells = s.rows[y];
      const want = cells.map((c) => c.ch).join('');
      if (row.textContent !== want) out.push(`row ${y + 1} text\n  model: |${want}|\n  drawn: |${row.textContent}|`);
      let x = 0;
      for (const span of row.children) {
        const st = getComputedStyle(span);
        if (span.classList.contains('cursor')) cursorAt = [y + 1, x + 1, st.boxShadow];
        for (const ch of span.textContent) {
          const c = cells[x];
          if (!c) break;
          // The palette's own colours, the dimmer phase's from the page.
          const full = { ink: c.fg < 0 ? FOREGROUND : PALETTE[c.fg], paper: c.bg < 0 ? BACKGROUND : PALETTE[c.bg] };
          const look = c.blink && dim ? dims[`${c.fg}/${c.bg}`] : full;
          const paper = st.backgroundColor === 'rgba(0, 0, 0, 0)' ? css(BACKGROUND) : st.backgroundColor;
          const underline = st.textDecorationLine.includes('underline');
          if (st.color !== css(look.ink) || paper !== css(look.paper) || underline !== c.underline) {
            out.push(`row ${y + 1} column ${x + 1} "${ch}": drawn ${st.color} on ${paper}${underline ? ' underlined' : ''}, ` +
              `model ${JSON.stringify(c)}${dim ? ' (dim phase)' : ''}`);
          }
          x += c.width || 1;
          while (cells[x] && cells[x].width === 0) x++;
        }
      }
    });
    if (document.body.dataset.state === 'waiting') {
      if (!cursorAt) out.push('no cursor drawn while waiting');
      else if (cursorAt[0] !== s.cursor[0] || cursorAt[1] !== s.cursor[1] || cursorAt[2] === 'none') {
        out.push(`cursor drawn at ${cursorAt.slice(0, 2)} (${cursorAt[2]}), model ${s.cursor}`);
      }
    }
    return out;
  }, { PALETTE, FOREGROUND, BACKGROUND, dims });
}

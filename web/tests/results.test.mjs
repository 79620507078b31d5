// Keeping results on the device: the button only at a verdict and nothing
// kept without it, a result kept once as the verdict shows it with its local
// date, there after a reload, the chart from two on, the export equal to the
// table, print, other tabs (on load, live, two keeping at once), deleting one
// and all, entries that cannot be read, and storage that is refused or full.
// Each test has a browser context of its own, and so storage of its own.
// Not yet on the engine seam: its tests use playwright's own API.
export const engines = ['chromium'];
export const why = 'written against playwright alone';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { ALL_NO, VERDICT, readScreen, settle, typeKeys } from './harness.mjs';

const PREFIX = 'prostate-consult.result.';
const HEADER = 'date,hypertrophy,cancer,hypertrophy_index,cancer_index';

// The kept entries as stored, by key.
const stored = (page) => page.evaluate((prefix) => Object.fromEntries(
  Object.entries(localStorage).filter(([k]) => k.startsWith(prefix))), PREFIX);
// The table's rows: the date and the four figures.
const table = (page) => page.$$eval('#results tbody tr', (trs) => trs.map((tr) => [
  tr.querySelector('th time').dateTime, ...[...tr.querySelectorAll('td:not(.delete)')].map((td) => td.textContent)]));
const shows = (page, selector) => page.isVisible(selector);

async function toVerdict(page, keys = VERDICT) {
  await typeKeys(page, keys);
  await settle(page);
}

export default async function ({ test, check, browser, server, siteDir, expected, sameScreen }) {
  // A page in a context of its own, at the main menu.
  async function fresh(options = {}, init = null) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
    if (init) await context.addInitScript(init);
    const errors = [];
    context.on('weberror', (e) => errors.push(String(e.error())));
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?pause=0`);
    await settle(page);
    return { context, page, errors };
  }
  const seed = (page, entries) => page.evaluate((e) => { for (const [k, v] of e) localStorage.setItem(k, v); }, entries);
  const record = (date, h, c, hi, ci) => JSON.stringify({ date, hypertrophy: h, cancer: c, hypertrophy_index: hi, cancer_index: ci });

  await test('results: the keep button shows only while a verdict is on show, and nothing is kept without it', async () => {
    const { context, page } = await fresh();
    try {
      check(!await shows(page, '#keep-result'), 'the button shows at the main menu');
      check(await shows(page, '#results .results-none'), 'the section does not say that nothing is kept');
      await toVerdict(page);
      check(await shows(page, '#keep-result'), 'no button at the verdict');
      check((await page.innerText('#keep-result')).includes('Keep this result on this device'), 'the button does not offer to keep');
      // A wrong key leaves the verdict on show, and the offer with it.
      await toVerdict(page, 'x');
      check(await shows(page, '#keep-result'), 'a wrong key took the button away');
      for (const [leave, back] of [['t', 'z'], ['w', '']]) {
        await toVerdict(page, leave);
        check(!await shows(page, '#keep-result'), `the button stays after ${leave}`);
        await toVerdict(page, back + ALL_NO);
        check(await shows(page, '#keep-result'), 'no button at the next verdict');
      }
      // Ctrl-C at the verdict ends the run, and the offer.
      await toVerdict(page, '\x03');
      check(!await shows(page, '#keep-result'), 'the button stays after the run ended');
      check(Object.keys(await stored(page)).length === 0, 'kept without the button');
      // With nothing kept, nothing of it is printed.
      await page.emulateMedia({ media: 'print' });
      check(await page.$eval('#results', (e) => getComputedStyle(e).display) === 'none', 'an empty section printed');
    } finally {
      await context.close();
    }
  });

  // At a verdict the button is in the window beside the verdict's keys, in
  // either view, and covers none of them.
  await test('results: the keep button is in sight at a verdict and covers no key', async () => {
    const windows = [
      { viewport: { width: 1280, height: 800 } },
      { viewport: { width: 1024, height: 600 } },
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true },
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, grid: true },
      { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
      { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
    ];
    for (const { grid, ...options } of windows) {
      const { context, page } = await fresh(options);
      const where = `${options.viewport.width}x${options.viewport.height}${grid ? ' (grid)' : ''}`;
      try {
        if (grid) {
          await page.click('#view-toggle');
          // Return typed next is the program's, not the toggle's.
          await page.evaluate(() => document.activeElement.blur());
        }
        await toVerdict(page);
        const boxes = await page.evaluate(() => {
          const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
          return {
            button: box(document.getElementById('keep-result')),
            keys: [...document.querySelectorAll('#keypad button:not([hidden])')].map(box),
            width: document.documentElement.clientWidth,
            height: document.documentElement.clientHeight,
          };
        });
        const { button: b, keys } = boxes;
        check(keys.length === 2, `${where}: ${keys.length} live keys at the verdict`);
        check(b.left >= 0 && b.top >= 0 && b.right <= boxes.width && b.bottom <= boxes.height,
          `${where}: the button is not in the window: ${JSON.stringify(b)}`);
        check(b.bottom - b.top >= 44 && b.right - b.left >= 44, `${where}: the button is too small: ${JSON.stringify(b)}`);
        for (const k of keys) {
          const apart = b.right <= k.left || k.right <= b.left || b.bottom <= k.top || k.bottom <= b.top;
          check(apart, `${where}: the button covers a key: ${JSON.stringify({ button: b, key: k })}`);
        }
      } finally {
        await context.close();
      }
    }
  });

  await test('results: kept once as shown with the local date, there after a reload; two draw a chart; export and print', async () => {
    const { context, page } = await fresh({ timezoneId: 'Asia/Tokyo' });
    const dir = mkdtempSync(path.join(tmpdir(), 'pc-results-'));
    try {
      await toVerdict(page);
      await page.click('#keep-result');
      // Pressed again (aria-disabled, so around playwright's own check).
      await page.$eval('#keep-result', (b) => b.click());
      const label = await page.innerText('#keep-result');
      check(label.includes('This result is kept on this device') && !label.includes('Keep this'), `the button says "${label.trim()}"`);
      check(await page.getAttribute('#keep-result', 'aria-disabled') === 'true', 'the button can keep again');
      check((await page.textContent('#keep-result-said')).includes('kept'), 'nothing said to a screen reader');
      const entries = Object.values(await stored(page)).map((v) => JSON.parse(v));
      check(entries.length === 1, `${entries.length} entries kept`);
      const [r] = entries;
      check(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+09:00$/.test(r.date) && Math.abs(Date.parse(r.date) - Date.now()) < 60000,
        `kept with the date ${r.date}`);
      check([r.hypertrophy, r.cancer, r.hypertrophy_index, r.cancer_index].join() === '8,6,73.0,67.0', `kept ${JSON.stringify(r)}`);

      await page.reload();
      await settle(page);
      check(JSON.stringify(await table(page)) === JSON.stringify([[r.date, '8', '6', '73.0', '67.0']]), `the table after a reload: ${JSON.stringify(await table(page))}`);
      check(!await shows(page, '#results figure'), 'a chart of one result');

      await toVerdict(page, ALL_NO);
      await page.click('#keep-result');
      const rows = await table(page);
      check(rows.length === 2 && rows[1].slice(1).join() === '0,0,0.0,0.0', `the table: ${JSON.stringify(rows)}`);
      const chart = await page.evaluate(() => {
        const svg = document.querySelector('#results figure svg');
        return {
          hidden: svg.getAttribute('aria-hidden'),
          lines: [...svg.querySelectorAll('polyline')].map((p) => p.getAttribute('points').trim().split(/\s+/).length),
          width: svg.getBoundingClientRect().width,
          room: document.getElementById('results').clientWidth,
        };
      });
      check(await shows(page, '#results figure'), 'no chart of two results');
      check(chart.hidden === 'true' && chart.lines.join() === '2,2' && chart.width <= chart.room,
        `the chart: ${JSON.stringify(chart)}`);

      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#results-export')]);
      check(download.suggestedFilename() === 'prostate-consult-results.csv', `named ${download.suggestedFilename()}`);
      const csv = readFileSync(await download.path(), 'utf8');
      const want = [HEADER, ...rows.map((row) => row.join(','))].join('\n') + '\n';
      check(csv === want, `the export:\n${csv}\nthe table:\n${want}`);

      // On paper after the screen: the table and the chart, no buttons.
      const file = path.join(dir, 'results.pdf');
      await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
      writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
      const text = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).stdout.replace(/\s+/g, '');
      check(text.includes(expected(ALL_NO).rows[0].replace(/\s+/g, '')), 'the printout lacks the screen');
      for (const row of rows) {
        const shown = `${row[0].slice(0, 10)}${row[0].slice(11, 19)}${row.slice(1).join('')}`;
        check(text.includes(shown), `the printout lacks the row ${shown}`);
      }
      check(!text.includes('CSV') && !text.includes('Deleteall'), 'the printout shows the section\'s buttons');
    } finally {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });

  await test('results: from a folder (file://) too', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      const url = pathToFileURL(path.join(siteDir, 'index.html')).href + '?pause=0';
      await page.goto(url);
      await settle(page);
      await toVerdict(page);
      await page.click('#keep-result');
      await page.goto(url);
      await settle(page);
      const rows = await table(page);
      check(rows.length === 1 && rows[0].slice(1).join() === '8,6,73.0,67.0', `the table: ${JSON.stringify(rows)}`);
      await page.evaluate((prefix) => Object.keys(localStorage).filter((k) => k.startsWith(prefix))
        .forEach((k) => localStorage.removeItem(k)), PREFIX);
    } finally {
      await context.close();
    }
  });

  await test('results: other tabs see them on load and as kept; two tabs keeping at once keep both', async () => {
    const { context, page: a } = await fresh();
    try {
      const b = await context.newPage();
      await b.goto(`${server.origin}/index.html?pause=0`);
      await settle(b);
      await toVerdict(a);
      await toVerdict(b, ALL_NO);
      await Promise.all([a.click('#keep-result'), b.click('#keep-result')]);
      check(Object.keys(await stored(a)).length === 2, 'two tabs keeping at once kept one');
      for (const p of [a, b]) {
        await p.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 2, null, { timeout: 5000 })
          .catch(() => {});
        check((await table(p)).length === 2, `a tab shows ${(await table(p)).length} results`);
      }
      const c = await context.newPage();
      await c.goto(`${server.origin}/index.html?pause=0`);
      check(JSON.stringify(await table(c)) === JSON.stringify(await table(a)), 'a new tab shows other results');
    } finally {
      await context.close();
    }
  });

  await test('results: delete one and all, each only once confirmed', async () => {
    const { context, page } = await fresh();
    try {
      const dates = ['2026-01-05T09:00:00+09:00', '2026-02-05T09:30:00+09:00', '2026-03-05T10:00:00+09:00'];
      await seed(page, dates.map((d, i) => [`${PREFIX}${d}.${i}`, record(d, String(i), '1', `${i}0.0`, '10.0')]));
      await page.reload();
      await settle(page);
      check((await table(page)).map((r) => r[0]).join() === dates.join(), 'not listed oldest first');
      const del = page.getByRole('button', { name: '2026-02-05 09:30:00 の結果を消す / Delete the result of 2026-02-05 09:30:00' });
      for (const [answer, left] of [['dismiss', 3], ['accept', 2]]) {
        page.once('dialog', (d) => d[answer]());
        await del.click();
        check((await table(page)).length === left && Object.keys(await stored(page)).length === left,
          `${answer}ed: ${(await table(page)).length} rows left`);
      }
      check(!(await table(page)).some((r) => r[0] === dates[1]), 'deleted another result');
      for (const [answer, left] of [['dismiss', 2], ['accept', 0]]) {
        page.once('dialog', (d) => d[answer]());
        await page.click('#results-clear');
        check((await table(page)).length === left && Object.keys(await stored(page)).length === left,
          `cleared, ${answer}ed: ${(await table(page)).length} rows left`);
      }
      check(await shows(page, '#results .results-none') && !await shows(page, '#results-export'), 'the emptied section');
    } finally {
      await context.close();
    }
  });

  await test('results: entries that cannot be read are left out with a notice, and left stored', async () => {
    const { context, page } = await fresh();
    try {
      const good = record('2026-01-05T09:00:00+09:00', '8', '6', '73.0', '67.0');
      const bad = [
        [`${PREFIX}a`, '{not json'],
        [`${PREFIX}b`, JSON.stringify({ date: '2026-01-06T09:00:00+09:00', hypertrophy: 8, cancer: '6', hypertrophy_index: '73.0', cancer_index: '67.0' })],
        [`${PREFIX}c`, record('yesterday', '8', '6', '73.0', '67.0')],
        [`${PREFIX}d`, '[]'],
      ];
      await seed(page, [[`${PREFIX}good`, good], ...bad, ['another-program', 'its own']]);
      await page.reload();
      await settle(page);
      check((await table(page)).length === 1, `${(await table(page)).length} rows`);
      check(await shows(page, '#results .results-unreadable'), 'no notice');
      const notice = await page.textContent('#results .results-unreadable');
      check(notice.includes('読めない記録が 4 件') && notice.includes('could not be read: 4'), `the notice: ${notice}`);
      await toVerdict(page);
      await page.click('#keep-result');
      const left = await stored(page);
      check(bad.every(([k, v]) => left[k] === v) && Object.keys(left).length === 6, 'an entry that cannot be read was changed');
      check(await page.evaluate(() => localStorage.getItem('another-program')) === 'its own', 'another program\'s entry was touched');
    } finally {
      await context.close();
    }
  });

  const REFUSALS = [
    ['refused', 'Not kept: this browser lets this page store nothing', () => {
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
      });
    }],
    ['full', 'Not kept: the browser\'s storage for this page is full', () => {
      Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    }],
  ];
  for (const [why, says, init] of REFUSALS) {
    await test(`results: storage ${why}: the button says so, and the program runs on`, async () => {
      const { context, page, errors } = await fresh({}, init);
      try {
        check(await shows(page, '#results .results-refused') === (why === 'refused'), 'the section says nothing of storage refused');
        await toVerdict(page);
        await page.click('#keep-result');
        const label = await page.innerText('#keep-result');
        check(label.includes(says), `the button says "${label.trim()}"`);
        await toVerdict(page, 'w');
        sameScreen(VERDICT + 'w', await readScreen(page));
        check(errors.length === 0, `errors: ${errors.join('\n')}`);
      } finally {
        await context.close();
      }
    });
  }
}

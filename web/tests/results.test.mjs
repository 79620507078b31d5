// Keeping results on the device: the button only at a verdict and nothing
// kept without it, a result kept once as the verdict shows it with its local
// date and the time it was shown, there after a reload, the chart from two
// on with each index at its height along time, the export equal to the
// table, print, other tabs (on load, live, two keeping at once, an export),
// deleting one and all, entries that cannot be read, and storage that is
// refused or full.
// Each test has storage of its own.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { ALL_NO, VERDICT, inLanguage, paste, readScreen, settle } from './harness.mjs';

const PREFIX = 'prostate-consult.result.';
const HEADER = 'date,hypertrophy,cancer,hypertrophy_index,cancer_index';

// The kept entries as stored, by key.
const stored = (page) => page.evaluate((prefix) => Object.fromEntries(
  Object.entries(localStorage).filter(([k]) => k.startsWith(prefix))), PREFIX);
// The table's rows: the date and the four figures.
// Until the table has n rows: it is drawn again a moment after each change,
// once the browser has said whether it keeps the storage.
const tableOf = (page, n) => page.waitForFunction((k) => document.querySelectorAll('#results tbody tr').length === k,
  n, { timeout: 5000 }).catch(() => {});
const table = (page) => page.evaluate(() => [...document.querySelectorAll('#results tbody tr')].map((tr) => [
  tr.querySelector('th time').dateTime, ...[...tr.querySelectorAll('td:not(.delete) .figure')].map((td) => td.textContent)]));
const shows = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return Boolean(e && e.checkVisibility({ visibilityProperty: true }));
}, selector);
const text = (page, selector) => page.evaluate((s) => document.querySelector(s).innerText, selector);

// What the export hands the browser to save: its name and its text. The
// link's click is kept from the browser (no engine's automation but
// Chromium's hands a download back).
const CATCH_EXPORT = () => {
  window.pcExported = null;
  const blobs = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (b) => { const u = make(b); blobs.set(u, b); return u; };
  HTMLAnchorElement.prototype.click = function click() {
    const blob = blobs.get(this.href);
    if (blob) blob.text().then((t) => { window.pcExported = { name: this.download, text: t }; });
  };
};

// A clock stopped at the instant given (ms): every new Date() and
// Date.now() gives it, until the test sets window.pcClock to another.
const STOP_CLOCK = (at) => {
  const Real = Date;
  window.pcClock = at;
  window.Date = class extends Real {
    constructor(...args) { if (args.length) super(...args); else super(window.pcClock); }

    static now() { return window.pcClock; }
  };
};

// A kept date as the page in English and its paper show it, at its own
// clock: "2026-11-06T12:03:23+09:00" as "2026-11-06 12:03".
const shownDate = (date) => `${date.slice(0, 10)} ${date.slice(11, 16)}`;

// The offset from UTC that Node's own time zone data gives the zone at an
// instant, as "+09:00".
function offsetOf(zone, at) {
  const name = new Intl.DateTimeFormat('en', { timeZone: zone, timeZoneName: 'longOffset' })
    .formatToParts(at).find((p) => p.type === 'timeZoneName').value;
  return name === 'GMT' ? '+00:00' : name.slice(3);
}

// Pasted, all at once: as the keys typed one by one, and quicker.
async function toVerdict(page, keys = VERDICT) {
  await paste(page, keys);
  await settle(page);
}

export default async function ({ test, check, open, newPage, browser, server, siteDir, expected, sameScreen, engine }) {
  // A page with storage of its own, at the main menu.
  async function fresh(options = {}, init = null) {
    const page = await open('?pause=0', { viewport: { width: 1280, height: 900 }, alone: true, init, ...options });
    await settle(page);
    return { context: page, page };
  }
  const seed = (page, entries) => page.evaluate((e) => { for (const [k, v] of e) localStorage.setItem(k, v); }, entries);
  const record = (date, h, c, hi, ci) => JSON.stringify({ date, hypertrophy: h, cancer: c, hypertrophy_index: hi, cancer_index: ci });

  // What the keep offer shows: the button, its figures and its quiet line.
  const offerShown = (page) => page.evaluate(() => {
    const bar = document.getElementById('result-bar');
    const seen = (s) => Boolean(bar.querySelector(s)?.checkVisibility({ visibilityProperty: true }));
    return {
      button: seen('#keep-result'),
      label: bar.querySelector('#keep-result').innerText,
      figures: bar.querySelector('.keep-figures').textContent.replace(/\s+/g, ' '),
      figuresShown: seen('.keep-figures'),
      left: seen('.keep-left'),
      said: document.getElementById('keep-result-said').textContent,
    };
  });

  await test('results: the keep button comes with a verdict, stays offered once it is left unkept, and keeps nothing unasked', async () => {
    const { context, page } = await fresh({ timezone: 'Asia/Tokyo' });
    try {
      check(!await shows(page, '#keep-result'), 'the button shows at the main menu');
      check(await shows(page, '#results .results-none'), 'the section does not say that nothing is kept');
      await page.evaluate(STOP_CLOCK, Date.parse('2026-11-06T03:03:23Z'));
      await toVerdict(page);
      let o = await offerShown(page);
      check(o.button && o.label.includes('Keep this result on this device') && !o.left, `at the verdict: ${JSON.stringify(o)}`);
      // A wrong key leaves the verdict on show, and the offer with it.
      await toVerdict(page, 'x');
      check(!(await offerShown(page)).left, 'a wrong key said the verdict was left');
      // Left with t, then z from the knowledge screen to the menu: still
      // offered, with its date and figures, and a quiet line said once.
      for (const key of ['t', 'z']) {
        await toVerdict(page, key);
        o = await offerShown(page);
        check(o.button && o.label.includes('Keep this result on this device'), `after ${key} the offer is gone: ${JSON.stringify(o)}`);
        check(o.figuresShown && o.figures.includes('2026-11-06 12:03') && /肥大症疑い 8、癌疑い 6、肥大化指数 73\.0 %、癌化指数 67\.0 %/.test(o.figures) &&
          /hypertrophy 8, cancer 6, hypertrophy index 73\.0 %, cancer index 67\.0 %/.test(o.figures),
          `after ${key} the figures read: ${o.figures}`);
        check(o.left && o.said.includes('まだ残していません'), `after ${key}, nothing says it was not kept: ${JSON.stringify(o)}`);
      }
      check(Object.keys(await stored(page)).length === 0, 'kept without the button');
      // Kept from the menu: the verdict left, with the time it was shown.
      await page.evaluate(() => { window.pcClock += 5 * 60 * 1000; });
      await page.click('#keep-result');
      o = await offerShown(page);
      check(o.label.includes('This result is kept on this device') && !o.left, `after keeping from the menu: ${JSON.stringify(o)}`);
      const kept = Object.values(await stored(page)).map((v) => JSON.parse(v));
      check(kept.length === 1 && kept[0].date === '2026-11-06T12:03:23+09:00' && kept[0].hypertrophy_index === '73.0',
        `kept ${JSON.stringify(kept)}`);
      // The next verdict offers itself; a kept one left takes its offer away.
      await toVerdict(page, '2a' + Array(20).fill('0').join('\r'));
      o = await offerShown(page);
      check(o.button && o.label.includes('Keep this result') && o.figures.includes('肥大症疑い 0'), `at the next verdict: ${JSON.stringify(o)}`);
      await page.click('#keep-result');
      await toVerdict(page, 'w');
      check(!await shows(page, '#keep-result'), 'a kept verdict left still offers keeping');
      // Left unkept by Ctrl-C, the end of the run: still offered.
      await toVerdict(page, ALL_NO);
      await toVerdict(page, '\x03');
      o = await offerShown(page);
      check(o.button && o.left, `after the run ended: ${JSON.stringify(o)}`);
      check(Object.keys(await stored(page)).length === 2, 'kept without the button');
      // In Japanese, the date in its own form.
      await page.click('#language');
      const day = await page.evaluate(() => document.querySelector('#result-bar .keep-figures time').textContent);
      check(day === '2026年11月6日 12:08', `the date reads ${day} in Japanese`);
    } finally {
      await context.close();
    }
  });

  await test('results: with nothing kept, nothing of them is printed', async () => {
    const { context, page } = await fresh();
    try {
      await page.emulateMedia({ media: 'print' });
      check(await page.$eval('#results', (e) => getComputedStyle(e).display) === 'none', 'an empty section printed');
    } finally {
      await context.close();
    }
  }, { not: { firefox: 'print media is emulated by Chromium\'s automation alone', webkit: 'print media is emulated by Chromium\'s automation alone' } });

  // At a verdict the button is in the window with the verdict's keys, in
  // either view; there and once the verdict is left, it lies 24 px or more
  // from every live key and looks unlike them.
  await test('results: the keep button is in sight at a verdict, 24 px from every key and unlike them', async () => {
    // A phone's touch and a zoomed window's scale: Chromium's automation
    // alone emulates them; the same window sizes without them run everywhere.
    const chromiumOnly = 'touch and device scale are emulated by Chromium\'s automation alone';
    const windows = [
      { viewport: { width: 1280, height: 800 } },
      { viewport: { width: 1024, height: 600 } },
      { viewport: { width: 844, height: 390 } },
      { viewport: { width: 390, height: 844 } },
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, only: chromiumOnly },
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, grid: true, only: chromiumOnly },
      { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, only: chromiumOnly },
      { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2, only: chromiumOnly },
    ];
    for (const { grid, only, ...options } of windows) {
      if (only && engine !== 'chromium') continue;
      const { context, page } = only
        ? await (async () => {
          const c = await browser.newContext({ ...options });
          const p = await c.newPage();
          await p.goto(`${server.origin}/index.html?pause=0`);
          await settle(p);
          return { context: c, page: p };
        })()
        : await fresh(options);
      const where = `${options.viewport.width}x${options.viewport.height}${grid ? ' (grid)' : ''}`;
      try {
        if (grid) {
          await page.click('#view-toggle');
          // Return typed next is the program's, not the toggle's.
          await page.evaluate(() => document.activeElement.blur());
        }
        // At the verdict, and left for the knowledge screen and the menu
        // (four keys).
        for (const [keys, at, live] of [[VERDICT, 'the verdict', 2], ['t', 'knowledge', 0], ['z', 'the menu', 4]]) {
          await toVerdict(page, keys);
          await page.evaluate(() => window.scrollTo(0, 0));
          const boxes = await page.evaluate(() => {
            const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
            const look = (e) => { const s = getComputedStyle(e); return `${s.backgroundColor} ${s.borderColor} ${s.borderRadius}`; };
            const keys = [...document.querySelectorAll('#keypad button:not([hidden])')];
            return {
              button: box(document.getElementById('keep-result')),
              keys: keys.map(box),
              looks: keys.map(look),
              look: look(document.getElementById('keep-result')),
              width: document.documentElement.clientWidth,
              height: document.documentElement.clientHeight,
            };
          });
          const { button: b, keys: pad } = boxes;
          check(live === 0 ? pad.length > 0 : pad.length === live, `${where}: ${pad.length} live keys at ${at}`);
          if (at === 'the verdict') {
            check(b.left >= 0 && b.top >= 0 && b.right <= boxes.width && b.bottom <= boxes.height,
              `${where}: the button is not in the window: ${JSON.stringify(b)}`);
          }
          check(b.bottom - b.top >= 44 && b.right - b.left >= 44, `${where}, ${at}: the button is too small: ${JSON.stringify(b)}`);
          for (const k of pad) {
            // The distance between the two boxes, across and down.
            const dx = Math.max(k.left - b.right, b.left - k.right, 0);
            const dy = Math.max(k.top - b.bottom, b.top - k.bottom, 0);
            check(Math.hypot(dx, dy) >= 24 - 0.5, `${where}, ${at}: the button is ${Math.hypot(dx, dy).toFixed(1)} px from a key: ${
              JSON.stringify({ button: b, key: k })}`);
          }
          for (const l of boxes.looks) check(l !== boxes.look, `${where}, ${at}: the button looks like a key: ${l}`);
        }
      } finally {
        await context.close();
      }
    }
  });

  // A phone held upright, large and small: the verdict's two scores and two
  // indexes on the first screen, above the keys, without scrolling (the
  // figures beside the keep offer, the program's screen as it is drawn).
  for (const [width, height] of [[390, 844], [360, 640]]) {
    await test(`results: at ${width}x${height} the verdict's figures show at once, above the keys`, async () => {
      const { context, page } = await fresh({ viewport: { width, height } });
      try {
        await toVerdict(page);
        const seen = await page.evaluate(() => {
          const top = Math.min(...[...document.querySelectorAll('#keypad button:not([hidden])')].map((b) => b.getBoundingClientRect().top));
          return [...document.querySelectorAll('#result-bar .keep-figures [data-field]')]
            .filter((b) => b.checkVisibility({ visibilityProperty: true }))
            .map((b) => { const r = b.getBoundingClientRect(); return { field: b.dataset.field, text: b.textContent, inSight: r.top >= 0 && r.bottom <= top }; });
        });
        const inSight = Object.fromEntries(seen.filter((f) => f.inSight).map((f) => [f.field, f.text]));
        check(JSON.stringify(inSight) === JSON.stringify({ hypertrophy: '8', cancer: '6', hypertrophy_index: '73.0', cancer_index: '67.0' }),
          `in sight above the keys: ${JSON.stringify(seen)}`);
        check(await page.evaluate(() => window.scrollY) === 0, 'the page scrolled');
      } finally {
        await context.close();
      }
    });
  }

  await test('results: a fresh page says what keeping is and offers the import, no warning; once kept, one notice and a link to them', async () => {
    const { context, page } = await fresh({ viewport: { width: 390, height: 844 } });
    try {
      await page.waitForFunction(() => !document.getElementById('results').hidden, null, { timeout: 5000 });
      const parts = () => page.evaluate(() => [...document.querySelectorAll('#results > *, #results-lasting, #results-unexported')]
        .filter((e) => e.checkVisibility({ visibilityProperty: true }) && e.tagName !== 'H2')
        .map((e) => e.id || e.className));
      check((await parts()).join() === 'results-none,results-import', `a fresh section shows ${await parts()}`);
      check(!await shows(page, '#results-link'), 'a link to no results');
      await toVerdict(page);
      await page.click('#keep-result');
      await page.waitForFunction(() => !document.getElementById('results-link').hidden, null, { timeout: 5000 });
      check((await text(page, '#results-link')).includes('Kept results: 1'), `the link reads ${await text(page, '#results-link')}`);
      const kept = await parts();
      check(kept.join() === 'results-list,results-notice,results-lasting,results-unexported,results-import',
        `with one kept, the section shows ${kept}`);
      // Weeks later: at the menu, the link with the count; a tap brings the
      // results into sight.
      await seed(page, [[`${PREFIX}0`, record('2026-01-05T09:00:00+09:00', '1', '1', '9.1', '11.1')]]);
      await page.reload();
      await settle(page);
      await page.waitForFunction(() => /: 2/.test(document.getElementById('results-link').textContent), null, { timeout: 5000 }).catch(() => {});
      check(await shows(page, '#results-link') && (await text(page, '#results-link')).includes('Kept results: 2'),
        `at the menu the link reads ${await text(page, '#results-link')}`);
      const before = await page.evaluate(() => document.getElementById('results').getBoundingClientRect().top);
      check(before > 844, `the results are in sight already, at ${before} px`);
      await page.click('#results-link');
      await page.waitForFunction(() => Math.abs(document.getElementById('results').getBoundingClientRect().top) < 2, null, { timeout: 5000 })
        .catch(() => {});
      const after = await page.evaluate(() => document.getElementById('results').getBoundingClientRect().top);
      check(Math.abs(after) < 2, `after a tap the results start at ${after} px`);
    } finally {
      await context.close();
    }
  });

  // Figures as long as the format allows, in a window of a phone held
  // upright: nothing wider than it, no header over two lines.
  await test('results: the table fits a 390 px window whatever figures it holds', async () => {
    const { context, page } = await fresh({ viewport: { width: 390, height: 844 } });
    try {
      await seed(page, [
        [`${PREFIX}0`, record('2026-01-05T09:00:00+09:00', '11', '9', '27.27272727', '100.0')],
        [`${PREFIX}1`, record('2026-02-05T09:00:00+09:00', '10', '8', '81.8181818', '77.77777777')],
      ]);
      await page.reload();
      await settle(page);
      await tableOf(page, 2);
      const laid = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        table: document.querySelector('#results table').getBoundingClientRect().right,
        headers: [...document.querySelectorAll('#results th, #results td .name')]
          .filter((e) => e.checkVisibility())
          .map((e) => Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight))),
      }));
      check(laid.page <= 390 && laid.table <= 390, `the page is ${laid.page} px wide, the table ends at ${laid.table}`);
      check(laid.headers.length > 0 && laid.headers.every((n) => n <= 2), `names over ${Math.max(...laid.headers)} lines`);
      check(JSON.stringify((await table(page))[0]) === JSON.stringify(['2026-01-05T09:00:00+09:00', '11', '9', '27.27272727', '100.0']),
        `the table: ${JSON.stringify(await table(page))}`);
    } finally {
      await context.close();
    }
  });

  // Two kept results, in the table and the chart.
  async function keepTwo(page) {
    await toVerdict(page);
    await page.click('#keep-result');
    // Pressed again (aria-disabled, so around the tools' own check).
    await page.evaluate(() => document.getElementById('keep-result').click());
    const label = await text(page, '#keep-result');
    check(label.includes('This result is kept on this device') && !label.includes('Keep this'), `the button says "${label.trim()}"`);
    check(await page.evaluate(() => document.getElementById('keep-result').getAttribute('aria-disabled')) === 'true', 'the button can keep again');
    check((await page.evaluate(() => document.getElementById('keep-result-said').textContent)).includes('kept'), 'nothing said to a screen reader');
    const entries = Object.values(await stored(page)).map((v) => JSON.parse(v));
    check(entries.length === 1, `${entries.length} entries kept`);
    const [r] = entries;
    await page.reload();
    await settle(page);
    await tableOf(page, 1);
    check(JSON.stringify(await table(page)) === JSON.stringify([[r.date, '8', '6', '73.0', '67.0']]), `the table after a reload: ${JSON.stringify(await table(page))}`);
    check(!await shows(page, '#results figure'), 'a chart of one result');
    await toVerdict(page, ALL_NO);
    await page.click('#keep-result');
    await tableOf(page, 2);
    const rows = await table(page);
    check(rows.length === 2 && rows[1].slice(1).join() === '0,0,0.0,0.0', `the table: ${JSON.stringify(rows)}`);
    return { r, rows };
  }

  await test('results: kept once as shown with the local date, there after a reload; two draw a chart; the export equals the table', async () => {
    const { context, page } = await fresh({ timezone: 'Asia/Tokyo' });
    try {
      const { r, rows } = await keepTwo(page);
      check(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+09:00$/.test(r.date) && Math.abs(Date.parse(r.date) - Date.now()) < 60000,
        `kept with the date ${r.date}`);
      check([r.hypertrophy, r.cancer, r.hypertrophy_index, r.cancer_index].join() === '8,6,73.0,67.0', `kept ${JSON.stringify(r)}`);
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

      await page.evaluate(CATCH_EXPORT);
      await page.click('#results-export');
      const exported = await page.waitForFunction(() => window.pcExported, null, { timeout: 5000 });
      const { name, text: csv } = await page.evaluate(() => window.pcExported);
      check(exported && name === 'prostate-consult-results.csv', `named ${name}`);
      const want = [HEADER, ...rows.map((row) => row.join(','))].join('\n') + '\n';
      check(csv === want, `the export:\n${csv}\nthe table:\n${want}`);
      // Said in a line, with the file's name.
      const said = await text(page, '#results .results-said');
      check(said.includes('Written to a file: prostate-consult-results.csv'), `after the export the page says "${said}"`);
      // Delete all well apart from Export, and unlike it.
      const apart = await page.evaluate(() => {
        const [a, b] = ['results-export', 'results-clear'].map((id) => document.getElementById(id));
        const [ra, rb] = [a, b].map((e) => e.getBoundingClientRect());
        const dx = Math.max(rb.left - ra.right, ra.left - rb.right, 0);
        const dy = Math.max(rb.top - ra.bottom, ra.top - rb.bottom, 0);
        return { gap: Math.hypot(dx, dy), looks: [a, b].map((e) => getComputedStyle(e).borderColor) };
      });
      check(apart.gap >= 24 - 0.5 && apart.looks[0] !== apart.looks[1], `Delete all and Export: ${JSON.stringify(apart)}`);
    } finally {
      await context.close();
    }
  });

  await test('results: the export is a download of that name; on paper after the screen, the table and the chart, no buttons', async () => {
    const { context, page } = await fresh({ timezone: 'Asia/Tokyo' });
    const dir = mkdtempSync(path.join(tmpdir(), 'pc-results-'));
    try {
      const { rows } = await keepTwo(page);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#results-export')]);
      check(download.suggestedFilename() === 'prostate-consult-results.csv', `named ${download.suggestedFilename()}`);
      const csv = readFileSync(await download.path(), 'utf8');
      const want = [HEADER, ...rows.map((row) => row.join(','))].join('\n') + '\n';
      check(csv === want, `the export:\n${csv}\nthe table:\n${want}`);

      // On paper after the screen: the table and the chart, no buttons.
      const file = path.join(dir, 'results.pdf');
      await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
      writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
      const text = spawnSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' }).stdout.replace(/\s+/g, '');
      check(text.includes(expected(ALL_NO).rows[0].replace(/\s+/g, '')), 'the printout lacks the screen');
      for (const row of rows) {
        const shown = `${shownDate(row[0]).replace(' ', '')}${row.slice(1).join('')}`;
        check(text.includes(shown), `the printout lacks the row ${shown}`);
      }
      check(!text.includes('CSV') && !text.includes('Deleteall'), 'the printout shows the section\'s buttons');
      const pages = (f) => Number(spawnSync('pdfinfo', [f], { encoding: 'utf8' }).stdout.match(/^Pages:\s+(\d+)/m)?.[1]);
      check(pages(file) === 2, `the verdict and the results on ${pages(file)} pages`);

      // Printed at the menu: the results, under the title, the date and the
      // disclaimer, not the menu.
      await paste(page, 'w');
      await settle(page);
      const menu = path.join(dir, 'menu.pdf');
      await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
      // The chart drawn for the paper's width, a date under every point.
      const paper = await page.evaluate(() => {
        const svg = document.querySelector('#results figure svg');
        return {
          width: Number(svg.getAttribute('width')),
          dates: [...svg.querySelectorAll('text[transform]')].filter((t) => /^\d{4}-\d\d-\d\d$/.test(t.textContent)).length,
        };
      });
      check(paper.width >= 700 && paper.dates === rows.length, `the chart on paper: ${JSON.stringify(paper)}`);
      writeFileSync(menu, await page.pdf({ preferCSSPageSize: true }));
      const atMenu = spawnSync('pdftotext', ['-raw', menu, '-'], { encoding: 'utf8' }).stdout.replace(/\s+/g, '');
      const menuRow = expected('').rows.map((r) => r.replace(/\s+/g, '')).find((r) => r.includes('入力して下さい'));
      check(!atMenu.includes(menuRow), 'printed at the menu, the paper shows the menu');
      for (const want of ['Printed', 'Thisprogramgivesnomedicaldiagnosis.', ...rows.map((row) => `${shownDate(row[0]).replace(' ', '')}${row.slice(1).join('')}`)]) {
        check(atMenu.includes(want), `printed at the menu, the paper lacks "${want}"`);
      }
      check(pages(menu) === 1, `printed at the menu on ${pages(menu)} pages`);

      // The two scores' ranges beside their names, in either language, from
      // a laptop's window and from a phone's.
      const ranges = { en: ['Hypertrophy(0–11)', 'Cancer(0–9)'], ja: ['肥大症疑い（0〜11）', '癌疑い（0〜9）'] };
      for (const [lang, viewport] of [['en', null], ['ja', { width: 390, height: 844 }]]) {
        await inLanguage(page, lang);
        if (viewport) await page.setViewportSize(viewport);
        const file = path.join(dir, `ranges-${lang}.pdf`);
        writeFileSync(file, await page.pdf({ preferCSSPageSize: true }));
        const paper = spawnSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' }).stdout.replace(/[\s\u00ad]+/g, '');
        for (const want of ranges[lang]) check(paper.includes(want), `printed in ${lang}, the paper lacks "${want}"`);
      }
    } finally {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }, { not: {
    firefox: 'downloads and print to PDF are handed back by Chromium\'s automation alone',
    webkit: 'downloads and print to PDF are handed back by Chromium\'s automation alone',
  } });

  // The kept date's offset from UTC as the zone has it at that instant,
  // whole hours, half and three quarters, either side of UTC.
  const ZONES = ['UTC', 'Asia/Tokyo', 'Asia/Kolkata', 'Asia/Kathmandu', 'America/St_Johns', 'America/New_York', 'Pacific/Marquesas'];
  await test('results: kept with the local offset from UTC in every kind of time zone', async () => {
    const wrong = [];
    for (const zone of ZONES) {
      const { context, page } = await fresh({ timezone: zone });
      try {
        await toVerdict(page);
        await page.click('#keep-result');
        const [r] = Object.values(await stored(page)).map((v) => JSON.parse(v));
        const want = offsetOf(zone, Date.parse(r.date));
        if (!r.date.endsWith(want)) wrong.push(`${zone}: ${r.date}, not ${want}`);
      } finally {
        await context.close();
      }
    }
    check(wrong.length === 0, `kept with the wrong offset:\n${wrong.join('\n')}`);
  });

  await test('results: from a folder (file://) too', async () => {
    const page = await newPage({ alone: true });
    const context = page;
    try {
      const url = pathToFileURL(path.join(siteDir, 'index.html')).href + '?pause=0';
      await page.goto(url);
      await settle(page);
      await toVerdict(page);
      await page.click('#keep-result');
      await page.goto(url);
      await settle(page);
      await tableOf(page, 1);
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
      const b = await newPage({ beside: a });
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
      const c = await newPage({ beside: a });
      await c.goto(`${server.origin}/index.html?pause=0`);
      // The table is drawn once the program's checker has read the entries.
      await tableOf(c, 2);
      check(JSON.stringify(await table(c)) === JSON.stringify(await table(a)), 'a new tab shows other results');
      // Written to a file in one tab, they are in a file for the others.
      check(await shows(b, '#results-unexported'), 'another tab counts them as in a file');
      await a.evaluate(CATCH_EXPORT);
      await a.click('#results-export');
      await b.waitForFunction(() => document.getElementById('results-unexported').hidden, null, { timeout: 5000 }).catch(() => {});
      check(!await shows(b, '#results-unexported'), 'an export in another tab left the notice in this one');
    } finally {
      await context.close();
    }
  });

  await test('results: two tabs whose verdicts show in the same second both keep theirs', async () => {
    const { context, page: a } = await fresh();
    try {
      const b = await newPage({ beside: a });
      await b.goto(`${server.origin}/index.html?pause=0`);
      await settle(b);
      const at = Date.parse('2026-03-05T10:00:00Z');
      for (const [p, keys] of [[a, VERDICT], [b, ALL_NO]]) {
        await p.evaluate(STOP_CLOCK, at);
        await toVerdict(p, keys);
        await p.click('#keep-result');
      }
      const kept = Object.values(await stored(a)).map((v) => JSON.parse(v));
      check(kept.length === 2 && new Set(kept.map((r) => r.hypertrophy)).size === 2,
        `kept: ${JSON.stringify(kept)}`);
    } finally {
      await context.close();
    }
  });

  await test('results: kept with the time the verdict was shown, not the time the button was pressed', async () => {
    const { context, page } = await fresh({ timezone: 'UTC' });
    try {
      await page.evaluate(STOP_CLOCK, Date.parse('2026-03-05T10:00:00Z'));
      await toVerdict(page);
      // Ten minutes looking at the verdict before keeping it.
      await page.evaluate(() => { window.pcClock += 10 * 60 * 1000; });
      await page.click('#keep-result');
      const kept = Object.values(await stored(page)).map((v) => JSON.parse(v).date);
      check(kept.join() === '2026-03-05T10:00:00+00:00', `kept with ${kept}`);
    } finally {
      await context.close();
    }
  });

  // The local year, month and day, where they are not UTC's.
  const NEW_YEAR = [
    ['Asia/Tokyo', '2026-12-31T15:30:00Z', '2027-01-01T00:30:00+09:00'],
    ['America/New_York', '2027-01-01T04:30:00Z', '2026-12-31T23:30:00-05:00'],
  ];
  await test('results: a result kept around New Year carries the local date of its time zone', async () => {
    const wrong = [];
    for (const [zone, at, want] of NEW_YEAR) {
      const { context, page } = await fresh({ timezone: zone });
      try {
        await page.evaluate(STOP_CLOCK, Date.parse(at));
        await toVerdict(page);
        await page.click('#keep-result');
        const kept = Object.values(await stored(page)).map((v) => JSON.parse(v).date);
        if (kept.join() !== want) wrong.push(`${zone} at ${at}: kept ${kept}, not ${want}`);
      } finally {
        await context.close();
      }
    }
    check(wrong.length === 0, wrong.join('\n'));
  });

  await test('results: the chart draws each index at its height, along the time between the first day and the last', async () => {
    const { context, page } = await fresh();
    try {
      const seeds = [
        ['2026-01-05T09:00:00+09:00', '10.0', '80.0'],
        ['2026-02-05T09:00:00+09:00', '90.0', '20.0'],
        ['2026-03-05T09:00:00+09:00', '50.0', '60.0'],
      ];
      await seed(page, seeds.map(([d, hi, ci], i) => [`${PREFIX}${i}`, record(d, '1', '1', hi, ci)]));
      await page.reload();
      await settle(page);
      await page.waitForFunction(() => [...document.querySelectorAll('#results svg polyline')]
        .map((p) => p.getAttribute('points').trim().split(/\s+/).length).join() === '3,3', null, { timeout: 5000 }).catch(() => {});
      const chart = await page.evaluate(() => {
        const svg = document.querySelector('#results svg');
        const series = (cls) => (svg.querySelector(`polyline.${cls}`)?.getAttribute('points') ?? '').trim().split(/\s+/)
          .map((p) => p.split(',').map(Number));
        return {
          grid: [...svg.querySelectorAll('line.grid')].map((l) => Number(l.getAttribute('y1'))),
          hypertrophy: series('hypertrophy'),
          cancer: series('cancer'),
          labels: [...svg.querySelectorAll('text')].map((t) => t.textContent),
        };
      });
      const [zero, , full] = chart.grid;
      check(full < zero, `100 % drawn below 0 %: ${chart.grid}`);
      // Each point's height as a percentage, from the grid's 0 % and 100 %.
      const percent = (points) => points.map(([, py]) => Math.round((zero - py) / (zero - full) * 1000) / 10);
      check(percent(chart.hypertrophy).join() === '10,90,50' && percent(chart.cancer).join() === '80,20,60',
        `the indexes drawn at ${percent(chart.hypertrophy)} and ${percent(chart.cancer)}: ${JSON.stringify(chart)}`);
      // 31 days, then 28.
      const [x0, x1, x2] = chart.hypertrophy.map(([px]) => px);
      check(x0 < x1 && x1 < x2 && Math.abs((x1 - x0) / (x2 - x1) - 31 / 28) < 0.01 &&
        chart.cancer.map(([px]) => px).join() === [x0, x1, x2].join(), `along time: ${JSON.stringify(chart)}`);
      check(chart.labels.includes('2026-01-05') && chart.labels.includes('2026-03-05') && !chart.labels.includes('2026-02-05'),
        `the days named: ${chart.labels}`);
    } finally {
      await context.close();
    }
  });

  await test('results: delete one and all, each only once confirmed', async () => {
    const { context, page } = await fresh();
    try {
      const dates = ['2026-01-05T09:00:00+09:00', '2026-02-05T09:30:00+09:00', '2026-03-05T10:00:00+09:00'];
      await seed(page, dates.map((d, i) => [`${PREFIX}${d}.${i}`, record(d, String(i), '1', `${i + 1}0.0`, '10.0')]));
      await page.reload();
      await settle(page);
      await tableOf(page, 3);
      check((await table(page)).map((r) => r[0]).join() === dates.join(), 'not listed oldest first');
      // The dialog's answer given in the page, and what it asked.
      const answer = (yes) => page.evaluate((y) => {
        window.pcAsked = [];
        window.confirm = (q) => { window.pcAsked.push(q); return y; };
      }, yes);
      const asked = () => page.evaluate(() => window.pcAsked);
      const del = '#results button[aria-label="Delete the result of 2026-02-05 09:30"]';
      for (const [yes, left] of [[false, 3], [true, 2]]) {
        await answer(yes);
        await page.click(del);
        check((await asked()).length === 1, `asked ${JSON.stringify(await asked())}`);
        await tableOf(page, left);
        check((await table(page)).length === left && Object.keys(await stored(page)).length === left,
          `${yes ? 'yes' : 'no'}: ${(await table(page)).length} rows left`);
      }
      check(!(await table(page)).some((r) => r[0] === dates[1]), 'deleted another result');
      for (const [yes, left] of [[false, 2], [true, 0]]) {
        await answer(yes);
        await page.click('#results-clear');
        check((await asked()).length === 1, `asked ${JSON.stringify(await asked())}`);
        await tableOf(page, left);
        check((await table(page)).length === left && Object.keys(await stored(page)).length === left,
          `cleared, ${yes ? 'yes' : 'no'}: ${(await table(page)).length} rows left`);
      }
      check(await shows(page, '#results .results-none') && !await shows(page, '#results-export'), 'the emptied section');
    } finally {
      await context.close();
    }
  });

  await test('results: entries that cannot be read are left out with a notice, and left stored until all are deleted', async () => {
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
      await tableOf(page, 1);
      check((await table(page)).length === 1, `${(await table(page)).length} rows`);
      check(await shows(page, '#results .results-unreadable'), 'no notice');
      const notice = await page.evaluate(() => document.querySelector('#results .results-unreadable').textContent);
      check(notice.includes('読めない記録が 4 件') && notice.includes('could not be read: 4'), `the notice: ${notice}`);
      await toVerdict(page);
      await page.click('#keep-result');
      const left = await stored(page);
      check(bad.every(([k, v]) => left[k] === v) && Object.keys(left).length === 6, 'an entry that cannot be read was changed');
      check(await page.evaluate(() => localStorage.getItem('another-program')) === 'its own', 'another program\'s entry was touched');
      // Delete all takes them too, and nothing of another program's.
      await tableOf(page, 2);
      await page.evaluate(() => { window.confirm = () => true; });
      await page.click('#results-clear');
      await tableOf(page, 0);
      await page.waitForFunction(() => document.querySelector('#results .results-unreadable').hidden, null, { timeout: 5000 })
        .catch(() => {});
      check(Object.keys(await stored(page)).length === 0, `left after Delete all: ${Object.keys(await stored(page))}`);
      check(!await shows(page, '#results .results-unreadable'), 'the notice stays after Delete all');
      check(await page.evaluate(() => localStorage.getItem('another-program')) === 'its own', 'Delete all took another program\'s entry');
      // A single one is noticed as well.
      await seed(page, [bad[0]]);
      await page.reload();
      await settle(page);
      await page.waitForFunction(() => !document.querySelector('#results .results-unreadable').hidden, null, { timeout: 5000 })
        .catch(() => {});
      const one = await page.evaluate(() => document.querySelector('#results .results-unreadable').textContent);
      check(await shows(page, '#results .results-unreadable') && one.includes('読めない記録が 1 件') && one.includes('could not be read: 1'),
        `the notice of one: ${one}`);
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
      const { context, page } = await fresh({}, init);
      try {
        await page.waitForFunction(() => !document.getElementById('results').hidden, null, { timeout: 5000 }).catch(() => {});
        check(await shows(page, '#results .results-refused') === (why === 'refused'), 'the section says nothing of storage refused');
        // Refused, it offers no keeping; full, it has nothing kept.
        check(await shows(page, '#results .results-none') === (why === 'full'), 'the section offers keeping where nothing can be kept');
        // Nor an import that can only fail.
        if (why === 'refused') check(!await shows(page, '#results .results-import'), 'an import is offered where nothing can be stored');
        await toVerdict(page);
        await page.click('#keep-result');
        const label = await text(page, '#keep-result');
        check(label.includes(says), `the button says "${label.trim()}"`);
        await toVerdict(page, 'w');
        sameScreen(VERDICT + 'w', await readScreen(page));
      } finally {
        await context.close();
      }
    }, { not: { webkit: 'WebKitWebDriver cannot run a script before the page\'s own' } });
  }
}

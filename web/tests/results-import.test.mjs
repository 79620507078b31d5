// Bringing kept results back from a file, and keeping them safe: the
// console's CSV and the page's own export imported, repeats not added twice,
// bad lines named by number and nothing taken from them, stored entries never
// changed, files that are not text, another program's or too large refused,
// storage filling up partway; entries judged by the program's own checker;
// persistent storage asked for at the first keep or import only, and what
// the section says of it; the count of results not yet written to a file,
// across a reload; sharing only where the browser can share files.
//
// The pages share one browser context, so each test starts from no kept
// results and leaves none. Files are given to #results-import from inside
// the page, and the browser's storage and share calls are stubbed there.
import { readFileSync } from 'node:fs';
import { VERDICT, settle, typeKeys } from './harness.mjs';

const PREFIX = 'prostate-consult.result.';
const HEADER = 'date,hypertrophy,cancer,hypertrophy_index,cancer_index';
// Two results as the console's --results writes them.
const CONSOLE_CSV = `${HEADER}\n2026-10-01T09:15:00+09:00,8,6,73.0,67.0\n2026-11-02T10:30:05+09:00,3,2,27.27272727,22.2\n`;
const LIMIT = 1024 * 1024;
// Five results as exported, and the same file opened in a spreadsheet and
// saved as CSV again (LibreOffice Calc; the console's tests read it too).
const EXPORTED = `${HEADER}\n2026-10-01T09:15:00+09:00,11,9,100.0,100.0\n2026-11-02T10:30:05+09:00,8,6,73.0,67.0\n` +
  '2026-12-03T08:00:41+09:00,5,5,46.0,56.0\n2027-01-04T19:45:00+09:00,3,2,27.27272727,22.2\n2027-02-05T07:05:09+09:00,0,0,0.0,0.0\n';
const CALC = readFileSync(new URL('../../tests/fixtures/results-saved-by-calc.csv', import.meta.url), 'utf8');
const MARK = '\ufeff';
const crlf = (text) => text.replace(/\n/g, '\r\n');

// Everything this program keeps in the browser, by key.
const kept = (page) => page.evaluate(() => Object.fromEntries(
  Object.entries(localStorage).filter(([k]) => k.startsWith('prostate-consult.'))));
const forget = (page) => page.evaluate(() => Object.keys(localStorage)
  .filter((k) => k.startsWith('prostate-consult.')).forEach((k) => localStorage.removeItem(k)));
const entries = async (page) => Object.entries(await kept(page)).filter(([k]) => k.startsWith(PREFIX));
// The table's rows as CSV lines.
const table = (page) => page.evaluate(() => [...document.querySelectorAll('#results tbody tr')].map((tr) => [
  tr.querySelector('th time').dateTime, ...[...tr.querySelectorAll('td:not(.delete) .figure')].map((td) => td.textContent)].join(',')));
const shows = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return Boolean(e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden');
}, selector);
// A part's English text, as the page shows it in the browser's language here.
const english = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(`${s} [data-lang="en"]`)]
  .filter((e) => e.getClientRects().length > 0).map((e) => e.textContent.replace(/\s+/g, ' ').trim()).join(' '), selector);
const textOf = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? '', selector);
const entry = (date, h, c, hi, ci) => JSON.stringify({ date, hypertrophy: h, cancer: c, hypertrophy_index: hi, cancer_index: ci });

// Gives #results-import a file, as picking one would: its text, its bytes,
// or size bytes of one CSV line over and over; returns what the page then
// says of it (the counts, the bad lines, or why it refused the file).
async function give(page, file) {
  await page.evaluate(({ text, bytes, size, name }) => {
    let body;
    if (text !== undefined) body = text;
    else if (bytes) body = new Uint8Array(bytes);
    else {
      body = new Uint8Array(size);
      const line = new TextEncoder().encode('2026-10-01T09:15:00+09:00,8,6,73.0,67.0\n');
      for (let i = 0; i < size; i++) body[i] = line[i % line.length];
    }
    const data = new DataTransfer();
    data.items.add(new File([body], name || 'results.csv', { type: 'text/csv' }));
    const input = document.getElementById('results-import');
    input.files = data.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, file);
  await page.waitForFunction(() => !['', 'reading'].includes(document.getElementById('results-import-said').dataset.state || ''),
    null, { timeout: 20000, polling: 20 });
  const said = await english(page, '#results-import-said');
  const counts = said.match(/Results added: (\d+)\. Already kept: (\d+)\. Lines that could not be read: (\d+)\./);
  const lines = said.match(/which could not be read: ([\d, ]+)\./);
  return {
    state: await page.evaluate(() => document.getElementById('results-import-said').dataset.state),
    said,
    counts: counts ? counts.slice(1).map(Number) : null,
    lines: lines ? lines[1].split(', ').map(Number) : [],
  };
}

// The page's export, as the download would hold it, without downloading.
const exported = (page) => page.evaluate(() => {
  let blob = null;
  const make = URL.createObjectURL;
  const click = HTMLAnchorElement.prototype.click;
  URL.createObjectURL = (b) => { blob = b; return make.call(URL, b); };
  HTMLAnchorElement.prototype.click = function () {};
  try { document.getElementById('results-export').click(); } finally {
    URL.createObjectURL = make;
    HTMLAnchorElement.prototype.click = click;
  }
  return blob && blob.text();
});

async function keepVerdict(page) {
  const before = (await table(page)).length;
  await typeKeys(page, VERDICT);
  await settle(page);
  await page.click('#keep-result');
  await page.waitForFunction((n) => document.querySelectorAll('#results tbody tr').length === n, before + 1, { timeout: 5000 });
  // Back to the main menu for the next.
  await typeKeys(page, 'w');
  await settle(page);
}

// What the unexported notice says: its count, or null while it is hidden.
// Given the count awaited, until it says that (the section is drawn again a
// moment after each change), for at most 5 s.
async function unexported(page, want) {
  const deadline = Date.now() + 5000;
  for (;;) {
    let now = null;
    if (await shows(page, '#results-unexported')) {
      const m = (await english(page, '#results-unexported')).match(/: (\d+)\b/);
      now = m ? Number(m[1]) : NaN;
    }
    if (want === undefined || now === want || Date.now() > deadline) return now;
    await page.waitForTimeout(50);
  }
}

// The browser's storage answers, counted in window.asked: persist() grants
// or not as told, and persisted() says what was granted, or kept from the
// start.
const fakeStorage = (page, grants, kept = false) => page.evaluate(([g, k]) => {
  // Some engines' builds have no storage manager at all.
  if (!navigator.storage) Object.defineProperty(navigator, 'storage', { value: {}, configurable: true });
  window.asked = 0;
  window.lasting = k;
  navigator.storage.persist = async () => { window.asked += 1; window.lasting ||= g; return window.lasting; };
  navigator.storage.persisted = async () => window.lasting;
}, [grants, kept]);

export default async function ({ test, check, open }) {
  // A page at the main menu with nothing kept.
  async function fresh() {
    const page = await open('?pause=0');
    await settle(page);
    await forget(page);
    await page.reload();
    await settle(page);
    return page;
  }
  async function done(page) {
    await forget(page);
    await page.close();
  }
  // Until the section is drawn: it is drawn a moment after load, once the
  // browser has said whether it keeps the storage.
  const reload = async (page) => {
    await page.reload();
    await settle(page);
    await page.waitForFunction(() => !document.getElementById('results').hidden, null, { timeout: 5000 });
  };

  await test('results import: the console\'s CSV and the page\'s own export come back, a repeat adds nothing', async () => {
    const page = await fresh();
    try {
      check(await shows(page, '#results .results-import'), 'no import with nothing kept');
      const first = await give(page, { text: CONSOLE_CSV });
      check(first.state === 'done' && first.counts?.join() === '2,0,0' && first.lines.length === 0,
        `the console's file: ${JSON.stringify(first)}`);
      const lines = CONSOLE_CSV.trim().split('\n').slice(1);
      check(JSON.stringify(await table(page)) === JSON.stringify(lines), `the table: ${await table(page)}`);
      // The same file can be picked again: the picker is emptied.
      check(await page.evaluate(() => document.getElementById('results-import').value) === '', 'the picker still holds the file');
      const again = await give(page, { text: CONSOLE_CSV });
      check(again.counts?.join() === '0,2,0', `imported twice: ${JSON.stringify(again)}`);
      check((await entries(page)).length === 2, `${(await entries(page)).length} entries after a repeat`);

      await keepVerdict(page);
      const rows = await table(page);
      const csv = await exported(page);
      check(csv === [HEADER, ...rows].join('\n') + '\n', `the export:\n${csv}`);
      // Another device, or the browser's data cleared: the export brings all back.
      await forget(page);
      await reload(page);
      check((await table(page)).length === 0, 'results left after forgetting');
      const back = await give(page, { text: csv });
      check(back.counts?.join() === '3,0,0', `the export imported: ${JSON.stringify(back)}`);
      check(JSON.stringify(await table(page)) === JSON.stringify(rows), `after the round trip: ${await table(page)}`);
      await reload(page);
      check(JSON.stringify(await table(page)) === JSON.stringify(rows), `after a reload: ${await table(page)}`);
    } finally {
      await done(page);
    }
  });

  await test('results import: bad lines are named by number and nothing is taken from them; kept entries stay as they are', async () => {
    const page = await fresh();
    try {
      const mine = entry('2026-09-01T08:00:00+09:00', '8', '6', '73.0', '67.0');
      await page.evaluate(([k, v]) => localStorage.setItem(k, v), [`${PREFIX}0.mine`, mine]);
      await reload(page);
      const enc = (s) => [...Buffer.from(s, 'utf8')];
      const lines = [
        [HEADER],
        ['2026-09-01T08:00:00+09:00,8,6,73.0,67.0', 'already'],
        ['2026-10-01T09:15:00+09:00,99,6,73.0,67.0', 'bad'], // no verdict scores 99
        ['2026-10-01T09:15:00+09:00,8,10,73.0,67.0', 'bad'], // nor a cancer score of 10
        ['2026-10-02T09:15:00+09:00,3,2,27.3,22.2', 'added'],
        [[0x32, 0x30, 0xff, 0xfe, 0x2c, 0x38], 'bad'], // not UTF-8
        ['hello, world', 'bad'],
        [[0x00], 'bad'],
        ['2026-10-02T09:15:00+09:00,3,2,27.3,22.2', 'already'], // twice in one file
        ['2026-13-01T09:15:00+09:00,3,2,27.3,22.2', 'bad'],
        ['2026-10-01T09:15:00+09:00,8,6,73.0,67.0,extra', 'bad'],
        ['2026-09-01T08:00:00+09:00,3,2,27.3,22.2', 'added'], // the date of one kept, other figures
        ['2026-10-03T09:15:00+09:00,11,9,100.0,100.0', 'added'], // the highest there are, last, with no newline
      ];
      const bytes = lines.flatMap(([l], i) => [...(typeof l === 'string' ? enc(l) : l), ...(i < lines.length - 1 ? [0x0a] : [])]);
      const said = await give(page, { bytes });
      const bad = lines.flatMap(([, kind], i) => (kind === 'bad' ? [i + 1] : []));
      check(said.state === 'done' && said.counts?.join() === `3,2,${bad.length}`, `the counts: ${JSON.stringify(said)}`);
      check(said.lines.join() === bad.join(), `named the lines ${said.lines}, not ${bad}`);
      check(/[、\d] 行目/.test(await textOf(page, '#results-import-said')), 'the Japanese names no line');
      const after = Object.fromEntries(await entries(page));
      check(after[`${PREFIX}0.mine`] === mine, `the kept entry changed: ${after[`${PREFIX}0.mine`]}`);
      const figures = Object.values(after).map((v) => JSON.parse(v)).map((r) => [r.date, r.hypertrophy, r.cancer].join()).sort();
      check(figures.join(' ') === '2026-09-01T08:00:00+09:00,3,2 2026-09-01T08:00:00+09:00,8,6 2026-10-02T09:15:00+09:00,3,2 2026-10-03T09:15:00+09:00,11,9',
        `kept: ${figures.join(' ')}`);
    } finally {
      await done(page);
    }
  });

  await test('results import: a file that is not text, another program\'s, or larger than 1 MB is refused and nothing is taken', async () => {
    const page = await fresh();
    try {
      const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 1];
      const cases = [
        ['a picture', { bytes: PNG, name: 'photo.png' }, 'not-text', /not text/],
        // Text that begins with neither the header nor a result, as the
        // console refuses it too.
        ['a document', { bytes: [...Buffer.from('%PDF-1.7\n%'), 0xe2, 0xe3, 0xcf, 0xd3, 0x0a, ...Buffer.from('1 0 obj\n')], name: 'letter.pdf' },
          'not-results', /not a file of results/],
        ['a list', { text: `name,phone\n${HEADER}\n2026-10-01T09:15:00+09:00,8,6,73.0,67.0\n` }, 'not-results', /not a file of results/],
        // A line past the longest a results file holds is not text to it,
        // however it begins.
        ['one long line', { text: `2026-10-01T09:15:00+09:00,8,6,73.0,67.0${' '.repeat(1025 - 39)}\n` }, 'not-text', /not text/],
        ['a file of 1 MB and a byte', { size: LIMIT + 1 }, 'too-large', /larger than 1 MB/],
      ];
      for (const [what, file, state, says] of cases) {
        const said = await give(page, file);
        check(said.state === state && says.test(said.said) && /Nothing was taken/.test(said.said),
          `${what}: ${JSON.stringify(said)}`);
        // Refused for what it holds, it says what to do instead.
        const wholly = state !== 'too-large';
        check(/write them to a file again from the edition that kept them/.test(said.said) === wholly,
          `${what}: says what to do ${!wholly}`);
        if (wholly) check(/もう一度ファイルに書き出して/.test(await textOf(page, '#results-import-said [data-when="write-again"]')) &&
          await shows(page, '#results-import-said [data-when="write-again"]'), `${what}: the Japanese says nothing of what to do`);
        check((await entries(page)).length === 0, `${what}: something was kept`);
      }
      // 1 MB itself is read.
      const full = await give(page, { size: LIMIT });
      check(full.state === 'done' && full.counts?.[0] === 1, `a file of 1 MB: ${JSON.stringify(full)}`);
      await forget(page);
      // An empty file holds nothing to refuse, and adds nothing.
      const empty = await give(page, { text: '' });
      check(empty.state === 'done' && empty.counts?.join() === '0,0,0', `an empty file: ${JSON.stringify(empty)}`);
      check((await entries(page)).length === 0, 'an empty file kept something');
    } finally {
      await done(page);
    }
  });

  await test('results import: storage full partway: the import says so, adds no more, and still counts every later repeat and names every later bad line', async () => {
    const page = await fresh();
    try {
      const mine = entry('2026-09-01T08:00:00+09:00', '8', '6', '73.0', '67.0');
      await page.evaluate(([k, v]) => localStorage.setItem(k, v), [`${PREFIX}0.mine`, mine]);
      await reload(page);
      // The second write refused, as a full storage does; later ones would
      // fit again, as a shorter entry might.
      await page.evaluate((prefix) => {
        const set = Storage.prototype.setItem;
        let writes = 0;
        Storage.prototype.setItem = function setItem(k, v) {
          if (k.startsWith(prefix) && ++writes === 2) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return set.call(this, k, v);
        };
      }, PREFIX);
      const lines = [
        HEADER,
        '2026-10-01T09:15:00+09:00,8,6,73.0,67.0', // added
        '2026-10-02T09:15:00+09:00,3,2,27.3,22.2', // refused: storage full
        '2026-10-03T09:15:00+09:00,1,1,9.1,11.1', // not added after that
        '2026-10-01T09:15:00+09:00,8,6,73,67', // a repeat of the first, respelt
        'oops', // bad
        '2026-09-01T08:00:00+09:00,8,6,73.0,67.0', // kept before
        '2026-02-30T09:15:00+09:00,8,6,73.0,67.0', // bad
      ];
      const said = await give(page, { text: `${lines.join('\n')}\n` });
      check(said.state === 'full' && said.counts?.join() === '1,2,2' && said.lines.join() === '6,8' &&
        /storage for this page is full: the rest could not be added/.test(said.said), `said ${JSON.stringify(said)}`);
      check((await entries(page)).length === 2 && (await table(page)).join(' ') === `${lines[6]} ${lines[1]}`,
        `kept ${JSON.stringify(await entries(page))}, the table ${await table(page)}`);
    } finally {
      await done(page);
    }
  });

  await test('results import: a file saved again by a spreadsheet comes back as the same results; it adds nothing where they are kept', async () => {
    const page = await fresh();
    try {
      check(CALC !== EXPORTED && CALC.includes(',8,6,73,67\n'), `the fixture: ${CALC}`);
      const rows = EXPORTED.trim().split('\n').slice(1);
      const first = await give(page, { text: CALC });
      check(first.state === 'done' && first.counts?.join() === '5,0,0', `the spreadsheet's copy: ${JSON.stringify(first)}`);
      check(JSON.stringify(await table(page)) === JSON.stringify(rows), `the table: ${await table(page)}`);
      // The round trip gives back the bytes exported.
      const csv = await exported(page);
      check(csv === EXPORTED, `the export:\n${csv}`);
      const copies = [
        ['again', CALC],
        ['with CRLF line ends', crlf(CALC)],
        ['with a mark and CRLF line ends', MARK + crlf(CALC)],
        ['with a blank last line', `${CALC}\n`],
        ['with a blank last line and CRLF line ends', crlf(`${CALC}\n`)],
        ['the original with CRLF line ends', crlf(EXPORTED)],
      ];
      for (const [what, text] of copies) {
        const said = await give(page, { text });
        check(said.state === 'done' && said.counts?.join() === '0,5,0' && said.lines.length === 0, `${what}: ${JSON.stringify(said)}`);
      }
      check((await entries(page)).length === 5, `${(await entries(page)).length} entries`);
      check(await exported(page) === EXPORTED, 'the export changed');
      // Into no results, a mark and CRLF line ends read as well.
      await forget(page);
      await reload(page);
      const marked = await give(page, { text: MARK + crlf(CALC) });
      check(marked.counts?.join() === '5,0,0', `with a mark, into none: ${JSON.stringify(marked)}`);
      check(JSON.stringify(await table(page)) === JSON.stringify(rows), `the table: ${await table(page)}`);
    } finally {
      await done(page);
    }
  });

  await test('results import: only dates a calendar has are taken; nothing else a spreadsheet might write is widened', async () => {
    const page = await fresh();
    try {
      const lines = [
        [HEADER],
        ['2026-01-31T12:00:00+09:00,8,6,73.0,67.0', true],
        ['2026-04-30T23:59:59+09:00,8,6,73.0,67.0', true],
        ['2026-04-31T12:00:00+09:00,8,6,73.0,67.0', false],
        ['2026-02-28T00:00:00+09:00,8,6,73.0,67.0', true],
        ['2026-02-29T12:00:00+09:00,8,6,73.0,67.0', false],
        ['2024-02-29T12:00:00+09:00,8,6,73.0,67.0', true],
        ['1900-02-29T12:00:00+09:00,8,6,73.0,67.0', false],
        ['2000-02-29T12:00:00+09:00,8,6,73.0,67.0', true],
        ['2026-12-31T12:00:00+09:00,8,6,73.0,67.0', true],
        ['2026-12-32T12:00:00+09:00,8,6,73.0,67.0', false],
        ['2026-06-31T12:00:00+09:00,8,6,73.0,67.0', false],
        ['2026-05-01T24:00:00+09:00,8,6,73.0,67.0', false],
        ['2026-05-01T23:60:00+09:00,8,6,73.0,67.0', false],
        ['2026-05-01T10:00:60+09:00,8,6,73.0,67.0', true], // a leap second, at any minute
        ['2026-05-01T10:00:61+09:00,8,6,73.0,67.0', false],
        ['2026-05-02T10:00:00+09:00,8,6,73.00,67', false], // a trailing zero
        ['"2026-05-02T10:00:00+09:00",8,6,73,67', false], // a field in quotes
        ['2026-05-02T10:00:00+09:00;8;6;73;67', false], // another separator
        ['2026-05-02T10:00:00+09:00,8,6,101,67', false], // over the range
        ['', false], // blank, but not last
        ['Date,Hypertrophy,Cancer,Hypertrophy_index,Cancer_index', false],
        ['2026-05-03T10:00:00+09:00,8,6,73,67', true],
      ];
      const said = await give(page, { text: crlf(`${lines.map(([l]) => l).join('\n')}\n\n`) });
      const taken = lines.filter(([, ok]) => ok === true);
      const bad = lines.flatMap(([, ok], i) => (ok === false ? [i + 1] : []));
      check(said.counts?.join() === `${taken.length},0,${bad.length}` && said.lines.join() === bad.join(), `said ${JSON.stringify(said)}, not ${bad}`);
      const rows = (await table(page)).slice().sort();
      const want = taken.map(([l]) => l.replace(',73,67', ',73.0,67.0')).sort();
      check(JSON.stringify(rows) === JSON.stringify(want), `the table: ${rows.join(' ')}`);
    } finally {
      await done(page);
    }
  });

  await test('results: stored entries are judged by the program\'s checker; a result no verdict gives is unreadable', async () => {
    const page = await fresh();
    try {
      const seeds = [
        ['good', entry('2026-01-05T09:00:00+09:00', '11', '9', '100.0', '100.0')],
        ['hypertrophy 12', entry('2026-01-06T09:00:00+09:00', '12', '6', '73.0', '67.0')],
        ['cancer 99', entry('2026-01-07T09:00:00+09:00', '8', '99', '73.0', '67.0')],
        ['a comma inside', entry('2026-01-08T09:00:00+09:00', '8,6', '6', '73.0', '67.0')],
        ['a control character', entry('2026-01-09T09:00:00+09:00\u0085', '8', '6', '73.0', '67.0')],
        // A result, in its place in time, though some browsers cannot parse
        // it: keyed after the other, so that its time alone puts it first.
        ['the leap second', entry('2016-12-31T23:59:60+09:00', '8', '6', '73.0', '67.0')],
      ];
      await page.evaluate(([prefix, s]) => s.forEach(([k, v]) => localStorage.setItem(prefix + k, v)), [PREFIX, seeds]);
      await reload(page);
      const rows = await table(page);
      check(rows.join(' ') === '2016-12-31T23:59:60+09:00,8,6,73.0,67.0 2026-01-05T09:00:00+09:00,11,9,100.0,100.0',
        `the table: ${rows.join(' ')}`);
      const notice = await english(page, '#results .results-unreadable');
      check(notice.includes(`could not be read: ${seeds.length - 2}`), `the notice: ${notice}`);
      const points = await page.evaluate(() => [...document.querySelectorAll('#results svg polyline')].map((p) => p.getAttribute('points')));
      check(points.length === 2 && points.every((p) => p && !p.includes('NaN')), `the chart: ${points}`);
    } finally {
      await done(page);
    }
  });

  await test('results: persistent storage is asked for once, at the first keep or import, never at load; the section says what the browser confirms', async () => {
    // The first keep and the first import each ask, whatever the answer.
    for (const [grants, first] of [[true, 'import'], [false, 'keep']]) {
      const page = await fresh();
      try {
        const asked = () => page.evaluate(() => window.asked);
        const says = () => english(page, '#results-lasting');
        await fakeStorage(page, grants);
        // Drawn again as when another tab changes the results: no keep, no ask.
        await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: null })));
        await page.waitForFunction(() => document.getElementById('results-lasting').dataset.lasting === 'no', null, { timeout: 5000 });
        check(await asked() === 0, 'asked with nothing kept');
        // Nothing kept, nothing to warn of.
        const how = await says();
        check(how === '', `before anything is kept: ${how}`);

        // A file that adds nothing keeps nothing to ask for.
        const none = await give(page, { text: `${HEADER}\n` });
        check(none.counts?.join() === '0,0,0' && await asked() === 0, `asked ${await asked()} times at an import of nothing`);

        if (first === 'import') await give(page, { text: CONSOLE_CSV });
        else await keepVerdict(page);
        check(await asked() === 1, `asked ${await asked()} times at the first ${first}`);
        await page.waitForFunction((g) => document.getElementById('results-lasting').dataset.lasting === (g ? 'yes' : 'no'), grants, { timeout: 5000 });
        const now = await says();
        check(grants ? /for good/.test(now) && !/Home Screen/.test(now) : /Home Screen/.test(now), `granted ${grants}: ${now}`);
        await keepVerdict(page);
        await give(page, { text: `${HEADER}\n2026-12-01T09:15:00+09:00,1,1,9.1,11.1\n` });
        check(await asked() === 1, `asked ${await asked()} times after more keeps`);
      } finally {
        await done(page);
      }
    }
    // A browser that already keeps the storage is not asked again.
    {
      const page = await fresh();
      try {
        await fakeStorage(page, true, true);
        await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: null })));
        await page.waitForFunction(() => document.getElementById('results-lasting').dataset.lasting === 'yes', null, { timeout: 5000 });
        await keepVerdict(page);
        await give(page, { text: CONSOLE_CSV });
        check(await page.evaluate(() => window.asked) === 0, `asked ${await page.evaluate(() => window.asked)} times though kept for good`);
      } finally {
        await done(page);
      }
    }
    // Where the browser says nothing of it, the section claims nothing.
    const page = await fresh();
    try {
      await page.evaluate(() => {
        if (!navigator.storage) Object.defineProperty(navigator, 'storage', { value: {}, configurable: true });
        navigator.storage.persisted = () => Promise.reject(new Error('no'));
        navigator.storage.persist = async () => true;
      });
      await give(page, { text: CONSOLE_CSV });
      const said = await english(page, '#results-lasting');
      check(/Home Screen/.test(said) && !/for good/.test(said), `with no answer: ${said}`);
    } finally {
      await done(page);
    }
  });

  await test('results: the count not yet written to a file survives a reload, and goes with an export', async () => {
    const page = await fresh();
    try {
      check(await unexported(page, null) === null, 'shown with nothing kept');
      await page.evaluate((p) => {
        localStorage.setItem(`${p}1`, JSON.stringify({ date: '2026-01-05T09:00:00+09:00', hypertrophy: '8', cancer: '6', hypertrophy_index: '73.0', cancer_index: '67.0' }));
        localStorage.setItem(`${p}2`, JSON.stringify({ date: '2026-02-05T09:00:00+09:00', hypertrophy: '3', cancer: '2', hypertrophy_index: '27.3', cancer_index: '22.2' }));
      }, PREFIX);
      await reload(page);
      check(await unexported(page, 2) === 2, `kept before: ${await unexported(page)}`);
      await keepVerdict(page);
      check(await unexported(page, 3) === 3, `after a keep: ${await unexported(page)}`);
      // What came from a file is in a file.
      await give(page, { text: `${HEADER}\n2026-03-05T09:00:00+09:00,1,1,9.1,11.1\n` });
      check(await unexported(page, 3) === 3, `after an import: ${await unexported(page)}`);
      await reload(page);
      check(await unexported(page, 3) === 3, `after a reload: ${await unexported(page)}`);
      check(/[1-9] 件/.test(await textOf(page, '#results-unexported')), 'no count in the Japanese');
      await exported(page);
      check(await unexported(page, null) === null, `after the export: ${await unexported(page)}`);
      await reload(page);
      check(await unexported(page, null) === null, `after the export and a reload: ${await unexported(page)}`);
      // An import after the export leaves the exported ones in their file.
      await give(page, { text: `${HEADER}\n2026-04-05T09:00:00+09:00,1,1,9.1,11.1\n` });
      check(await unexported(page, null) === null, `an import after the export: ${await unexported(page)}`);
      await keepVerdict(page);
      check(await unexported(page, 1) === 1, `kept after the export: ${await unexported(page)}`);
    } finally {
      await done(page);
    }
  });

  await test('results share: the button only where the browser can share files; it hands over the export, and only a finished share counts', async () => {
    const page = await fresh();
    try {
      await page.evaluate((p) => localStorage.setItem(`${p}1`, JSON.stringify(
        { date: '2026-01-05T09:00:00+09:00', hypertrophy: '8', cancer: '6', hypertrophy_index: '73.0', cancer_index: '67.0' })), PREFIX);
      await reload(page);
      const cases = [
        ['no Web Share', () => { delete Navigator.prototype.canShare; delete Navigator.prototype.share; }, false],
        ['files refused', () => { navigator.canShare = () => false; navigator.share = async () => {}; }, false],
        ['files shared', () => {
          window.shared = [];
          navigator.canShare = (d) => Boolean(d && d.files && d.files.length === 1);
          navigator.share = async (d) => {
            window.shared.push(await Promise.all(d.files.map(async (f) => [f.name, f.type, await f.text()])));
            if (window.cancel) throw new DOMException('Share canceled', 'AbortError');
          };
        }, true],
      ];
      let n = 0;
      for (const [what, stub, can] of cases) {
        await page.evaluate(stub);
        await give(page, { text: `${HEADER}\n2026-03-0${++n}T09:00:00+09:00,1,1,9.1,11.1\n` });
        check(await shows(page, '#results-share') === can, `${what}: shown ${!can}`);
        if (!can) check(await page.evaluate(() => document.getElementById('results-share').hidden), `${what}: present`);
      }
      check(await shows(page, '#results-share + .notice, #results-share ~ .notice'), 'nothing beside the button says when results leave');
      const csv = await exported(page);
      await page.evaluate((p) => localStorage.setItem(`${p}9`, JSON.stringify(
        { date: '2026-04-05T09:00:00+09:00', hypertrophy: '8', cancer: '6', hypertrophy_index: '73.0', cancer_index: '67.0' })), PREFIX);
      await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: null })));
      await page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 5, null, { timeout: 5000 });
      check(await unexported(page, 1) === 1, `before sharing: ${await unexported(page)}`);
      // Called off from the share sheet: still not written anywhere.
      await page.evaluate(() => { window.cancel = true; });
      await page.click('#results-share');
      await page.waitForFunction(() => window.shared.length === 1, null, { timeout: 5000 });
      check(await unexported(page, 1) === 1, `after a cancelled share: ${await unexported(page)}`);
      await page.evaluate(() => { window.cancel = false; });
      await page.click('#results-share');
      await page.waitForFunction(() => window.shared.length === 2, null, { timeout: 5000 });
      await page.waitForFunction(() => document.getElementById('results-unexported').hidden, null, { timeout: 5000 });
      const [[name, type, text]] = (await page.evaluate(() => window.shared))[1];
      const now = await exported(page);
      check(name === 'prostate-consult-results.csv' && type.startsWith('text/csv') && text === now && text.startsWith(csv.slice(0, -1)),
        `shared ${JSON.stringify([name, type, text])}`);
    } finally {
      await done(page);
    }
  });
}

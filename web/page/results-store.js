// Kept results in this site's own storage (localStorage), which never leaves
// the device. Each result is an entry of its own, under a key made of its
// time and a random part, so two tabs keeping at once keep both: no entry is
// ever read, changed and written back. An entry that cannot be read is left
// out and reported, never deleted behind the user's back.
/** @typedef {import('./types.js').KeptRecord} KeptRecord */
/** @typedef {import('./types.js').KeptResult} KeptResult */

export const resultStore = (() => {
  const PREFIX = 'prostate-consult.result.';
  // A record's fields in their order in the CSV, with the forms they take:
  // the local date and time with its offset from UTC, then the verdict's
  // figures as its screen shows them.
  /** @type {Record<keyof KeptRecord, RegExp>} */
  const SHAPES = {
    date: /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2}$/,
    hypertrophy: /^\d{1,3}$/,
    cancer: /^\d{1,3}$/,
    hypertrophy_index: /^\d{1,3}\.\d{1,8}$/,
    cancer_index: /^\d{1,3}\.\d{1,8}$/,
  };
  const FIELDS = /** @type {(keyof KeptRecord)[]} */ (Object.keys(SHAPES));

  // Why nothing could be stored: the browser's storage is full, or it gives
  // this page none (storage switched off, some private modes, a file:// page
  // in a browser that keeps nothing for files).
  /** @param {unknown} e @returns {'full' | 'refused'} */
  function why(e) {
    const error = /** @type {{ name?: unknown, code?: unknown } | null | undefined} */ (e);
    return error && (error.name === 'QuotaExceededError' || error.code === 22) ? 'full' : 'refused';
  }

  // The storage itself; a browser that refuses it throws at the first touch.
  function storage() {
    const s = window.localStorage;
    if (!s) throw new Error('no storage');
    void s.length;
    return s;
  }

  // A stored entry as a record, or null when it is not one.
  /** @param {string | null} text @returns {KeptRecord | null} */
  function parse(text) {
    if (text === null) return null;
    /** @type {any} */
    let r;
    try { r = JSON.parse(text); } catch { return null; }
    if (!r || typeof r !== 'object') return null;
    for (const f of FIELDS) if (typeof r[f] !== 'string' || !SHAPES[f].test(r[f])) return null;
    if (Number.isNaN(Date.parse(r.date))) return null;
    return /** @type {KeptRecord} */ (Object.fromEntries(FIELDS.map((f) => [f, r[f]])));
  }

  /** @param {number} n */
  const two = (n) => String(Math.abs(n)).padStart(2, '0');
  // The local date and time, to the second, with the offset from UTC.
  /** @param {Date} d */
  function localDate(d) {
    const offset = -d.getTimezoneOffset();
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}` +
      `T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}` +
      `${offset < 0 ? '-' : '+'}${two(Math.trunc(offset / 60))}:${two(offset % 60)}`;
  }

  // Every kept result, oldest first: { results: [{ key, ...record }],
  // unreadable: [key], refused: null, or why there is no storage }.
  /** @returns {{ results: KeptResult[], unreadable: string[], refused: 'full' | 'refused' | null }} */
  function load() {
    let s;
    try { s = storage(); } catch (e) { return { results: [], unreadable: [], refused: why(e) }; }
    /** @type {KeptResult[]} */
    const results = [];
    /** @type {string[]} */
    const unreadable = [];
    for (let i = 0; i < s.length; i++) {
      const key = s.key(i);
      if (!key || !key.startsWith(PREFIX)) continue;
      const r = parse(s.getItem(key));
      if (r) results.push({ key, ...r });
      else unreadable.push(key);
    }
    results.sort((a, b) => Date.parse(a.date) - Date.parse(b.date) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    return { results, unreadable, refused: null };
  }

  // Keeps a verdict's figures ("8,6,73.0,67.0") with the date given. Returns
  // null, or why it could not.
  /** @param {string} fields @param {Date} date */
  function add(fields, date) {
    const [hypertrophy, cancer, hypertrophy_index, cancer_index] = fields.split(',');
    const record = { date: localDate(date), hypertrophy, cancer, hypertrophy_index, cancer_index };
    const text = JSON.stringify(record);
    if (!parse(text)) return 'refused';
    const random = crypto.getRandomValues(new Uint32Array(2));
    // The time to the millisecond orders results of one second.
    const key = `${PREFIX}${date.getTime()}.${[...random].map((n) => n.toString(16).padStart(8, '0')).join('')}`;
    try {
      storage().setItem(key, text);
    } catch (e) {
      return why(e);
    }
    return null;
  }

  // Deletes the entries under these keys; false if storage refuses.
  /** @param {string[]} keys */
  function remove(keys) {
    try {
      const s = storage();
      for (const key of keys) if (key.startsWith(PREFIX)) s.removeItem(key);
      return true;
    } catch {
      return false;
    }
  }

  // Calls back when another tab keeps or deletes a result.
  /** @param {() => void} then */
  function watch(then) {
    window.addEventListener('storage', (e) => {
      if (e.key === null || e.key.startsWith(PREFIX)) then();
    });
  }

  // The results as CSV: the header and one line per result, as in every edition.
  /** @param {KeptRecord[]} results */
  function csv(results) {
    return [FIELDS.join(','), ...results.map((r) => FIELDS.map((f) => r[f]).join(','))].join('\n') + '\n';
  }

  return { load, add, remove, watch, csv, FIELDS };
})();

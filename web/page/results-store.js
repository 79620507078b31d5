// Kept results in this site's own storage (localStorage), which never leaves
// the device. Each result is an entry of its own, under a key made of its
// time and a random part, so two tabs keeping at once keep both: no entry is
// ever read, changed and written back. An entry that cannot be read is left
// out and reported, never deleted behind the user's back. Whether a line is
// a result is the program's own judgement (the classifier in the module),
// for stored entries and imported files alike: this file states no rule of
// the format.

import { programLoaded } from './program.js';

const PREFIX = 'prostate-consult.result.';
// The keys of the entries known to be in a file: written out by an export or
// a share, or imported from one. A list read and written whole: a race
// between tabs can only lose a mark, which shows a result as not yet in a
// file, never the other way round.
const IN_FILE = 'prostate-consult.in-file';
// A record's fields in their order in the CSV line.
/** @type {readonly (keyof ResultRecord)[]} */
const FIELDS = ['date', 'hypertrophy', 'cancer', 'hypertrophy_index', 'cancer_index'];
// The classifier's answers (terminal::ResultsLine).
const HEADER = 0;
const RESULT = 1;
const NOT_TEXT = 2;
const BLANK = 4;
// The largest file an import reads.
const IMPORT_LIMIT = 1024 * 1024;
// At most this much of a line goes to the module, whose heap is small: far
// past the longest line a results file may hold, so the answer for a longer
// line is the same.
const PROBE = 64 * 1024 + 1;

/** @typedef {import('./types.js').KeptRecord} ResultRecord */
/** @typedef {import('./types.js').KeptResult} KeptResult */
/** @typedef {'full' | 'refused'} Refusal */
/**
 * @typedef {{ results: KeptResult[], unreadable: string[], refused: Refusal | null, notInFile: number }} Kept
 * @typedef {{ state: 'done' | Refusal, added: number, already: number, bad: number[] } | { state: 'too-large' | 'not-text' | 'not-results' | 'unopened' }} Imported
 */

/**
 * A kept date's time in milliseconds, in every browser: a leap second, which
 * some cannot place, counts as the second before it.
 * @param {string} date
 */
export function timeOf(date) {
  const t = Date.parse(date);
  return Number.isNaN(t) ? Date.parse(date.replace(/:60(?=[+-])/, ':59')) : t;
}

/**
 * What the page asks of the module: room for a line, and its verdict on it
 * (terminal::ResultsLine's value), or how it reads as a line of a file, at
 * place 1 (the first line) plus 2 (the last), a result then put back in its
 * room in the program's own spelling, ended by a 0.
 * It also tells a score's range (score 0 the hypertrophy score, 1 the
 * cancer score; end 0 its lowest, 1 its highest).
 * @typedef {{ _malloc(n: number): number, _pc_classify_results_line(at: number, n: number): number,
 *   _pc_read_results_line(at: number, n: number, room: number, place: number): number,
 *   _pc_score_range(score: number, end: number): number, HEAPU8: Uint8Array }} Judging
 * @typedef {{ classify(bytes: Uint8Array): number, read(bytes: Uint8Array, place: number): { kind: number, text: string },
 *   range(score: number): [number, number] }} Judge
 */

/**
 * The store, once the program's checker is ready: a module of its own, made
 * as run.js makes one per run but never run, once the module's script is
 * there (program.js).
 * @returns {Promise<Store>}
 */
export async function openStore() {
  await programLoaded;
  const module = /** @type {Judging} */ (await createConsultModule({
    noInitialRun: true,
    /** @param {WebAssembly.Imports} imports @param {(instance: WebAssembly.Instance) => void} receive */
    instantiateWasm: (imports, receive) => {
      PC_WASM_MODULE.then((compiled) => WebAssembly.instantiate(compiled, imports)).then((instance) => receive(instance));
      return {};
    },
  }));
  return resultStore(lineJudge(module));
}

/**
 * The program's judge of one line's bytes (without its "\n").
 * @param {Judging} module
 * @returns {Judge}
 */
function lineJudge(module) {
  const at = module._malloc(PROBE);
  const decoder = new TextDecoder();
  /** @param {Uint8Array} bytes */
  const put = (bytes) => {
    const n = Math.min(bytes.length, PROBE);
    module.HEAPU8.set(bytes.subarray(0, n), at);
    return n;
  };
  return {
    classify: (bytes) => module._pc_classify_results_line(at, put(bytes)),
    read: (bytes, place) => {
      const kind = module._pc_read_results_line(at, put(bytes), PROBE, place);
      const end = kind === RESULT ? module.HEAPU8.indexOf(0, at) : at;
      return { kind, text: decoder.decode(module.HEAPU8.subarray(at, end)) };
    },
    range: (score) => [module._pc_score_range(score, 0), module._pc_score_range(score, 1)],
  };
}

/**
 * The kept results, each line judged by the program (lineJudge).
 * @param {Judge} judge
 */
function resultStore(judge) {
  const { classify } = judge;
  const encoder = new TextEncoder();
  /** @param {ResultRecord} r */
  const line = (r) => FIELDS.map((f) => r[f]).join(',');

  // Why nothing could be stored: the browser's storage is full, or it gives
  // this page none (storage switched off, some private modes, a file:// page
  // in a browser that keeps nothing for files).
  /** @param {unknown} e @returns {Refusal} */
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

  /** A stored entry as a record, or null when it is not one. @param {string | null} text */
  function parse(text) {
    /** @type {unknown} */
    let r;
    try { r = JSON.parse(text ?? ''); } catch { return null; }
    if (!r || typeof r !== 'object') return null;
    const o = /** @type {Record<string, unknown>} */ (r);
    if (!FIELDS.every((f) => typeof o[f] === 'string')) return null;
    const record = /** @type {ResultRecord} */ (Object.fromEntries(FIELDS.map((f) => [f, o[f]])));
    return classify(encoder.encode(line(record))) === RESULT ? record : null;
  }

  function inFile() {
    try {
      const keys = JSON.parse(storage().getItem(IN_FILE) ?? '[]');
      return new Set(Array.isArray(keys) ? keys : []);
    } catch {
      return new Set();
    }
  }

  /** @param {Iterable<string>} keys */
  function markInFile(keys) {
    try { storage().setItem(IN_FILE, JSON.stringify([...new Set(keys)])); } catch { /* shown as not in a file */ }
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


  /** Every kept result, oldest first. @returns {Kept} */
  function load() {
    /** @type {Storage} */
    let s;
    try { s = storage(); } catch (e) { return { results: [], unreadable: [], refused: why(e), notInFile: 0 }; }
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
    results.sort((a, b) => (timeOf(a.date) - timeOf(b.date)) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    const known = inFile();
    return { results, unreadable, refused: null, notInFile: results.filter((r) => !known.has(r.key)).length };
  }

  /**
   * Stores a record that the classifier has passed, under a new key.
   * @param {ResultRecord} record
   * @param {number} ms the time to the millisecond, which orders results of one second
   * @returns {string} its key
   */
  function put(record, ms) {
    const s = storage();
    for (;;) {
      const random = crypto.getRandomValues(new Uint32Array(2));
      const key = `${PREFIX}${ms}.${[...random].map((n) => n.toString(16).padStart(8, '0')).join('')}`;
      // Never over another entry.
      if (s.getItem(key) !== null) continue;
      s.setItem(key, JSON.stringify(record));
      return key;
    }
  }

  /**
   * Keeps a verdict's figures ("8,6,73.0,67.0") with the date given.
   * @param {string} fields
   * @param {Date} date
   * @returns {Refusal | null} null, or why it could not
   */
  function add(fields, date) {
    const [hypertrophy = '', cancer = '', hypertrophy_index = '', cancer_index = ''] = fields.split(',');
    const record = { date: localDate(date), hypertrophy, cancer, hypertrophy_index, cancer_index };
    if (!parse(JSON.stringify(record))) return 'refused';
    try {
      put(record, date.getTime());
    } catch (e) {
      return why(e);
    }
    return null;
  }

  /**
   * Adds the results of a file that are not kept yet; changes nothing kept.
   * @param {Blob} file
   * @returns {Promise<Imported>}
   */
  async function importFile(file) {
    if (file.size > IMPORT_LIMIT) return { state: 'too-large' };
    /** @type {Uint8Array} */
    let bytes;
    try { bytes = new Uint8Array(await file.arrayBuffer()); } catch { return { state: 'unopened' }; }
    // Its lines as bytes, each without its "\n"; after a last "\n" there is no line.
    /** @type {Uint8Array[]} */
    const lines = [];
    for (let start = 0; start < bytes.length;) {
      const end = bytes.indexOf(0x0a, start);
      lines.push(bytes.subarray(start, end < 0 ? bytes.length : end));
      start = end < 0 ? bytes.length : end + 1;
    }
    // Each line as the program reads a file, a spreadsheet's copy too.
    const reads = lines.map((l, i) => judge.read(l, (i === 0 ? 1 : 0) + (i === lines.length - 1 ? 2 : 0)));
    // A file that begins with neither the header nor a result is another
    // program's (a picture, a document), as the console judges it too:
    // nothing of it is taken.
    const first = reads[0]?.kind;
    if (first !== undefined && first !== HEADER && first !== RESULT) return { state: first === NOT_TEXT ? 'not-text' : 'not-results' };

    const loaded = load();
    if (loaded.refused) return { state: loaded.refused, added: 0, already: 0, bad: [] };
    const have = new Set(loaded.results.map(line));
    /** @type {string[]} */
    const added = [];
    /** @type {number[]} */
    const bad = [];
    let already = 0;
    /** @type {Refusal | null} */
    let failed = null;
    for (const [i, { kind, text }] of reads.entries()) {
      if (kind === HEADER || kind === BLANK) continue;
      if (kind !== RESULT) {
        bad.push(i + 1);
        continue;
      }
      if (have.has(text)) {
        already += 1;
        continue;
      }
      // Once storage has refused, nothing more is written: the rest is
      // still counted and named, but not added.
      if (failed) continue;
      const [date = '', hypertrophy = '', cancer = '', hypertrophy_index = '', cancer_index = ''] = text.split(',');
      try {
        added.push(put({ date, hypertrophy, cancer, hypertrophy_index, cancer_index }, timeOf(date)));
        have.add(text);
      } catch (e) {
        failed = why(e);
      }
    }
    // What came from a file is in one.
    if (added.length) markInFile([...inFile(), ...added]);
    return { state: failed ?? 'done', added: added.length, already, bad };
  }

  /** Deletes the entries under these keys; false if storage refuses. @param {string[]} keys */
  function remove(keys) {
    try {
      const s = storage();
      for (const key of keys) if (key.startsWith(PREFIX)) s.removeItem(key);
      return true;
    } catch {
      return false;
    }
  }

  /** Calls back when another tab keeps, deletes or writes out results. @param {() => void} then */
  function watch(then) {
    window.addEventListener('storage', (e) => {
      if (e.key === null || e.key.startsWith(PREFIX) || e.key === IN_FILE) then();
    });
  }

  /** The results as CSV: the header and one line per result, as in every edition. @param {ResultRecord[]} results */
  function csv(results) {
    return [FIELDS.join(','), ...results.map(line)].join('\n') + '\n';
  }

  /** These results are now in a file (an export, a share). @param {KeptResult[]} results */
  function written(results) {
    markInFile(results.map((r) => r.key));
  }

  /** Each score's lowest and highest, as the program has them. */
  const ranges = () => ({ hypertrophy: judge.range(0), cancer: judge.range(1) });

  return { load, add, importFile, remove, watch, csv, written, ranges };
}
/** @typedef {ReturnType<typeof resultStore>} Store */

// Keeping results over time, on this device. From a verdict (the program
// says when it shows and when it is left, through run.js: offer(fields) and
// withdraw() of what keptResults() gives) until the next one, a button
// offers to keep it, with its date and figures; nothing is kept without it.
// The section #results lists what is kept (results-store.js) in a table, draws the two indexes over time (results-chart.js) once there are
// two, exports them as CSV, hands them to the device's share sheet where it
// takes a file, brings them back from a file, and deletes them, one or all.
// It says whether the browser keeps them for good, and how many are not yet
// in a file. Another tab's changes show as they happen. Every text is in
// index.html.

import { keptDate, localDate } from './dates.js';
import { byId, part as partOf } from './dom.js';
import { language, text as inLanguage } from './language.js';
import { resultChart } from './results-chart.js';
import { openStore } from './results-store.js';

// The name of the file written and shared, in every edition's format.
const FILE_NAME = 'prostate-consult-results.csv';

export const keptResults = () => {
  const opening = openStore();
  const bar = byId('result-bar');
  const button = byId('keep-result');
  const said = byId('keep-result-said');
  const left = partOf(bar, '.keep-left');
  const section = byId('results');
  /** @param {string} name */
  const part = (name) => partOf(section, `.results-${name}`);
  const list = part('list');
  const rows = partOf(section, 'tbody');
  const figure = part('chart');
  const svg = partOf(figure, 'svg', SVGSVGElement);
  const lasting = byId('results-lasting');
  const unexported = byId('results-unexported');
  const share = byId('results-share', HTMLButtonElement);
  const toResults = byId('results-link');
  const input = byId('results-import', HTMLInputElement);
  const imported = byId('results-import-said');
  const texts = byId('results-texts', HTMLTemplateElement).content;
  /** @param {string} name */
  const text = (name, date = '') => inLanguage(partOf(texts, `[data-text="${name}"]`)).replaceAll('{date}', date);

  /** @type {import('./results-store.js').Store | null} */
  let store = null;
  // The verdict on show: its figures and when it was shown.
  /** @type {{ fields: string, date: Date } | null} */
  let verdict = null;
  /** @type {import('./results-store.js').Kept} */
  let shown = { results: [], unreadable: [], refused: null, notInFile: 0 };
  // Whether the browser has confirmed that it keeps this page's storage.
  let persisted = false;
  let asked = false;

  // Shows the parts of root whose data-when is one of these states.
  /** @param {Element} root @param {string[]} states */
  function showWhen(root, states) {
    for (const e of /** @type {NodeListOf<HTMLElement>} */ (root.querySelectorAll('[data-when]'))) {
      e.hidden = !states.includes(e.dataset.when ?? '');
    }
  }

  /** @param {string} state */
  function say(state) {
    button.dataset.state = state;
    showWhen(button, [state]);
    if (state === 'offer') button.removeAttribute('aria-disabled');
    else button.setAttribute('aria-disabled', 'true');
    // Both languages' words, of which the page shows one.
    const words = state === 'offer' ? null : state === 'kept' ? partOf(texts, '[data-text="kept"]')
      : button.querySelector(`[data-when="${state}"]`);
    said.replaceChildren(...words ? [...words.cloneNode(true).childNodes] : []);
  }

  // The verdict's date and figures beside the offer, so that they are in
  // sight at once, and still known once the verdict is left.
  const time = partOf(bar, '.keep-figures time', HTMLTimeElement);
  /** @param {string} fields @param {Date} date */
  function figures(fields, date) {
    const [hypertrophy = '', cancer = '', hypertrophy_index = '', cancer_index = ''] = fields.split(',');
    /** @type {Record<string, string>} */
    const of = { hypertrophy, cancer, hypertrophy_index, cancer_index };
    for (const b of /** @type {NodeListOf<HTMLElement>} */ (bar.querySelectorAll('[data-field]'))) {
      b.textContent = of[b.dataset.field ?? ''] ?? '';
    }
    time.dateTime = date.toISOString();
    time.textContent = localDate(date);
  }

  /** @param {string} fields */
  function offer(fields) {
    verdict = { fields, date: new Date() };
    say('offer');
    figures(fields, verdict.date);
    delete bar.dataset.left;
    left.hidden = true;
    bar.hidden = false;
    // On paper after the verdict; away from one, the results alone.
    section.toggleAttribute('data-at-verdict', true);
  }

  // The verdict is no longer on show: kept, the offer has done its work; not
  // kept, it stays until the next verdict, and says once that the result
  // was not kept.
  function withdraw() {
    section.toggleAttribute('data-at-verdict', false);
    if (!verdict || bar.hidden || bar.dataset.left) return;
    if (button.dataset.state !== 'offer') {
      verdict = null;
      bar.hidden = true;
      said.textContent = '';
      return;
    }
    bar.dataset.left = 'true';
    left.hidden = false;
    said.replaceChildren(...partOf(texts, '[data-text="left"]').cloneNode(true).childNodes);
  }

  // Asked for when a result is first kept or imported, never at load: one
  // browser asks the user. Once per page, and not once the browser has
  // said yes.
  function askToLast() {
    if (asked || persisted) return;
    asked = true;
    const storage = navigator.storage;
    if (!storage || typeof storage.persist !== 'function') return;
    storage.persist().then(render, render);
  }

  // A mouse click leaves the focus where it was (in the terminal, for the
  // next key), as the page's other buttons do.
  for (const b of [button, share]) b.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', async () => {
    if (!verdict || button.dataset.state !== 'offer') return;
    const { fields, date } = verdict;
    const s = store ?? await opening;
    if (button.dataset.state !== 'offer') return;
    const failed = s.add(fields, date);
    say(failed || 'kept');
    left.hidden = true;
    if (!failed) {
      askToLast();
      render();
    }
  });

  // The way to the kept results, from wherever the page is: the section
  // scrolled into view, its title given the focus for a screen reader.
  toResults.addEventListener('mousedown', (e) => e.preventDefault());
  toResults.addEventListener('click', () => {
    const title = byId('results-title');
    title.tabIndex = -1;
    const still = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    section.scrollIntoView({ behavior: still ? 'auto' : 'smooth', block: 'start' });
    title.focus({ preventScroll: true });
  });

  // Each figure's column name, beside it where the table is laid out as a
  // block a result (a narrow window).
  const names = [...section.querySelectorAll('thead th')].slice(1, 5);

  /** @param {import('./types.js').KeptResult} r */
  function row(r) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    const time = document.createElement('time');
    time.dateTime = r.date;
    // "2026-12-20T14:05:09+09:00" as 2026年12月20日 14:05, the day and the
    // time each whole, on one line or two.
    const shown = keptDate(r.date);
    const cut = shown.lastIndexOf(' ');
    /** @param {string} t */
    const span = (t) => Object.assign(document.createElement('span'), { textContent: t });
    time.append(span(shown.slice(0, cut)), ' ', span(shown.slice(cut + 1)));
    th.append(time);
    tr.append(th);
    (/** @type {const} */ (['hypertrophy', 'cancer', 'hypertrophy_index', 'cancer_index'])).forEach((f, i) => {
      const td = document.createElement('td');
      const name = document.createElement('span');
      name.className = 'name';
      name.append(...[...names[i].childNodes].map((n) => n.cloneNode(true)));
      const figure = span(r[f]);
      figure.className = 'figure';
      td.append(name, figure);
      tr.append(td);
    });
    const td = document.createElement('td');
    td.className = 'delete';
    const del = document.createElement('button');
    del.type = 'button';
    del.append(partOf(texts, '[data-text="delete"]').cloneNode(true));
    del.setAttribute('aria-label', text('delete-name', keptDate(r.date)));
    del.addEventListener('click', () => {
      if (!window.confirm(text('confirm-delete', keptDate(r.date)))) return;
      store?.remove([r.key]);
      render();
    });
    td.append(del);
    tr.append(td);
    return tr;
  }

  let chartWidth = 0;
  // While printing: a date under every point.
  let printing = false;
  function drawChart() {
    const width = Math.floor(figure.clientWidth);
    if (figure.hidden || width <= 0) return;
    chartWidth = width;
    resultChart(svg, shown.results, width, { every: printing });
  }
  new ResizeObserver(() => { if (Math.floor(figure.clientWidth) !== chartWidth) drawChart(); }).observe(figure);
  // On paper, the chart across A4's width inside print.css's margins (186 mm
  // in CSS pixels) from whatever window it is printed (drawn again at the
  // paper's own width where the browser lays the page out for it), a date
  // under every point; for the window again after.
  const PAPER_WIDTH = 703;
  window.addEventListener('beforeprint', () => {
    printing = true;
    if (!figure.hidden) resultChart(svg, shown.results, PAPER_WIDTH, { every: true });
  });
  window.addEventListener('afterprint', () => {
    printing = false;
    chartWidth = 0;
    drawChart();
  });

  // A file of this page's CSV, to hand to the share sheet.
  const csvFile = () => new File([store ? store.csv(shown.results) : ''], FILE_NAME, { type: 'text/csv' });
  function canShareFiles() {
    try {
      return typeof navigator.share === 'function' && typeof navigator.canShare === 'function' &&
        navigator.canShare({ files: [csvFile()] });
    } catch {
      return false;
    }
  }

  async function browserKeeps() {
    try {
      return (await navigator.storage?.persisted?.()) === true;
    } catch {
      return false;
    }
  }

  /** @param {Element} where @param {number} n */
  function setCount(where, n) {
    for (const c of where.querySelectorAll('.count')) c.textContent = String(n);
  }

  // Drawn again after every change, one drawing at a time.
  /** @type {Promise<void>} */
  let drawing = Promise.resolve();
  function render() {
    drawing = drawing.then(draw, draw);
    return drawing;
  }
  async function draw() {
    const s = store ?? await opening;
    const keeps = await browserKeeps();
    shown = s.load();
    persisted = keeps;
    const { results: kept, unreadable, refused, notInFile } = shown;
    section.hidden = false;
    section.toggleAttribute('data-empty', kept.length === 0);
    part('refused').hidden = !refused;
    part('none').hidden = Boolean(refused) || kept.length > 0;
    part('import').hidden = Boolean(refused);
    // Nothing kept, nothing to warn of.
    part('notice').hidden = Boolean(refused) || kept.length === 0;
    lasting.hidden = part('notice').hidden;
    toResults.hidden = kept.length === 0;
    setCount(toResults, kept.length);
    lasting.dataset.lasting = keeps ? 'yes' : 'no';
    showWhen(lasting, [keeps ? 'yes' : 'no']);
    part('unreadable').hidden = unreadable.length === 0;
    setCount(part('unreadable'), unreadable.length);
    unexported.hidden = notInFile === 0;
    setCount(unexported, notInFile);
    list.hidden = kept.length === 0;
    share.hidden = part('send').hidden = !canShareFiles();
    rows.replaceChildren(...kept.map(row));
    figure.hidden = kept.length < 2;
    if (figure.hidden) svg.replaceChildren();
    else drawChart();
  }

  // What an export or a share did, in a line under the buttons.
  const done = part('said');
  /** @param {'exported' | 'shared'} what */
  function tellDone(what) {
    showWhen(done, [what]);
    for (const f of done.querySelectorAll('.file')) f.textContent = FILE_NAME;
  }

  byId('results-export').addEventListener('click', () => {
    if (!store) return;
    const blob = new Blob([store.csv(shown.results)], { type: 'text/csv;charset=utf-8' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = FILE_NAME;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    store.written(shown.results);
    tellDone('exported');
    render();
  });

  share.addEventListener('click', () => {
    if (!store) return;
    const s = store;
    const sent = shown.results;
    // Only a share the user saw through counts; called off, nothing left.
    navigator.share({ files: [csvFile()] }).then(() => {
      s.written(sent);
      tellDone('shared');
      render();
    }, () => {});
  });

  byId('results-clear').addEventListener('click', () => {
    if (!store || !window.confirm(text('confirm-clear'))) return;
    store.remove([...shown.results.map((r) => r.key), ...shown.unreadable]);
    render();
  });

  // What an import came to, in the parts of #results-import-said.
  /** @param {import('./results-store.js').Imported} outcome */
  function tell(outcome) {
    const parts = outcome.state === 'done' || outcome.state === 'full' || outcome.state === 'refused'
      ? ['done', ...(outcome.bad.length ? ['bad-lines'] : []), ...(outcome.state === 'done' ? [] : [outcome.state])]
      // A file refused whole: what to do instead.
      : [outcome.state, ...(outcome.state === 'not-text' || outcome.state === 'not-results' ? ['write-again'] : [])];
    showWhen(imported, parts);
    if ('added' in outcome) {
      /** @param {string} cls @param {string} value */
      const fill = (cls, value) => {
        for (const e of imported.querySelectorAll(`.${cls}`)) e.textContent = value;
      };
      fill('added', String(outcome.added));
      fill('already', String(outcome.already));
      fill('bad', String(outcome.bad.length));
      // Each language's own list, "3、7" and "3, 7", with its own separator.
      for (const e of /** @type {NodeListOf<HTMLElement>} */ (imported.querySelectorAll('.lines'))) {
        e.textContent = outcome.bad.join(e.dataset.join ?? '');
      }
    }
    imported.dataset.state = outcome.state;
  }

  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    if (!file) return;
    imported.dataset.state = 'reading';
    showWhen(imported, []);
    const s = store ?? await opening;
    const outcome = await s.importFile(file);
    // The same file can be picked again.
    input.value = '';
    if ('added' in outcome && outcome.added > 0) askToLast();
    await render();
    tell(outcome);
  });

  // The accessible names drawn in the language shown.
  language.subscribe(() => {
    if (store) render();
    if (verdict) time.textContent = localDate(verdict.date);
  });
  opening.then((s) => {
    store = s;
    // Each score's range beside its name, from the program.
    const ranges = s.ranges();
    for (const th of /** @type {NodeListOf<HTMLElement>} */ (section.querySelectorAll('thead th[data-score]'))) {
      const [lowest, highest] = ranges[/** @type {'hypertrophy' | 'cancer'} */ (th.dataset.score)];
      for (const e of th.querySelectorAll('.lowest')) e.textContent = String(lowest);
      for (const e of th.querySelectorAll('.highest')) e.textContent = String(highest);
    }
    s.watch(render);
    render();
  });
  return { offer, withdraw };
};

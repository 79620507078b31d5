// Keeping results over time, on this device only. While a verdict is on
// show (the program says when, through run.js: offer(fields) and withdraw()
// of what keptResults() gives), a button offers to keep it; nothing is kept
// without it. The section #results lists what is kept (results-store.js) in
// a table, draws the two indexes over time (results-chart.js) once there are
// two, exports them as CSV and deletes them, one or all. Another tab's
// changes show as they happen. Every text is in index.html.

import { byId, part as partOf } from './dom.js';
import { resultChart } from './results-chart.js';
import { resultStore } from './results-store.js';

export const keptResults = () => {
  const store = resultStore;
  const bar = byId('result-bar');
  const button = byId('keep-result');
  const said = byId('keep-result-said');
  const section = byId('results');
  /** @param {string} name */
  const part = (name) => partOf(section, `.results-${name}`);
  const list = part('list');
  const rows = partOf(section, 'tbody');
  const figure = part('chart');
  const svg = partOf(figure, 'svg', SVGSVGElement);
  const texts = byId('results-texts', HTMLTemplateElement).content;
  /** @param {string} name */
  const text = (name, date = '') => (partOf(texts, `[data-text="${name}"]`).textContent || '').replaceAll('{date}', date);

  // The verdict on show: its figures and when it was shown.
  /** @type {{ fields: string, date: Date } | null} */
  let verdict = null;
  /** @type {ReturnType<typeof resultStore.load>} */
  let shown = { results: [], unreadable: [], refused: null };

  /** @param {string} state */
  function say(state) {
    button.dataset.state = state;
    for (const s of /** @type {NodeListOf<HTMLElement>} */ (button.querySelectorAll('[data-when]'))) s.hidden = s.dataset.when !== state;
    if (state === 'offer') button.removeAttribute('aria-disabled');
    else button.setAttribute('aria-disabled', 'true');
    said.textContent = state === 'offer' ? '' : state === 'kept' ? text('kept')
      : (partOf(button, `[data-when="${state}"]`).textContent || '').trim();
  }

  /** @param {string} fields */
  function offer(fields) {
    verdict = { fields, date: new Date() };
    say('offer');
    bar.hidden = false;
  }

  function withdraw() {
    verdict = null;
    bar.hidden = true;
    said.textContent = '';
  }

  // A mouse click leaves the focus where it was (in the terminal, for the
  // next key), as the page's other buttons do.
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    if (!verdict || button.dataset.state !== 'offer') return;
    const failed = store.add(verdict.fields, verdict.date);
    say(failed || 'kept');
    if (!failed) render();
  });

  // "2026-12-20T14:05:09+09:00" as the table shows it.
  /** @param {string} date */
  const when = (date) => `${date.slice(0, 10)} ${date.slice(11, 19)}`;

  /** @param {import('./types.js').KeptResult} r */
  function row(r) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    const time = document.createElement('time');
    time.dateTime = r.date;
    // The day and the time each whole, on one line or two.
    const [day, clock] = when(r.date).split(' ');
    /** @param {string} t */
    const part = (t) => Object.assign(document.createElement('span'), { textContent: t });
    time.append(part(day), ' ', part(clock));
    th.append(time);
    tr.append(th);
    for (const f of /** @type {const} */ (['hypertrophy', 'cancer', 'hypertrophy_index', 'cancer_index'])) {
      const td = document.createElement('td');
      td.textContent = r[f];
      tr.append(td);
    }
    const td = document.createElement('td');
    td.className = 'delete';
    const del = document.createElement('button');
    del.type = 'button';
    del.append(partOf(texts, '[data-text="delete"]').cloneNode(true));
    del.setAttribute('aria-label', text('delete-name', when(r.date)));
    del.addEventListener('click', () => {
      if (!window.confirm(text('confirm-delete', when(r.date)))) return;
      store.remove([r.key]);
      render();
    });
    td.append(del);
    tr.append(td);
    return tr;
  }

  let chartWidth = 0;
  function drawChart() {
    const width = Math.floor(figure.clientWidth);
    if (figure.hidden || width <= 0) return;
    chartWidth = width;
    resultChart(svg, shown.results, width);
  }
  new ResizeObserver(() => { if (Math.floor(figure.clientWidth) !== chartWidth) drawChart(); }).observe(figure);

  function render() {
    shown = store.load();
    const { results, unreadable, refused } = shown;
    section.hidden = false;
    section.toggleAttribute('data-empty', results.length === 0);
    part('refused').hidden = !refused;
    part('none').hidden = Boolean(refused) || results.length > 0;
    part('unreadable').hidden = unreadable.length === 0;
    for (const c of part('unreadable').querySelectorAll('.count')) c.textContent = String(unreadable.length);
    list.hidden = results.length === 0;
    rows.replaceChildren(...results.map(row));
    figure.hidden = results.length < 2;
    if (figure.hidden) svg.replaceChildren();
    else drawChart();
  }

  byId('results-export').addEventListener('click', () => {
    const blob = new Blob([store.csv(shown.results)], { type: 'text/csv;charset=utf-8' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'prostate-consult-results.csv';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });

  byId('results-clear').addEventListener('click', () => {
    if (!window.confirm(text('confirm-clear'))) return;
    store.remove([...shown.results.map((r) => r.key), ...shown.unreadable]);
    render();
  });

  store.watch(render);
  render();
  return { offer, withdraw };
};

// The chart of the kept results: the two indexes, 0 to 100 %, over time, as
// an SVG drawn at the width it is shown at, so that its labels keep the
// page's text size on a phone as on a wide screen. The hypertrophy index is
// a solid line with round marks, the cancer index a dashed one with square
// marks, so the two tell apart without their colours. The table beside it
// holds the same figures as text; the chart itself is hidden from screen
// readers.

import { timeOf } from './results-store.js';

// Draws results (oldest first, two or more) into an <svg> width px wide;
// every: a date under every point (on paper), not only the first and last.
/**
 * @param {SVGSVGElement} svg
 * @param {import('./types.js').KeptRecord[]} results
 * @param {number} width
 * @param {{ every?: boolean }} [how]
 */
export const resultChart = (svg, results, width, { every = false } = {}) => {
  const NS = 'http://www.w3.org/2000/svg';
  const font = parseFloat(getComputedStyle(svg).fontSize) || 16;
  const height = Math.round(Math.max(10 * font, Math.min(width * 0.45, 18 * font)));
  // Room at the left for the first slanted date too.
  const left = (every ? 5.6 : 3.6) * font;
  const right = width - 1.2 * font;
  const top = 0.8 * font;
  // Dates under every point stand slanted, and need more room.
  const bottom = height - (every ? 5.2 : 2.4) * font;
  /** @param {string} name @param {Record<string, string | number>} attrs @param {string} [text] */
  const el = (name, attrs, text) => {
    const e = document.createElementNS(NS, name);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = text;
    return e;
  };
  /** @param {number} v */
  const round = (v) => Math.round(v * 10) / 10;

  // Along the time the results were kept; results all of one moment spread
  // out evenly.
  const times = results.map((r) => timeOf(r.date));
  const [first, last] = [Math.min(...times), Math.max(...times)];
  /** @param {number} i */
  const x = (i) => round(last > first ? left + (right - left) * (times[i] - first) / (last - first)
    : left + (right - left) * i / (results.length - 1));
  /** @param {number} percent */
  const y = (percent) => round(bottom - (bottom - top) * Math.min(100, Math.max(0, percent)) / 100);

  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  const parts = [];
  for (const p of [0, 50, 100]) {
    parts.push(el('line', { class: 'grid', x1: left, x2: right, y1: y(p), y2: y(p) }));
    parts.push(el('text', { class: 'label', x: left - 0.4 * font, y: y(p) + 0.35 * font, 'text-anchor': 'end' }, `${p}%`));
  }
  /** @param {import('./types.js').KeptRecord} r */
  const day = (r) => r.date.slice(0, 10);
  if (every) {
    results.forEach((r, i) => {
      const at = { x: x(i), y: bottom + 1.2 * font };
      parts.push(el('text', { class: 'label', ...at, 'text-anchor': 'end', transform: `rotate(-40 ${at.x} ${at.y})` }, day(r)));
    });
  } else {
    parts.push(el('text', { class: 'label', x: left, y: height - 0.8 * font, 'text-anchor': 'start' }, day(results[0])));
    parts.push(el('text', { class: 'label', x: right, y: height - 0.8 * font, 'text-anchor': 'end' }, day(results[results.length - 1])));
  }
  const mark = font * 0.3;
  for (const [field, cls] of /** @type {const} */ ([['hypertrophy_index', 'hypertrophy'], ['cancer_index', 'cancer']])) {
    const points = results.map((r, i) => [x(i), y(Number(r[field]))]);
    parts.push(el('polyline', { class: `series ${cls}`, points: points.map((p) => p.join(',')).join(' ') }));
    for (const [px, py] of points) {
      parts.push(cls === 'hypertrophy'
        ? el('circle', { class: `mark ${cls}`, cx: px, cy: py, r: mark })
        : el('rect', { class: `mark ${cls}`, x: round(px - mark), y: round(py - mark), width: round(2 * mark), height: round(2 * mark) }));
    }
  }
  svg.replaceChildren(...parts);
};

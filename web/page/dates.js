// Dates as the page and its paper show them, in each language's form in
// index.html (#date-form): in Japanese 2026年11月6日 12:03, the year, month
// and day, the hours and minutes. A kept date is shown at its own wall
// clock, the one it was kept at, in whatever zone the page is read now.
// Files keep their own format (results-store.js).

import { byId, part } from './dom.js';
import { language } from './language.js';

/** @typedef {{ year: number, month: number, day: number, hour: number, minute: number }} Moment */
/** @typedef {import('./language.js').Language} Language */

/** @param {Moment} m @param {Language} lang */
function shown(m, lang) {
  const form = part(byId('date-form', HTMLTemplateElement).content, `[data-lang="${lang}"]`).textContent ?? '';
  /** @param {number} n */
  const two = (n) => String(n).padStart(2, '0');
  /** @type {Record<string, string>} */
  const fill = {
    year: String(m.year), month: String(m.month), day: String(m.day), mm: two(m.month), dd: two(m.day),
    hour: two(m.hour), minute: two(m.minute),
  };
  return form.trim().replace(/\{(\w+)\}/g, (all, name) => fill[name] ?? all);
}

// "2026-11-06T12:03:23+09:00" as 2026年11月6日 12:03.
/** @param {string} date @param {Language} [lang] */
export const keptDate = (date, lang = language.shown()) => shown({
  year: Number(date.slice(0, 4)), month: Number(date.slice(5, 7)), day: Number(date.slice(8, 10)),
  hour: Number(date.slice(11, 13)), minute: Number(date.slice(14, 16)),
}, lang);

// A moment, at this device's clock.
/** @param {Date} d @param {Language} [lang] */
export const localDate = (d, lang = language.shown()) => shown({
  year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate(), hour: d.getHours(), minute: d.getMinutes(),
}, lang);

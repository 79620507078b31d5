// Dates as the page and its paper show them, in the form index.html gives
// (#date-form): the year, month and day, the hours and minutes. A kept date
// is shown at its own wall clock, the one it was kept at, in whatever zone
// the page is read now. Files keep their own format (results-store.js).

import { byId } from './dom.js';

/** @typedef {{ year: number, month: number, day: number, hour: number, minute: number }} Moment */

/** @param {Moment} m */
function shown(m) {
  const form = byId('date-form', HTMLTemplateElement).content.textContent ?? '';
  /** @type {Record<string, string>} */
  const fill = {
    year: String(m.year), month: String(m.month), day: String(m.day),
    hour: String(m.hour).padStart(2, '0'), minute: String(m.minute).padStart(2, '0'),
  };
  return form.trim().replace(/\{(\w+)\}/g, (all, name) => fill[name] ?? all);
}

// "2026-11-06T12:03:23+09:00" as 2026年11月6日 12:03.
/** @param {string} date */
export const keptDate = (date) => shown({
  year: Number(date.slice(0, 4)), month: Number(date.slice(5, 7)), day: Number(date.slice(8, 10)),
  hour: Number(date.slice(11, 13)), minute: Number(date.slice(14, 16)),
});

// A moment of now, at this device's clock.
/** @param {Date} d */
export const localDate = (d) => shown({
  year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate(), hour: d.getHours(), minute: d.getMinutes(),
});

// The page's own words in one language at a time, Japanese or English. Each
// text is in index.html in both, side by side, as elements marked
// data-lang="ja" and data-lang="en"; page.css shows only those of the
// language on the root, <html lang>, so that switching is one attribute and
// nothing is written anew. The program's screen is Japanese whatever the
// page's language, and is marked lang="ja" where it is drawn.
//
// The language is the one last chosen with the switch on this device, else
// Japanese where the browser's first language is Japanese, else English.
// A script that needs a text as a string (a dialog's question, an
// accessible name) takes it with text(), in the language shown, and draws
// it again after a switch (subscribe()). head.js sets it before the page's
// first paint, from first().

const KEY = 'pc-language';

/** @typedef {'ja' | 'en'} Language */

/** @returns {Language} */
export function first() {
  try {
    const kept = localStorage.getItem(KEY);
    if (kept === 'ja' || kept === 'en') return kept;
  } catch { /* no storage: the browser's language */ }
  const [wanted = ''] = navigator.languages?.length ? navigator.languages : [navigator.language || ''];
  return /^ja\b/i.test(wanted) ? 'ja' : 'en';
}

/** @type {Set<(shown: Language) => void>} */
const listeners = new Set();

export const language = {
  /** @returns {Language} */
  shown: () => (document.documentElement.lang === 'en' ? 'en' : 'ja'),
  /** @param {Language} next */
  show(next) {
    if (document.documentElement.lang === next) return;
    document.documentElement.lang = next;
    for (const f of listeners) f(next);
  },
  /** @param {(shown: Language) => void} f @returns {() => void} */
  subscribe(f) {
    listeners.add(f);
    return () => { listeners.delete(f); };
  },
};

// The text of an element of index.html in the language shown: its own text
// without the parts of the other language.
/** @param {Element | DocumentFragment} element */
export function text(element) {
  const copy = element.cloneNode(true);
  if (!(copy instanceof Element || copy instanceof DocumentFragment)) return '';
  for (const other of copy.querySelectorAll(`[data-lang]:not([data-lang="${language.shown()}"])`)) other.remove();
  return (copy.textContent || '').replace(/\s+/g, ' ').trim();
}

// The page in its language from the start, and the switch (button: it
// shows the other language's name, in that language) that goes to the
// other one and keeps the choice on this device.
/** @param {HTMLElement} button */
export const languages = (button) => {
  language.show(first());
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    const next = language.shown() === 'ja' ? 'en' : 'ja';
    try { localStorage.setItem(KEY, next); } catch { /* for this page only */ }
    language.show(next);
  });
};

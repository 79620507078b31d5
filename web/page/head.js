// The page's first moments, from its head (a few lines that hold up nothing
// but the parsing of a page already in hand):
// - its language, set before the first paint, so that the page's own words
//   show in it from the start and nothing moves when its scripts come
//   (language.js);
// - keys typed over the first screen, which the page's HTML shows, kept
//   until the page's script takes them (keys.js: window.pcTypedEarly());
// - the program's module and the page's script, asked for once the first
//   screen has painted where the reading view shows it: on a slow network
//   and a slow phone the screen shows from the HTML and the style sheet
//   alone, with no script's bytes in the way. The page's script comes
//   first: the page works while the module comes (program.js).

import { first } from './language.js';

document.documentElement.lang = first();

/** @type {KeyboardEvent[]} */
const typed = [];
/** @param {KeyboardEvent} e */
const keep = (e) => { typed.push(e); };
document.addEventListener('keydown', keep);
window.pcTypedEarly = () => {
  document.removeEventListener('keydown', keep);
  return typed.splice(0);
};

let asked = false;
const load = () => {
  if (asked) return;
  // Not before the whole page has been parsed (on a slow network its start
  // can paint long before its end has come): the page's script finds its
  // elements there.
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', load, { once: true });
    return;
  }
  asked = true;
  for (const src of ['main.js', 'prostate-consult.js']) {
    const script = document.createElement('script');
    script.src = src;
    // In this order, each once the one before has run.
    script.async = false;
    document.head.append(script);
  }
};
// A page that is not shown paints nothing: it loads at once, so that it is
// ready when shown; so does one in an engine that tells no paints, and one
// whose first paint holds nothing of the program (the title over a wide
// window, until the grid: layout.css).
const gridFirst = getComputedStyle(document.documentElement).getPropertyValue('--first-view').trim() === 'grid';
if (gridFirst || document.visibilityState === 'hidden' || !PerformanceObserver.supportedEntryTypes?.includes('paint')) {
  load();
} else {
  new PerformanceObserver((list, observer) => {
    if (!list.getEntries().some((e) => e.name === 'first-contentful-paint')) return;
    observer.disconnect();
    load();
  }).observe({ type: 'paint', buffered: true });
  document.addEventListener('visibilitychange', load, { once: true });
}

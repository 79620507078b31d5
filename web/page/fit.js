// Fitting the page to the window. The grid stays 80x25 and its font is as
// large as the window allows with the tools and the key pad in sight, the pad
// under the grid or, where that leaves the text clearly larger (a wide low
// window), beside it. Where even so the grid's text would be smaller than
// the browser's own text size (a phone held upright, a narrow or zoomed-in
// window), the page shows the reading view instead (reading.js): the same
// screen in reading order, in large text that reflows. The view toggle
// switches between the two, and the choice holds for the session.
//
// The page is laid out at once (main.js). Before any script has run,
// layout.css makes the same choice of view from the window's size: the
// reading view shows the first screen from the page's HTML, in the system's
// fonts; the grid shows nothing until its font has come, so nothing moves
// when it appears.

import { byId } from './dom.js';

// main: the page's layout grid; container: the screen's grid (#screen);
// cols, rows: its size in cells. Returns fit(): lays the page out for the
// window and gives the grid's font size in CSS pixels (MIN where the
// reading view is chosen without measuring the grid); fit.toggle() shows
// the other view, to be fitted again.
/**
 * @param {HTMLElement} main
 * @param {HTMLElement} container
 * @param {number} cols
 * @param {number} rows
 */
export const fitter = (main, container, cols, rows) => {
  // Font sizes whose cell (half an em) is a whole number of device pixels,
  // and of CSS pixels where a CSS pixel is a whole number of device pixels:
  // WebKit rounds each glyph's advance to a whole pixel (WebKitGTK to a CSS
  // pixel, at a scale of 2 or 3 as well), and a cell of a fraction would
  // pull every row off its columns.
  const dpr = window.devicePixelRatio || 1;
  const STEP = Number.isInteger(dpr) ? 2 : 2 / dpr;
  const MIN = 6;
  const KEY = 'pc-view';
  // The choice, also where the browser keeps no session storage.
  /** @type {string | null} */
  let picked = null;

  // The grid's size at a font size: its rows are one em high (the page's
  // font has line metrics of one em) and its columns half an em wide.
  /** @param {number} size */
  function grid(size) {
    return { width: size * cols / 2, height: size * rows };
  }

  /** @param {Element} el */
  function outerHeight(el) {
    const style = getComputedStyle(el);
    return el.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }

  // The whole room inside the page's padding: its width, and the height of
  // the layout viewport (on a phone, the height with the address bar shown,
  // which stays put while the bar comes and goes).
  function inside() {
    const style = getComputedStyle(main);
    const view = document.documentElement;
    const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = view.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    return { style, view, width, height, rem: parseFloat(getComputedStyle(view).fontSize) };
  }

  // The room left for the grid with the pad under it and beside it, from
  // one layout of the page (the pad under the grid) and the pad's measures
  // beside it (layout.css).
  function rooms() {
    main.dataset.view = 'grid';
    main.dataset.layout = 'below';
    const { style, view, width, height, rem } = inside();
    const tools = outerHeight(byId('tools'));
    const below = { width, height: height - tools - outerHeight(byId('keypad')) };
    // Beside, the column of the tools and the pad keeps its width; the
    // window's height must hold them. In a window taller than wide it could
    // only make the text smaller.
    /** @param {string} name */
    const number = (name) => parseFloat(style.getPropertyValue(name));
    const upright = view.clientHeight >= view.clientWidth;
    const beside = upright || number('--side-least') * rem > height ? { width: 0, height: 0 }
      : { width: width - number('--side-width') * rem - parseFloat(style.columnGap), height };
    return { below, beside, rem };
  }

  // The cell the page's font has (half an em by one em, web/font/subset.py),
  // in steps.
  /** @param {{width: number, height: number}} space */
  function largest(space) {
    return Math.max(MIN, Math.floor(Math.min(space.width / (cols / 2), space.height / rows) / STEP) * STEP);
  }

  function chosen() {
    try { return sessionStorage.getItem(KEY) || picked; } catch { return picked; }
  }

  // Whether the grid's text would be smaller than the browser's own even
  // with the whole window to itself (a phone held upright): then the
  // reading view is chosen without laying the page out as the grid to
  // measure it, which on a slow phone costs as much as the first screen's
  // own layout.
  function tooSmall() {
    const whole = inside();
    return largest(whole) < whole.rem;
  }

  /** @type {{(): number, toggle(): void}} */
  const fit = () => {
    const pick = chosen();
    if (pick !== 'grid' && tooSmall()) {
      main.dataset.view = 'reading';
      main.dataset.layout = 'below';
      return MIN;
    }
    // The grid's box from the last fit must not widen the page now.
    container.style.width = container.style.height = '0px';
    const spaces = rooms();
    const fonts = { below: largest(spaces.below), beside: largest(spaces.beside) };
    // The pad under the grid reads more naturally; beside it only when
    // that makes the text clearly larger.
    const layout = spaces.beside.height > 0 && fonts.beside >= fonts.below * 1.1 ? 'beside' : 'below';
    const size = fonts[layout];
    main.dataset.view = pick === 'grid' || pick === 'reading' ? pick : size >= spaces.rem ? 'grid' : 'reading';
    main.dataset.layout = layout;
    const g = grid(size);
    container.style.width = `${g.width}px`;
    container.style.height = `${g.height}px`;
    main.style.setProperty('--grid-width', `${g.width}px`);
    return size;
  };

  // The other view, for the rest of the session.
  fit.toggle = () => {
    const next = main.dataset.view === 'reading' ? 'grid' : 'reading';
    picked = next;
    try { sessionStorage.setItem(KEY, next); } catch { /* kept for this page only */ }
    main.dataset.view = next;
    window.scrollTo(0, 0);
  };
  return fit;
};

export const GRID = { cols: 80, rows: 25 };
export const FONT = '"Noto Sans Mono CJK JP", "Source Han Code JP", "BIZ UDGothic", "MS Gothic", "Osaka-Mono", monospace';

// The font asked for, done once it is there (or plainly late).
export const fontReady = () => Promise.race([
  document.fonts.load(`16px ${FONT}`),
  new Promise((resolve) => setTimeout(resolve, 3000)),
]).catch(() => {});

// The grid: the screen drawn as 25 rows of real text in the page's font, each
// row's text exactly the console's row (a two-column character once), in
// runs of cells that look alike, with colours, underline, blink (blink.js)
// and the cursor, which shows while the program waits for a key. Drawn
// while it shows, and once it comes into view (a phone reads the reading
// view). The rows the site was built with (first_screen.mjs: the program's
// first screen) stay until the program has drawn a screen of its own, not
// the blank a fresh run starts from; where that is the same screen, they
// stay as they are.

import { lookSpan } from './look.js';
import { blankScreen, screenKey } from './screen.js';

/** @typedef {import('./types.js').Cell} Cell */

// element: #screen, which gets the rows as its children; screen: the store.
/**
 * @param {HTMLElement} element
 * @param {typeof import('./screen.js').screen} screen
 */
export const grid = (element, screen) => {
  let baked = element.children.length === screen.ROWS;
  /** @type {HTMLElement[]} */
  const rows = baked ? /** @type {HTMLElement[]} */ ([...element.children]) : Array.from({ length: screen.ROWS }, () => {
    const div = document.createElement('div');
    div.className = 'row';
    // The screen reader gets the text in reading order (reader.js).
    div.setAttribute('aria-hidden', 'true');
    return div;
  });
  if (!baked) element.replaceChildren(...rows);
  /** @type {Cell[][]} */
  const drawn = [];
  let cursorRow = 0;

  /** @param {Cell} c */
  const look = (c) => `${c.fg}/${c.bg}/${c.underline}/${c.blink}`;
  /** @param {Cell[]} cells @param {boolean} at */
  function run(cells, at) {
    const span = lookSpan(cells.map((c) => c.ch).join(''), cells[0]);
    if (at) span.classList.add('cursor');
    return span;
  }

  /** @param {HTMLElement} div @param {Cell[]} cells @param {number} cursorColumn */
  function drawRow(div, cells, cursorColumn) {
    const spans = [];
    // The cursor's cell (the first column of a two-column character) is a
    // run of its own.
    let cursorAt = cursorColumn - 1;
    if (cursorAt > 0 && cells[cursorAt] && cells[cursorAt].width === 0) cursorAt -= 1;
    for (let x = 0; x < cells.length;) {
      let end = x + (cells[x].width || 1);
      if (x !== cursorAt) {
        while (end < cells.length && end !== cursorAt && look(cells[end]) === look(cells[x])) end++;
      }
      spans.push(run(cells.slice(x, end), x === cursorAt));
      x = end;
    }
    div.replaceChildren(...spans);
  }

  /** @param {import('./types.js').Snapshot} s */
  function draw(s) {
    const [row, column] = s.cursor;
    if (baked) {
      if (blankScreen(s)) return;
      baked = false;
      if (element.dataset.key === screenKey(s)) {
        s.rows.forEach((cells, y) => { drawn[y] = cells; });
        cursorRow = row;
        return;
      }
    }
    s.rows.forEach((cells, y) => {
      const here = y === row - 1;
      if (drawn[y] === cells && !here && y !== cursorRow - 1) return;
      drawn[y] = cells;
      drawRow(rows[y], cells, here ? column : 0);
    });
    cursorRow = row;
  }

  const main = element.closest('main');
  const shown = () => !main || main.dataset.view === 'grid';
  let stale = false;
  screen.subscribe((s) => {
    if (shown()) draw(s);
    else stale = true;
  });
  if (main) {
    new MutationObserver(() => {
      if (stale && shown()) { stale = false; draw(screen.get()); }
    }).observe(main, { attributes: true, attributeFilter: ['data-view'] });
  }
};

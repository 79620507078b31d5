// The screen as the program draws it: the one store every view of the page
// draws from (the grid, the reading view, print, save, copy, the screen
// reader's text). The module hands it the cells that changed after each run
// of output (src/platform/web/page.cpp); views subscribe to it.
//
//   screen.get()   the snapshot {cursor: [row, column], rows}: 25 rows of
//                     80 cells {ch, width, fg, bg, underline, blink}; ch ' '
//                     for a blank and '' for the right half of a two-column
//                     character, whose first column has width 2 and the
//                     right half 0; fg and bg 0-7, -1 the default; the cursor
//                     1-based.
//   screen.subscribe(fn)  fn(snapshot) after each drawn update; gives a
//                     function that ends the subscription.
//   screen.clears  how many times the screen was cleared (a fresh run
//                     counts too): a view can tell a screen drawn anew.
// window.pcScreen() is screen.get(), for tests and automation (main.js).
//   blankScreen(snapshot)  whether nothing is drawn on it, as on a fresh
//                     run's screen.
//   screenKey(snapshot)  a short key of all it shows, the cursor too: the
//                     views tell by it that the screen the site was built
//                     with (first_screen.mjs) is the one the program draws.

/** @typedef {import('./types.js').Snapshot} Snapshot */
/** @typedef {import('./types.js').Cell} Cell */

/** @param {Snapshot} snapshot */
export const blankScreen = (snapshot) => !snapshot.rows.some((row) => row.some((c) => c.ch !== ' '));

/** @param {Snapshot} snapshot */
export const screenKey = (snapshot) => {
  const text = snapshot.cursor.join() + snapshot.rows.map((row) => row
    .map((c) => `${c.ch}${c.width}${c.fg}${c.bg}${c.underline ? 'u' : ''}${c.blink ? 'b' : ''}`).join('')).join('\n');
  // FNV-1a, 32 bits.
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return `${text.length.toString(36)}-${(hash >>> 0).toString(36)}`;
};

export const screen = (() => {
  const ROWS = 25;
  const COLUMNS = 80;
  /** @returns {Cell[]} */
  const blankRow = () => Array.from({ length: COLUMNS },
    () => ({ ch: ' ', width: 1, fg: -1, bg: -1, underline: false, blink: false }));
  let rows = Array.from({ length: ROWS }, blankRow);
  /** @type {[number, number]} */
  let cursor = [1, 1];
  /** @type {((s: Snapshot) => void)[]} */
  const listeners = [];
  /** @returns {Snapshot} */
  const snapshot = () => ({ cursor: [cursor[0], cursor[1]], rows });
  const notify = () => { const s = snapshot(); for (const fn of listeners) fn(s); };

  return {
    ROWS,
    COLUMNS,
    clears: 0,
    get: snapshot,
    /** @param {(s: Snapshot) => void} fn */
    subscribe(fn) {
      listeners.push(fn);
      return () => { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); };
    },
    // A fresh run: a blank screen.
    reset() {
      rows = Array.from({ length: ROWS }, blankRow);
      cursor = [1, 1];
      // A fresh run counts as a clear.
      this.clears += 1;
      notify();
    },
    // Takes one update from the module and tells the views; gives the number
    // of bells it carried.
    /** @param {string} text */
    apply(text) {
      const lines = text.split('\n');
      const [row, column, bells, clears] = lines[0].split(' ').map(Number);
      rows = rows.slice();
      for (const line of lines.slice(1)) {
        if (!line) continue;
        const [at, widths, looks, chars] = line.split('\t');
        const characters = Array.from(chars);
        let next = 0;
        const cells = [];
        for (let x = 0; x < COLUMNS; x++) {
          const width = Number(widths[x]);
          const flags = Number(looks[3 * x + 2]);
          cells.push({
            ch: width ? characters[next++] : '',
            width,
            fg: Number(looks[3 * x]) - 1,
            bg: Number(looks[3 * x + 1]) - 1,
            underline: (flags & 1) !== 0,
            blink: (flags & 2) !== 0,
          });
        }
        rows[Number(at) - 1] = cells;
      }
      cursor = [row, column];
      this.clears += clears;
      notify();
      return bells;
    },
  };
})();

// Printing the screen. The page's grid does not print well (its font is
// sized to the window, its colours are for a dark screen, its blinking text
// may be in its dimmer phase), so the page keeps a printout that only
// print.css shows, drawn from the screen (screen.js) after every change, so
// that whatever starts the printing (the Print button, Ctrl-P, the browser's
// menu) prints the screen as it is: the 80x25 grid at a size that fits A4,
// in a palette made for white paper, every blinking text in full, with the
// page's title, the date and time of printing and the disclaimer.

import { localDate } from './dates.js';
import { byId, part } from './dom.js';
import { ink, paper as screenPaper } from './palette.js';

// screen: the store; focusBack(event): the focus back to the screen;
// font(): the grid's font, asked for and there (main.js), which the Print
// button waits for (a phone may not have fetched it yet).
/**
 * @param {typeof import('./screen.js').screen} screen
 * @param {(event?: MouseEvent) => void} focusBack
 * @param {() => Promise<void>} font
 */
export const printing = (screen, focusBack, font) => {
  const printout = document.createElement('section');
  printout.id = 'printout';
  printout.hidden = true;
  const head = document.createElement('p');
  head.className = 'print-head';
  const title = document.createElement('span');
  // The time of printing, in the page's words (index.html's #print-texts).
  const when = /** @type {HTMLElement} */ (part(byId('print-texts', HTMLTemplateElement).content, '[data-text="printed"]').cloneNode(true));
  head.append(title, ' ', when);
  const grid = document.createElement('div');
  grid.className = 'print-grid';
  grid.lang = 'ja';
  printout.append(head, grid);
  byId('screen').after(printout);
  const disclaimer = document.getElementById('disclaimer');
  if (disclaimer) {
    const copy = /** @type {HTMLElement} */ (disclaimer.cloneNode(true));
    copy.removeAttribute('id');
    copy.className = 'print-disclaimer';
    printout.append(copy);
  }

  // Colours for paper: the default background is the paper's white, a
  // coloured one a light tint of its colour; each ink is its screen colour
  // (black for white and greys), darkened until it stands out 7:1 against
  // what lies under it.
  /** @param {string} h @returns {number[]} */
  const rgb = (h) => { const n = parseInt(h.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255]; };
  /** @param {number[]} c */
  const css = (c) => '#' + c.map((v) => v.toString(16).padStart(2, '0')).join('');
  /** @param {number[]} c */
  function luminance(c) {
    const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  /** @param {number[]} a @param {number[]} b */
  function contrast(a, b) {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  }
  const WHITE = [255, 255, 255];
  /** @type {Map<string, {color: string, background: string}>} */
  const looks = new Map();
  /** @param {string} fg @param {string | null} bg @returns {{color: string, background: string}} */
  function paper(fg, bg) {
    const key = fg + ' ' + bg;
    if (!looks.has(key)) {
      const back = bg ? rgb(bg).map((v) => Math.round(255 + (v - 255) * 0.3)) : WHITE;
      const screen = rgb(fg);
      let ink = Math.max(...screen) - Math.min(...screen) < 40 ? [0, 0, 0] : screen;
      for (let k = 1; contrast(ink, back) < 7 && k > 0;) {
        k = Math.max(0, k - 0.05);
        ink = screen.map((v) => Math.round(v * k));
      }
      looks.set(key, { color: css(ink), background: bg ? css(back) : '' });
    }
    return /** @type {{color: string, background: string}} */ (looks.get(key));
  }

  // The time of printing, in each language's form of a date.
  function stamped() {
    const now = new Date();
    for (const s of when.querySelectorAll('.stamp')) {
      s.textContent = localDate(now, s.closest('[data-lang="en"]') ? 'en' : 'ja');
    }
  }

  /** @type {import('./types.js').Cell[][]} */
  const drawn = [];
  /** @param {import('./types.js').Snapshot} snapshot */
  function draw(snapshot) {
    snapshot.rows.forEach((row, y) => {
      if (drawn[y] === row) return;
      drawn[y] = row;
      // Runs of characters that look alike, each as wide as its cells.
      /** @type {{key: string, look: {color: string, background: string}, underline: boolean, columns: number, text: string}[]} */
      const runs = [];
      for (const c of row) {
        if (!c.width) continue;
        const look = paper(ink(c.fg), c.bg < 0 ? null : screenPaper(c.bg));
        const key = `${look.color} ${look.background} ${c.underline}`;
        const last = runs[runs.length - 1];
        if (last && last.key === key) {
          last.text += c.ch;
          last.columns += c.width;
        } else {
          runs.push({ key, look, underline: c.underline, columns: c.width, text: c.ch });
        }
      }
      grid.children[y].replaceChildren(...runs.map((r) => {
        const span = document.createElement('span');
        span.textContent = r.text;
        span.style.width = `${r.columns / 2}em`;
        span.style.color = r.look.color;
        if (r.look.background) span.style.backgroundColor = r.look.background;
        if (r.underline) span.style.textDecoration = 'underline';
        return span;
      }));
    });
    stamped();
  }
  grid.replaceChildren(...Array.from({ length: screen.ROWS }, () => {
    const div = document.createElement('div');
    div.className = 'print-row';
    return div;
  }));
  // The program's name, which is Japanese in either language.
  title.textContent = document.title;
  title.lang = 'ja';
  draw(screen.get());
  screen.subscribe(draw);

  // The time of printing, as late as the browser says.
  window.addEventListener('beforeprint', stamped);
  const button = byId('print');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', (e) => {
    font().then(() => window.print());
    focusBack(e);
  });
};

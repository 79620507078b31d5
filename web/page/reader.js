// The screen for screen readers. The grid's rows are hidden from
// assistive technology, so each time the program waits for a key (or has
// ended) the screen's text goes, line by line, into a visually hidden region
// of the page, which is also a polite live region: after a clear the whole
// screen is announced, top to bottom; otherwise only the lines that are new.
// The frame pieces are left out, lines of nothing but rules too, and a
// framed panel beside text is read after that text, not across it.
// screen: the store.

import { byId } from './dom.js';

/** @param {typeof import('./screen.js').screen} screen */
export const reader = (screen) => {
  const region = document.createElement('section');
  region.id = 'screen-text';
  region.className = 'visually-hidden';
  // Named as the grid is, in the page's language; the program's words.
  region.setAttribute('aria-labelledby', 'screen-name');
  region.lang = 'ja';
  region.setAttribute('aria-live', 'polite');
  byId('screen').after(region);

  // The screen is read anew after each clear.
  let clearsRead = -1;

  // Rows of cells: each character where it starts, '' on the right half of
  // a wide one.
  const grid = () => screen.get().rows.map((row) => row.map((c) => c.ch));

  /** @param {string[]} cells @param {number} from @param {number} [to] */
  const text = (cells, from, to) => cells.slice(from, to).join('').replace(/[＊－｜]/g, ' ')
    .replace(/\s+/g, ' ').trim();

  // The first frame on the screen: ＊ corners on a top row, ｜ sides below
  // them down to a bottom row of ＊ corners. right is the first column past it.
  /** @param {string[][]} g */
  function frame(g) {
    for (let top = 0; top < g.length; top++) {
      for (let left = g[top].indexOf('＊'); left >= 0; left = g[top].indexOf('＊', left + 1)) {
        if (g[top][left + 2] !== '－') continue;
        const corner = g[top].indexOf('＊', left + 2);
        if (corner < 0) continue;
        for (let bottom = top + 1; bottom < g.length; bottom++) {
          const [l, r] = [g[bottom][left], g[bottom][corner]];
          if (l === '＊' && r === '＊') return { top, bottom, left, right: corner + 2 };
          if (l !== '｜' || r !== '｜') break;
        }
      }
    }
    return null;
  }

  // The screen's lines in reading order.
  function lines() {
    const g = grid();
    const all = [];
    const box = frame(g);
    let y = 0;
    if (box) {
      for (; y < box.top; y++) all.push(text(g[y], 0));
      const beside = [];
      const inside = [];
      const past = [];
      for (; y <= box.bottom; y++) {
        beside.push(text(g[y], 0, box.left));
        inside.push(text(g[y], box.left, box.right));
        past.push(text(g[y], box.right));
      }
      // Text beside the frame that goes on below it stays with its column.
      for (; y < g.length && text(g[y], 0, box.left) && !text(g[y], box.left); y++) beside.push(text(g[y], 0, box.left));
      all.push(...beside, ...inside, ...past);
    }
    for (; y < g.length; y++) all.push(text(g[y], 0));
    return all.filter((l) => /[\p{L}\p{N}]/u.test(l));
  }

  /** @param {string} t */
  function line(t) {
    const p = document.createElement('p');
    p.textContent = t;
    return p;
  }

  function show() {
    const next = lines();
    if (clearsRead !== screen.clears) {
      clearsRead = screen.clears;
      region.replaceChildren(...next.map(line));
      return;
    }
    // Lines that stay are left in place, so that only the new ones are
    // announced.
    let at = region.firstElementChild;
    for (const t of next) {
      let same = at;
      while (same && same.textContent !== t) same = same.nextElementSibling;
      if (same) {
        while (at && at !== same) { const gone = at; at = at.nextElementSibling; gone.remove(); }
        at = same.nextElementSibling;
      } else {
        region.insertBefore(line(t), at);
      }
    }
    while (at) { const gone = at; at = at.nextElementSibling; gone.remove(); }
  }

  // The program may already wait: this file can load after it has started.
  const drawn = () => { if (['waiting', 'ended'].includes(document.body.dataset.state || '')) show(); };
  new MutationObserver(drawn).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  drawn();
};

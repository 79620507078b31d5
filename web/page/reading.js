// The reading view (#reading): the screen's text in reading order, large and
// reflowing, for windows where the 80x25 grid would draw it too small to read.
// It draws from the screen model (screen.js) alone. The order comes from the
// cells: a frame of ＊ corners, － rules and ｜ sides splits the rows it spans
// into the text left of it, the text inside it (then its caption, if its top
// rule carries one) and the text right of it; the frame's own pieces are
// dropped. Rows that run on from one to the next (each reaching the right
// edge of its neighbours) join into one paragraph, so that prose reflows,
// and so does a sentence that goes on into a row indented under it or past
// a blank row; rows laid out as a table (runs of spaces inside), bars and
// rules stay rows of their own and keep their spaces.

import { lookSpan } from './look.js';
import { blankScreen, screenKey } from './screen.js';

/** @typedef {import('./types.js').Cell} Cell */
/** @typedef {{ from: number, cells: Cell[] }} Segment */
/** @typedef {{ framed: boolean, rows: Segment[] }} Block */
/** @typedef {{ start: number, end: number, cells: Cell[], text: string }} Line */
/** @typedef {{ indent: number, gap: boolean, cells: Cell[] }} Paragraph */
/** @typedef {import('./types.js').Look & { text: string }} Run */

const CORNER = '＊';
const RULE = '－';
const SIDE = '｜';

// A frame whose top rule is on row `top`: its top and bottom rows, its
// left and right corner columns.
/** @param {Cell[][]} rows @param {number} top */
function frameAt(rows, top) {
  const row = rows[top];
  for (let left = 0; left < row.length; left++) {
    if (row[left].ch !== CORNER || !row[left + 2] || row[left + 2].ch !== RULE) continue;
    let right = left + 2;
    while (right < row.length && row[right].ch !== CORNER) right++;
    if (right >= row.length) continue;
    for (let bottom = top + 1; bottom < rows.length; bottom++) {
      const [l, r] = [rows[bottom][left].ch, rows[bottom][right].ch];
      if (l === CORNER && r === CORNER) return { top, bottom, left, right };
      if (l !== SIDE || r !== SIDE) break;
    }
  }
  return null;
}

/** @param {Cell} cell */
const blank = (cell) => cell.ch === ' ' || cell.ch === '';
// A segment of a row: its cells from column `from` up to `to`.
// drop(cell) tells a frame's piece, which becomes a blank.
/** @type {(row: Cell[], from: number, to: number, drop?: (c: Cell) => boolean) => Segment} */
const segment = (row, from, to, drop = () => false) =>
  ({ from, cells: row.slice(from, to).map((c) => (drop(c) ? { ...c, ch: ' ' } : c)) });
/** @param {Segment} seg */
const hasText = (seg) => seg.cells.some((c) => !blank(c));

// The screen as blocks in reading order, each { framed, rows: [segment] }.
/** @param {Cell[][]} rows */
function blocks(rows) {
  /** @type {Block[]} */
  const out = [];
  /** @type {Block | null} */
  let open = null;
  /** @param {Segment} seg */
  const plain = (seg) => {
    if (!open) out.push(open = { framed: false, rows: [] });
    open.rows.push(seg);
  };
  for (let y = 0; y < rows.length;) {
    const box = frameAt(rows, y);
    if (!box) {
      plain(segment(rows[y], 0, rows[y].length));
      y++;
      continue;
    }
    open = null;
    const { top, bottom, left, right } = box;
    const width = rows[y].length;
    const beside = [];
    const inside = [];
    const past = [];
    // The rule and corners on the top and bottom rows, the sides between.
    /** @param {Cell} c */
    const edge = (c) => c.ch === RULE || c.ch === CORNER;
    for (y = top; y <= bottom; y++) {
      beside.push(segment(rows[y], 0, left));
      if (y === top || y === bottom) inside.push(segment(rows[y], left, right + 2, edge));
      else inside.push(segment(rows[y], left + 2, right));
      past.push(segment(rows[y], right + 2, width));
    }
    // Text beside the frame that goes on below it stays with its column.
    for (; y < rows.length && hasText(segment(rows[y], 0, left)) && !hasText(segment(rows[y], left, width)); y++) {
      beside.push(segment(rows[y], 0, left));
    }
    out.push({ framed: false, rows: beside }, { framed: true, rows: inside }, { framed: false, rows: past });
  }
  return out;
}

const LETTER = /[\p{L}\p{N}]/u;
// A row as { start, end, cells } in columns of its block, blanks trimmed.
/** @param {Segment} seg @returns {Line} */
function trimmed(seg) {
  let a = 0;
  let b = seg.cells.length;
  while (a < b && blank(seg.cells[a])) a++;
  while (b > a && blank(seg.cells[b - 1])) b--;
  const cells = seg.cells.slice(a, b).filter((c) => c.width !== 0);
  const text = cells.map((c) => c.ch).join('');
  return { start: seg.from + a, end: seg.from + b, cells, text };
}

// A block's rows as paragraphs: { indent (columns), gap (after a blank
// row), cells }.
/** @param {Block} block @returns {Paragraph[]} */
function paragraphs(block) {
  const lines = block.rows.map(trimmed);
  const shown = lines.filter((l) => l.cells.length);
  if (!shown.length) return [];
  const margin = Math.min(...shown.map((l) => l.start));
  // Rows that may run on: prose, not a table's row, a rule or a bar of
  // marks (the panel's scales and star bars).
  /** @param {Line} l */
  const prose = (l) => l.cells.length > 0 && LETTER.test(l.text) && !/ {2}|\||([^\p{L}\p{N}])\1\1/u.test(l.text);
  // Where a sentence goes on: a row that ends in none of these.
  /** @param {Line} l */
  const ended = (l) => /[。．.！？!?]$/.test(l.text);
  // The right edge a row was wrapped at, from the rows above and below it
  // that start where it does: a row that reaches it runs on into the next.
  /** @param {number} i */
  const edge = (i) => Math.max(...[lines[i - 1], lines[i], lines[i + 1]]
    .filter((l) => l && l.cells.length && l.start === lines[i].start).map((l) => l.end));
  /** @param {number} i */
  const reaches = (i) => lines[i].end >= edge(i) - 2;
  // The block's widest prose: a first row that reaches it goes on into a
  // row indented under it (a question's hanging indent).
  const widest = Math.max(0, ...lines.filter(prose).map((l) => l.end));
  /** @type {Paragraph[]} */
  const out = [];
  /** @type {Paragraph | null} */
  let last = null;
  // The row the open paragraph ends with, how many rows it has, and
  // whether a blank row followed.
  let before = -1;
  let rows = 0;
  let gap = false;
  lines.forEach((l, i) => {
    if (!l.cells.length) { gap = out.length > 0; return; }
    const prev = lines[before];
    const runsOn = last && prev && prose(l) && prose(prev) && (gap
      // A sentence of wrapped rows cut by a blank row, the next part
      // indented anew (not a heading over a paragraph).
      ? before === i - 2 && rows > 1 && !ended(prev) && reaches(before)
      : (prev.start === l.start && reaches(before)) ||
        (l.start > prev.start && !ended(prev) && prev.end >= widest - 2));
    if (last && runsOn) {
      // Latin letters or figures at the join keep a space between them.
      if (/[\x21-\x7e]$/.test(prev.text) || /^[\x21-\x7e]/.test(l.text)) last.cells.push({ ...l.cells[0], ch: ' ' });
      last.cells.push(...l.cells);
      rows++;
    } else {
      out.push(last = { indent: l.start - margin, gap, cells: [...l.cells] });
      rows = 1;
    }
    gap = false;
    before = i;
  });
  return out;
}

// The screen (a snapshot of screen.js) in reading order: a list of
// { framed, paragraphs }, each paragraph { indent, gap, rule, runs }, each run
// { text, fg, bg, underline, blink } of cells that look alike.
/** @param {import('./types.js').Snapshot} snapshot */
export const readingOrder = (snapshot) => blocks(snapshot.rows).map((block) => ({
  framed: block.framed,
  paragraphs: paragraphs(block).map((p) => {
    /** @type {Run[]} */
    const runs = [];
    for (const c of p.cells) {
      const prev = runs[runs.length - 1];
      if (prev && prev.fg === c.fg && prev.bg === c.bg && prev.underline === c.underline && prev.blink === c.blink) {
        prev.text += c.ch;
      } else {
        runs.push({ text: c.ch, fg: c.fg, bg: c.bg, underline: c.underline, blink: c.blink });
      }
    }
    // A rule (one character repeated) is a line across, not text to wrap.
    const rule = p.cells.length > 3 && p.cells.every((c) => c.ch === p.cells[0].ch);
    return { indent: p.indent, gap: p.gap, rule, runs };
  }),
})).filter((b) => b.paragraphs.length);

// The screen (a snapshot) as the reading view's elements, one a part: a
// framed panel, or the text before or beside it.
/** @param {import('./types.js').Snapshot} snapshot */
export const readingParts = (snapshot) => readingOrder(snapshot).map((block) => {
  const part = document.createElement('div');
  part.className = block.framed ? 'part framed' : 'part';
  for (const p of block.paragraphs) {
    const line = document.createElement('p');
    line.classList.toggle('gap', p.gap);
    line.classList.toggle('rule', p.rule);
    if (p.indent) line.style.setProperty('--indent', String(p.indent));
    // A run of cells in their colours, underlined and blinking as in the grid.
    line.append(...p.runs.map((r) => lookSpan(r.text, r)));
    part.append(line);
  }
  return part;
});

// element: #reading; screen: the store (screen.js). Draws the screen there whenever it
// changes while the reading view shows, and once it comes into view. The
// first screen the site was built with (first_screen.mjs) stays until the
// program has drawn one of its own: not the blank a fresh run starts from;
// where that is the same screen, it stays as it is.
/**
 * @param {HTMLElement} element
 * @param {typeof import('./screen.js').screen} screen
 */
export const reading = (element, screen) => {
  const main = element.closest('main');
  if (!main) throw new Error('#reading is outside main');
  const shown = () => main.dataset.view === 'reading';
  let baked = element.children.length > 0;

  /** @param {import('./types.js').Snapshot} snapshot */
  function draw(snapshot) {
    if (baked) {
      if (blankScreen(snapshot)) return;
      baked = false;
      if (element.dataset.key === screenKey(snapshot)) return;
    }
    element.replaceChildren(...readingParts(snapshot));
  }

  let stale = true;
  let clears = screen.clears;
  screen.subscribe((snapshot) => {
    // A screen drawn anew is read from its top; one cleared while the grid
    // showed is not new once the view shows again.
    const cleared = screen.clears !== clears;
    clears = screen.clears;
    if (!shown()) { stale = true; return; }
    if (cleared) window.scrollTo(0, 0);
    draw(snapshot);
    stale = false;
  });
  new MutationObserver(() => {
    if (shown() && stale) { draw(screen.get()); stale = false; }
  }).observe(main, { attributes: true, attributeFilter: ['data-view'] });
  if (shown()) { draw(screen.get()); stale = false; }
};

// Saving the screen as a picture: the Save button draws the 80x25 grid from
// the screen (screen.js) as the page shows it (its colours, the frame,
// underlines), every blinking text in full whatever the blink's phase, into
// a PNG named with the day's date, and hands it to the browser as a
// download.

import { byId, part } from './dom.js';
import { BACKGROUND, ink, paper } from './palette.js';

// screen: the store; focusBack(event): the focus back to the screen.
/**
 * @param {typeof import('./screen.js').screen} screen
 * @param {(event?: MouseEvent) => void} focusBack
 */
export const saving = (screen, focusBack) => {
  // Each column this many CSS pixels wide and a row twice that (the page's
  // font: half an em by one em), drawn at twice that for a sharp picture.
  const CELL = 10;
  const HEIGHT = 2 * CELL;
  const SCALE = 2;
  const FAMILY = '"Noto Sans Mono CJK JP", monospace';

  /** @param {number} n */
  const two = (n) => String(n).padStart(2, '0');
  /** @param {Date} d */
  const day = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

  /** @returns {Promise<Blob | null>} */
  async function picture() {
    const { rows } = screen.get();
    const margin = CELL;
    const canvas = document.createElement('canvas');
    canvas.width = (screen.COLUMNS * CELL + 2 * margin) * SCALE;
    canvas.height = (screen.ROWS * HEIGHT + 2 * margin) * SCALE;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no 2D canvas');
    ctx.scale(SCALE, SCALE);
    ctx.fillStyle = BACKGROUND;
    ctx.fillRect(0, 0, canvas.width, canvas.height);

    const font = `${HEIGHT}px ${FAMILY}`;
    await document.fonts.load(font, rows.flat().map((c) => c.ch).join(''));
    ctx.font = font;
    const m = ctx.measureText('M');
    const ascent = m.fontBoundingBoxAscent;
    const baseline = (HEIGHT - (ascent + m.fontBoundingBoxDescent)) / 2 + ascent;
    ctx.textBaseline = 'alphabetic';

    rows.forEach((row, y) => {
      const top = margin + y * HEIGHT;
      row.forEach((c, x) => {
        if (!c.width) return;
        const left = margin + x * CELL;
        const width = c.width * CELL;
        if (c.bg >= 0) {
          ctx.fillStyle = paper(c.bg);
          ctx.fillRect(left, top, width, HEIGHT);
        }
        ctx.fillStyle = ink(c.fg);
        if (c.ch !== ' ') ctx.fillText(c.ch, left, top + baseline);
        if (c.underline) ctx.fillRect(left, top + HEIGHT - 2, width, 1);
      });
    });
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  // The save said in a line, with the file's name, for a few seconds.
  const said = byId('save-said');
  const line = part(said, 'span');
  let shown = 0;
  /** @param {string} name */
  function tell(name) {
    for (const f of said.querySelectorAll('.file')) f.textContent = name;
    line.hidden = false;
    const now = ++shown;
    setTimeout(() => { if (now === shown) line.hidden = true; }, 8000);
  }

  const button = byId('save');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', async (e) => {
    const blob = await picture();
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `prostate-consult-${day(new Date())}.png`;
    tell(link.download);
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    focusBack(e);
  });
};

// Saving the screen as a picture: the Save button draws the 80x25 grid as the
// terminal shows it (the theme's colours, the frame, underlines), every
// blinking text shown whatever the blink's phase, into a PNG named with the
// day's date, and hands it to the browser as a download.
'use strict';

(() => {
  const term = window.term;
  if (!term) return;

  // Each cell this many CSS pixels wide, drawn at twice that for a sharp
  // picture; the cells' height keeps the terminal's own proportions.
  const CELL = 10;
  const SCALE = 2;

  const two = (n) => String(n).padStart(2, '0');
  const day = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

  function cellHeight() {
    const screen = term.element && term.element.querySelector('.xterm-screen');
    const r = screen && screen.getBoundingClientRect();
    return r && r.width ? Math.round(CELL * (r.height / term.rows) / (r.width / term.cols)) : CELL * 2;
  }

  async function picture() {
    const { foreground, background, rows } = PC.cells(term);
    const height = cellHeight();
    const margin = CELL;
    const canvas = document.createElement('canvas');
    canvas.width = (term.cols * CELL + 2 * margin) * SCALE;
    canvas.height = (term.rows * height + 2 * margin) * SCALE;
    const ctx = canvas.getContext('2d');
    ctx.scale(SCALE, SCALE);
    ctx.fillStyle = background;
    ctx.fillRect(0, 0, canvas.width, canvas.height);

    // A half-width character is half an em wide in the terminal's fonts.
    const size = CELL * 2;
    const font = (bold) => `${bold ? 'bold ' : ''}${size}px ${term.options.fontFamily}`;
    const text = rows.flat().map((c) => c.chars).join('');
    await Promise.all([document.fonts.load(font(false), text), document.fonts.load(font(true), text)]);
    ctx.font = font(false);
    const m = ctx.measureText('M');
    const ascent = m.fontBoundingBoxAscent;
    const baseline = (height - (ascent + m.fontBoundingBoxDescent)) / 2 + ascent;
    ctx.textBaseline = 'alphabetic';

    rows.forEach((row, y) => {
      const top = margin + y * height;
      for (const c of row) {
        const left = margin + c.x * CELL;
        const width = c.width * CELL;
        if (c.bg) {
          ctx.fillStyle = c.bg;
          ctx.fillRect(left, top, width, height);
        }
        ctx.fillStyle = c.fg || foreground;
        if (c.chars !== ' ') {
          ctx.font = font(c.bold);
          ctx.fillText(c.chars, left, top + baseline);
        }
        if (c.underline) ctx.fillRect(left, top + height - 2, width, 1);
      }
    });
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  const button = document.getElementById('save');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', async () => {
    const blob = await picture();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `prostate-consult-${day(new Date())}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    term.focus();
  });
})();

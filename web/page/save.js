// Saving the screen as a picture: the Save button draws the 80x25 grid from
// the screen (PC.screen) as the page shows it (its colours, the frame,
// underlines), every blinking text in full whatever the blink's phase, into
// a PNG named with the day's date, and hands it to the browser as a
// download.
'use strict';

(() => {
  // Each column this many CSS pixels wide and a row twice that (the page's
  // font: half an em by one em), drawn at twice that for a sharp picture.
  const CELL = 10;
  const HEIGHT = 2 * CELL;
  const SCALE = 2;
  const FAMILY = '"Noto Sans Mono CJK JP", monospace';

  const two = (n) => String(n).padStart(2, '0');
  const day = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

  async function picture() {
    const { rows } = PC.screen.get();
    const margin = CELL;
    const canvas = document.createElement('canvas');
    canvas.width = (PC.screen.COLUMNS * CELL + 2 * margin) * SCALE;
    canvas.height = (PC.screen.ROWS * HEIGHT + 2 * margin) * SCALE;
    const ctx = canvas.getContext('2d');
    ctx.scale(SCALE, SCALE);
    ctx.fillStyle = PC.BACKGROUND;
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
          ctx.fillStyle = PC.paper(c.bg);
          ctx.fillRect(left, top, width, HEIGHT);
        }
        ctx.fillStyle = PC.ink(c.fg);
        if (c.ch !== ' ') ctx.fillText(c.ch, left, top + baseline);
        if (c.underline) ctx.fillRect(left, top + HEIGHT - 2, width, 1);
      });
    });
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  const button = document.getElementById('save');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', async (e) => {
    const blob = await picture();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `prostate-consult-${day(new Date())}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    PC.focusBack(e);
  });
})();

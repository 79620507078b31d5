// The screen as the terminal holds it, cell by cell, each cell's colours
// resolved through the terminal's own theme: what the printout (print.js)
// and the saved picture (save.js) are made from, whatever palette the page
// draws with.
'use strict';

var PC = window.PC || (window.PC = {});

// Returns { foreground, background, rows }: each row a list of the cells that
// start a character, { x, width, chars, fg, bg, underline, bold }, where fg
// and bg are '#rrggbb', or null for the terminal's default colour.
PC.cells = (term) => {
  const theme = term.options.theme || {};
  const NAMES = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
  // xterm.js's colours where the theme names none.
  const DEFAULTS = ['#2e3436', '#cc0000', '#4e9a06', '#c4a000', '#3465a4', '#75507b', '#06989a', '#d3d7cf',
    '#555753', '#ef2929', '#8ae234', '#fce94f', '#729fcf', '#ad7fa8', '#34e2e2', '#eeeeec'];
  const hex = (n) => '#' + n.toString(16).padStart(6, '0');
  function indexed(i) {
    if (i < 8) return theme[NAMES[i]] || DEFAULTS[i];
    if (i < 16) return theme['bright' + NAMES[i - 8][0].toUpperCase() + NAMES[i - 8].slice(1)] || DEFAULTS[i];
    if (i >= 232) return hex((8 + (i - 232) * 10) * 0x010101);
    const level = (v) => (v ? 55 + v * 40 : 0);
    const c = i - 16;
    return hex((level(Math.floor(c / 36)) << 16) | (level(Math.floor(c / 6) % 6) << 8) | level(c % 6));
  }
  const brightBold = term.options.drawBoldTextInBrightColors !== false;
  function colour(cell, fg) {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return null;
    const v = fg ? cell.getFgColor() : cell.getBgColor();
    if (fg ? cell.isFgRGB() : cell.isBgRGB()) return hex(v);
    return indexed(fg && brightBold && cell.isBold() && v < 8 ? v + 8 : v);
  }

  const foreground = theme.foreground || '#ffffff';
  const background = theme.background || '#000000';
  const buffer = term.buffer.active;
  const rows = [];
  for (let y = 0; y < term.rows; y++) {
    const line = buffer.getLine(buffer.viewportY + y);
    const row = [];
    for (let x = 0; line && x < term.cols; x++) {
      const cell = line.getCell(x);
      // The right half of a wide character.
      if (!cell || cell.getWidth() === 0) continue;
      let fg = colour(cell, true);
      let bg = colour(cell, false);
      if (cell.isInverse()) [fg, bg] = [bg || background, fg || foreground];
      row.push({ x, width: cell.getWidth(), chars: cell.getChars() || ' ', fg, bg,
        underline: Boolean(cell.isUnderline()), bold: Boolean(cell.isBold()) });
    }
    rows.push(row);
  }
  return { foreground, background, rows };
};

// Blinking text. xterm.js keeps SGR 5 (blink) but does not draw it: each run
// of blinking characters gets a cover in its own background colour, shown
// every other half second, all in step. Rebuilt once a frame while output
// arrives.
'use strict';

var PC = window.PC || (window.PC = {});

// palette: the eight colours the terminal draws with; background: its own.
PC.blink = (term, palette, background) => {
  let covers = [];
  let coverFrame = 0;
  function coverBlinking() {
    coverFrame = 0;
    for (const c of covers) c.dispose();
    covers = [];
    const b = term.buffer.active;
    for (let y = 0; y < term.rows; y++) {
      const line = b.getLine(b.baseY + y);
      for (let x = 0; x < term.cols;) {
        const cell = line.getCell(x);
        if (!cell.isBlink() || cell.getChars() === '') { x++; continue; }
        const bg = cell.isBgPalette() && cell.getBgColor() < 8 ? palette[cell.getBgColor()] : background;
        let end = x + 1;
        for (let next = line.getCell(end); next && next.isBlink() && next.getBgColor() === cell.getBgColor() &&
          next.getBgColorMode() === cell.getBgColorMode(); next = line.getCell(end)) end++;
        const marker = term.registerMarker(y - b.cursorY);
        const cover = marker && term.registerDecoration({ marker, x, width: end - x, layer: 'top' });
        if (cover) {
          cover.onRender((el) => {
            el.classList.add('blink-cover');
            el.style.backgroundColor = bg;
          });
          covers.push(cover, marker);
        } else if (marker) {
          marker.dispose();
        }
        x = end;
      }
    }
  }
  term.onWriteParsed(() => { if (!coverFrame) coverFrame = requestAnimationFrame(coverBlinking); });
  setInterval(() => document.body.classList.toggle('blink-off'), 500);
};

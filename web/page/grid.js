// The grid: the screen drawn as 25 rows of real text in the page's font, each
// row's text exactly the console's row (a two-column character once), in
// runs of cells that look alike, with colours, underline, blink (blink.js)
// and the cursor, which shows while the program waits for a key.
'use strict';

var PC = window.PC || (window.PC = {});

// element: #screen, which gets the rows as its children.
PC.grid = (element) => {
  const rows = Array.from({ length: PC.screen.ROWS }, () => {
    const div = document.createElement('div');
    div.className = 'row';
    // The screen reader gets the text in reading order (reader.js).
    div.setAttribute('aria-hidden', 'true');
    return div;
  });
  element.replaceChildren(...rows);
  const drawn = [];
  let cursorRow = 0;

  const look = (c) => `${c.fg}/${c.bg}/${c.underline}/${c.blink}`;
  function run(cells, at) {
    const span = PC.lookSpan(cells.map((c) => c.ch).join(''), cells[0]);
    if (at) span.classList.add('cursor');
    return span;
  }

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

  PC.screen.subscribe((s) => {
    const [row, column] = s.cursor;
    s.rows.forEach((cells, y) => {
      const here = y === row - 1;
      if (drawn[y] === cells && !here && y !== cursorRow - 1) return;
      drawn[y] = cells;
      drawRow(rows[y], cells, here ? column : 0);
    });
    cursorRow = row;
  });
};

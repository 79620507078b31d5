// Fitting the page to the window: the grid stays 80x25 and its font is as
// large as the window allows with the key pad in sight, either under the
// terminal or, where that leaves the text clearly larger (a phone held
// sideways, a wide low window), beside it.
//
// This file runs first (it is loaded right after the page's body). It asks
// for the page's font at once and lays the page out when the font is there,
// sizing the screen's grid in it; until then the page
// shows nothing (layout.css), so nothing moves when it appears, and no text
// is first laid out in some other font.
'use strict';

var PC = window.PC || (window.PC = {});

// main: the page's grid; container: the terminal's box; cols, rows: the
// grid; family: the terminal's font list. Returns fit(): lays the page out
// for the window and gives the terminal's font size.
PC.fit = (main, container, cols, rows, family) => {
  const STEP = 0.25;
  const MIN = 6;

  // The grid's size at a font size: its rows are one em high (the page's
  // font has line metrics of one em) and its columns half an em wide.
  function grid(size) {
    return { width: size * cols / 2, height: size * rows };
  }

  function outerHeight(el) {
    const style = getComputedStyle(el);
    return el.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }

  // The room left for the terminal with the pad under it and beside it,
  // from one layout of the page (the pad under the terminal) and the pad's
  // measures beside it (layout.css).
  function rooms() {
    main.dataset.layout = 'below';
    const style = getComputedStyle(main);
    const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // The layout viewport: on a phone, the height with the address bar
    // shown, which stays put while the bar comes and goes.
    const view = document.documentElement;
    const height = view.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const bar = outerHeight(document.getElementById('motion-bar'));
    const below = {
      width,
      height: height - outerHeight(document.getElementById('turn-hint')) - outerHeight(document.getElementById('keypad')) - bar,
      pad: null,
    };
    // Beside, the pad's column keeps its width and its keys grow from the
    // least they need to fill the window's height, which must fit them. In
    // a window taller than wide it could only make the text smaller.
    const rem = parseFloat(getComputedStyle(view).fontSize);
    const number = (name) => parseFloat(style.getPropertyValue(name));
    const rows = number('--side-rows');
    const least = (rows * number('--side-row') + (rows - 1) * number('--key-gap')) * rem;
    const pad = height - bar;
    const upright = view.clientHeight >= view.clientWidth;
    const beside = upright || least > pad ? { width: 0, height: 0, pad: null }
      : { width: width - number('--side-width') * rem - parseFloat(style.columnGap), height, pad };
    return { below, beside };
  }

  // The cell the page's font has (half an em by one em, web/font/subset.py),
  // in steps.
  function largest(space) {
    return Math.max(MIN, Math.floor(Math.min(space.width / (cols / 2), space.height / rows) / STEP) * STEP);
  }

  return () => {
    // The terminal's box from the last fit must not widen the page now.
    container.style.width = container.style.height = '0px';
    main.style.removeProperty('--pad-height');
    const spaces = rooms();
    const fonts = { below: largest(spaces.below), beside: largest(spaces.beside) };
    // The pad under the terminal reads more naturally; beside it only when
    // that makes the text clearly larger.
    const layout = spaces.beside.height > 0 && fonts.beside >= fonts.below * 1.1 ? 'beside' : 'below';
    main.dataset.layout = layout;
    if (spaces[layout].pad) main.style.setProperty('--pad-height', `${spaces[layout].pad}px`);
    const g = grid(fonts[layout]);
    container.style.width = `${g.width}px`;
    container.style.height = `${g.height}px`;
    main.style.setProperty('--term-width', `${g.width}px`);
    return fonts[layout];
  };
};

PC.GRID = { cols: 80, rows: 25 };
PC.FONT = '"Noto Sans Mono CJK JP", "Source Han Code JP", "BIZ UDGothic", "MS Gothic", "Osaka-Mono", monospace';
PC.fitPage = PC.fit(document.querySelector('main'), document.getElementById('screen'),
  PC.GRID.cols, PC.GRID.rows, PC.FONT);
// The page laid out, once its font is there (or plainly late): gives the
// terminal's font size.
PC.pageFitted = Promise.race([
  document.fonts.load(`16px ${PC.FONT}`),
  new Promise((resolve) => setTimeout(resolve, 3000)),
]).catch(() => {}).then(() => PC.fitPage());

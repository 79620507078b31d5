// Fitting the page to the window: the grid stays 80x25 and its font is as
// large as the window allows with the key pad in sight, either under the
// terminal or, where that leaves the text clearly larger (a phone held
// sideways, a wide low window), beside it.
//
// This file runs before anything else draws (it is loaded right after the
// page's body): it keeps the terminal's room from the first frame, at the
// size the page's font will give, so nothing moves when the font arrives and
// the terminal opens. The page stays hidden until then (layout.css).
'use strict';

var PC = window.PC || (window.PC = {});

// main: the page's grid; container: the terminal's box; cols, rows: the
// grid. fit(family) lays the page out and gives the font size: with no
// family, for the page's font as it will be (a cell of half an em by one em,
// web/font/subset.py); with one, for what the terminal will really measure.
PC.fit = (main, container, cols, rows) => {
  const STEP = 0.25;
  const MIN = 6;
  let context = null;
  // The window the page was last laid out for.
  let spaces = null;
  let window0 = '';

  // What the terminal measures (one character's advance and the font's line
  // box, through a canvas) and how it rounds them to device pixels.
  function drawn(family, size) {
    context = context || new OffscreenCanvas(1, 1).getContext('2d');
    context.font = `${size}px ${family}`;
    const m = context.measureText('W');
    const dpr = window.devicePixelRatio || 1;
    const cellHeight = Math.ceil((m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) * dpr);
    return { width: Math.round(m.width * dpr * cols / dpr), height: Math.round(cellHeight * rows / dpr) };
  }
  function nominal(size) {
    return { width: size / 2 * cols, height: size * rows };
  }

  function outerHeight(el) {
    const style = getComputedStyle(el);
    return el.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }

  // The room left for the terminal in a layout, from the sizes of the rest.
  function room(layout) {
    main.dataset.layout = layout;
    const style = getComputedStyle(main);
    const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // The layout viewport: on a phone, the height with the address bar
    // shown, which stays put while the bar comes and goes.
    const height = document.documentElement.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const pad = document.getElementById('keypad');
    const bar = document.getElementById('motion-bar');
    const hint = document.getElementById('turn-hint');
    if (layout === 'below') {
      return { width, height: height - outerHeight(hint) - outerHeight(pad) - outerHeight(bar), pad: null };
    }
    // Beside: the pad's column keeps its width; its buttons grow with the
    // window's height from the least they need (their height here, before
    // they are given one), which must fit.
    const side = pad.getBoundingClientRect().width + parseFloat(style.columnGap);
    const least = outerHeight(pad);
    const padHeight = height - outerHeight(bar) - (least - pad.getBoundingClientRect().height);
    return { width: width - side, height: least + outerHeight(bar) <= height ? height : 0, pad: padHeight };
  }

  function largest(space, size) {
    let s = Math.floor(Math.min(space.width / (cols / 2), space.height / rows) / STEP) * STEP;
    while (s > MIN) {
      const grid = size(s);
      if (grid.width <= space.width && grid.height <= space.height) break;
      s -= STEP;
    }
    return Math.max(MIN, s);
  }

  return (family) => {
    const size = family ? (s) => drawn(family, s) : nominal;
    const view = document.documentElement;
    const now = `${view.clientWidth}x${view.clientHeight}@${window.devicePixelRatio}`;
    if (spaces && now === window0 && family) {
      // The first measure once the font is there, in the same window: the
      // room kept for the terminal stays exactly as it is (the text may come
      // out a little smaller than the room, never larger), so nothing moves.
      const box = { width: parseFloat(container.style.width), height: parseFloat(container.style.height) };
      return largest(box, size);
    }
    // The terminal's box from the last fit must not widen the page now.
    container.style.width = container.style.height = '0px';
    main.style.removeProperty('--pad-height');
    // In a window taller than wide the pad beside could only make the text
    // smaller: no need to lay that out.
    const upright = view.clientHeight >= view.clientWidth;
    spaces = { below: room('below'), beside: upright ? { width: 0, height: 0 } : room('beside') };
    window0 = now;
    const fonts = { below: largest(spaces.below, size), beside: largest(spaces.beside, size) };
    // The pad under the terminal reads more naturally; beside it only when
    // that makes the text clearly larger.
    const layout = fonts.beside >= fonts.below * 1.1 ? 'beside' : 'below';
    main.dataset.layout = layout;
    if (spaces[layout].pad) main.style.setProperty('--pad-height', `${spaces[layout].pad}px`);
    const grid = size(fonts[layout]);
    container.style.width = `${grid.width}px`;
    container.style.height = `${grid.height}px`;
    main.style.setProperty('--term-width', `${grid.width}px`);
    return fonts[layout];
  };
};

PC.GRID = { cols: 80, rows: 25 };
PC.fitPage = PC.fit(document.querySelector('main'), document.getElementById('terminal'), PC.GRID.cols, PC.GRID.rows);
PC.fitPage();

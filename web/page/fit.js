// Fitting the terminal to the window: the grid never changes, the font
// follows the window's width (and stays small enough for the rows to fit its
// height).
'use strict';

var PC = window.PC || (window.PC = {});

PC.fit = (term, container) => {
  function fit() {
    const screen = term.element && term.element.querySelector('.xterm-screen');
    if (!screen) return;
    const width = container.getBoundingClientRect().width;
    const height = window.innerHeight;
    const now = screen.getBoundingClientRect();
    if (!now.width || !now.height || !width) return;
    // Proportional first; cell sizes round to whole pixels, so step down
    // until the grid really fits.
    const size = term.options.fontSize;
    let next = Math.max(6, Math.floor(Math.min(size * width / now.width, size * height / now.height) * 4) / 4);
    term.options.fontSize = next;
    for (let r = screen.getBoundingClientRect(); (r.width > width || r.height > height) && next > 6;
      r = screen.getBoundingClientRect()) {
      next -= 0.25;
      term.options.fontSize = next;
    }
  }
  window.addEventListener('resize', fit);
  fit();
};

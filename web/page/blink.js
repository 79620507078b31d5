// Blinking text: every other half second, all in step, blinking cells (the
// grid marks them .k, with their dimmer colour in --dim) turn to their
// dimmer colour, which still reads at 4.5:1 (palette.js); nothing is ever
// hidden. Stopped by motion.js.
'use strict';

var PC = window.PC || (window.PC = {});

PC.blink = () => {
  setInterval(() => document.body.classList.toggle('blink-off'), 500);
};

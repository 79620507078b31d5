// A run of text in one look ({fg, bg, underline, blink}), as every view
// draws it: its colours, its underline, and its blink with the dimmer
// phase for blink.js.

import { dim, ink, paper } from './palette.js';

/** @param {string} text @param {import('./types.js').Look} look */
export const lookSpan = (text, look) => {
  const span = document.createElement('span');
  span.textContent = text;
  if (look.fg >= 0) span.style.color = ink(look.fg);
  if (look.bg >= 0) span.style.backgroundColor = paper(look.bg);
  if (look.underline) span.className = 'u';
  if (look.blink) {
    span.classList.add('k');
    const phase = dim(look.fg, look.bg);
    span.style.setProperty('--dim', phase.ink);
    span.style.setProperty('--dim-paper', phase.paper);
  }
  return span;
};

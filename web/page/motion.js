// Blinking, stopped: with prefers-reduced-motion nothing blinks, and the
// button under the key pad stops the blinking (or lets it blink again) for
// anyone. Blinking text then simply shows (blink.js draws the blinking).
// button: the control, with its two labels in .stop and .start.

import { part } from './dom.js';

/** @param {HTMLElement} button */
export const motion = (button) => {
  const reduce = window.matchMedia('(prefers-reduced-motion: reduce)');
  let stopped = false;
  function apply() {
    document.body.classList.toggle('blink-still', stopped || reduce.matches);
    part(button, '.stop').hidden = stopped;
    part(button, '.start').hidden = !stopped;
  }
  button.addEventListener('click', () => {
    stopped = !stopped;
    apply();
  });
  reduce.addEventListener('change', apply);
  apply();
};

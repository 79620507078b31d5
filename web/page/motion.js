// Blinking, stopped: with prefers-reduced-motion nothing blinks, and the
// button under the key pad stops the blinking (or lets it blink again) for
// anyone. Blinking text then simply shows (blink.js draws the blinking).
'use strict';

var PC = window.PC || (window.PC = {});

// button: the control, with its two labels in .stop and .start.
PC.motion = (button) => {
  const reduce = window.matchMedia('(prefers-reduced-motion: reduce)');
  let stopped = false;
  function apply() {
    document.body.classList.toggle('blink-still', stopped || reduce.matches);
    button.querySelector('.stop').hidden = stopped;
    button.querySelector('.start').hidden = !stopped;
  }
  button.addEventListener('click', () => {
    stopped = !stopped;
    apply();
  });
  reduce.addEventListener('change', apply);
  apply();
};

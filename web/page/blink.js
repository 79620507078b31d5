// Blinking text: every other half second, all in step, blinking cells (the
// grid marks them .k, with their dimmer look in --dim and --dim-paper) turn
// to their dimmer look, which still reads at 4.5:1 (palette.js); nothing is
// ever hidden. Stopped by motion.js.
export const blink = () => {
  setInterval(() => document.body.classList.toggle('blink-off'), 500);
};

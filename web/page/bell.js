// The bell, heard and seen, when its byte is drawn: a short tone and a ring
// flashed round the screen, for a muted phone or a user who is hard of
// hearing. Bells closer together than a flash merge into it, so nothing
// rings on after the screen has moved on; with reduced motion the ring
// does not flash. The browser lets a page sound only after the user has
// touched it: the sound starts (or resumes) at the first key or tap, and a
// bell before that is silent, never played late.
//
// For tests: bells counts, for the run, the bell bytes drawn (rung), the
// flashes shown and the tones started (window.pcBells(), main.js).

export const bells = { rung: 0, flashes: 0, tones: 0 };

// box: what the ring goes round, as its ::after (layout.css). Returns
// ring(n): n bells were just drawn.
/** @param {HTMLElement} box @returns {(n: number) => void} */
export const bell = (box) => {
  const FLASH = 250;  // ms
  const reduce = window.matchMedia('(prefers-reduced-motion: reduce)');
  let lastFlash = -Infinity;
  let lastTone = -Infinity;

  /** @type {AudioContext | null} */
  let audio = null;
  /** @param {Event} e */
  function wake(e) {
    // Only a touch or key of the user's own lets the page sound.
    if (!e.isTrusted) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = audio || new Context();
    } catch {
      return;
    }
    if (audio.state !== 'running') audio.resume().catch(() => {});
  }
  for (const type of ['keydown', 'pointerdown']) document.addEventListener(type, wake, true);

  /** @param {AudioContext} audio */
  function tone(audio) {
    const at = audio.currentTime;
    const osc = audio.createOscillator();
    const level = audio.createGain();
    osc.frequency.value = 880;
    level.gain.setValueAtTime(0.0001, at);
    level.gain.exponentialRampToValueAtTime(0.25, at + 0.01);
    level.gain.exponentialRampToValueAtTime(0.0001, at + 0.15);
    osc.connect(level).connect(audio.destination);
    osc.start(at);
    osc.stop(at + 0.16);
    bells.tones += 1;
  }

  /** @param {number} now */
  function sound(now) {
    if (!audio || now - lastTone < FLASH) return;
    const context = audio;
    if (context.state === 'running') {
      lastTone = now;
      tone(context);
    } else if (context.state === 'suspended') {
      // Resumed by the key that brought this bell: sound it if that comes
      // within the flash, else it stays silent.
      context.resume().then(() => {
        if (performance.now() - now < FLASH && performance.now() - lastTone >= FLASH) {
          lastTone = performance.now();
          tone(context);
        }
      }, () => {});
    }
  }

  return (n) => {
    if (!n) return;
    bells.rung += n;
    const now = performance.now();
    sound(now);
    if (now - lastFlash < FLASH || reduce.matches) return;
    lastFlash = now;
    bells.flashes += 1;
    // Only its opacity changes, which the browser draws without laying out
    // or painting the page again.
    box.animate([{ opacity: 1 }, { opacity: 0 }], { duration: FLASH, easing: 'ease-out', pseudoElement: '::after' });
  };
};

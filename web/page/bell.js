// The bell, heard and seen: each bell byte the program sends plays a short
// tone and flashes a ring around the terminal, for a muted phone or a user
// who is hard of hearing. Bells close together come one after another, at
// most about three a second, so each one counts and none flashes fast.
'use strict';

var PC = window.PC || (window.PC = {});

// term: the Terminal; box: the terminal's box, which the ring goes round.
PC.bell = (term, box) => {
  const SPACING = 0.35;  // seconds from one bell to the next
  let audio = null;
  let nextTone = 0;
  let nextFlash = 0;
  // Only its opacity changes, which the browser draws without laying out or
  // painting the page again.
  const ring = document.createElement('div');
  ring.className = 'bell-ring';
  ring.setAttribute('aria-hidden', 'true');
  box.append(ring);

  function play(context) {
    const at = Math.max(context.currentTime, nextTone);
    nextTone = at + SPACING;
    const tone = context.createOscillator();
    const level = context.createGain();
    tone.frequency.value = 880;
    level.gain.setValueAtTime(0.0001, at);
    level.gain.exponentialRampToValueAtTime(0.25, at + 0.01);
    level.gain.exponentialRampToValueAtTime(0.0001, at + 0.15);
    tone.connect(level).connect(context.destination);
    tone.start(at);
    tone.stop(at + 0.16);
  }

  function sound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    // The browser lets a page sound only after the user has touched it; a
    // bell before that stays silent rather than sounding late.
    audio = audio || new Context();
    if (audio.state === 'running') play(audio);
    else audio.resume().then(() => play(audio), () => {});
  }

  function flash() {
    const now = performance.now();
    const at = Math.max(now, nextFlash);
    nextFlash = at + SPACING * 1000;
    ring.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 250, delay: at - now, easing: 'ease-out' });
  }

  term.onBell(() => {
    flash();
    sound();
  });
};

// The key pad: one button per key any screen takes. Only the keys the
// current screen offers (src/platform/web/page.cpp hands them over before
// each read) are live, each labelled with what it means there, and only
// while the program waits for a key: from the moment a key is taken until the
// next screen waits, every button is disabled, so a second tap cannot land on
// a screen it was not meant for.
'use strict';

var PC = window.PC || (window.PC = {});

// element: the key pad; send(byte): hands a key to the program; after(event):
// runs after each press (the page gives the focus back to the screen).
PC.keypad = (element, send, after) => {
  const buttons = [...element.querySelectorAll('button[data-key]')];
  let offered = new Map();

  // Pressing a button must not take the focus from the screen.
  element.addEventListener('mousedown', (e) => e.preventDefault());
  element.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (!button || button.disabled) return;
    send(Number(button.dataset.key));
    after(e);
  });

  function show(live) {
    for (const b of buttons) {
      const label = live ? offered.get(Number(b.dataset.key)) : undefined;
      b.disabled = label === undefined;
      b.querySelector('.meaning').textContent = label || '';
    }
  }

  return {
    // text: one "byte<TAB>label" line per key the screen reads next.
    offer(text) {
      offered = new Map(text.split('\n').filter(Boolean).map((line) => {
        const tab = line.indexOf('\t');
        return [Number(line.slice(0, tab)), line.slice(tab + 1)];
      }));
    },
    waiting() { show(true); },
    taken() { show(false); },
  };
};

// Keyboard and focus: Tab and Shift-Tab move between the terminal, the key
// pad and the page's buttons, as on any page, and never reach the program.
// After a button, the focus goes back to the terminal for the next typed key,
// except after a touch: focusing the terminal would open a phone's keyboard
// over the page.
'use strict';

var PC = window.PC || (window.PC = {});

// Returns back(event): the focus to the terminal, unless the event (or, with
// none, the device) is a touch.
PC.focus = (term) => {
  term.attachCustomKeyEventHandler((e) => !(e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey));
  const touchOnly = window.matchMedia('(hover: none) and (pointer: coarse)');
  return (event) => {
    const touch = event ? event.pointerType === 'touch' : touchOnly.matches;
    if (!touch) term.focus();
  };
};

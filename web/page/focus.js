// Focus: the screen (#screen) takes the focus from a click or tap and holds
// it between keys, so the focus shows where typing goes; after a button the
// focus goes back to it, except after a touch. The screen is no text field,
// so focusing it never brings a phone's keyboard up; the key pad is there.
// screen: #screen. Returns back(event): the focus to the screen, unless the
// event (or, with none, the device) is a touch.
/** @param {HTMLElement} screen @returns {(event?: PointerEvent | MouseEvent) => void} */
export const focus = (screen) => {
  const touchOnly = window.matchMedia('(hover: none) and (pointer: coarse)');
  screen.addEventListener('click', () => {
    // A selection being made stays.
    const s = document.getSelection();
    if (!s || s.isCollapsed) screen.focus({ preventScroll: true });
  });
  return (event) => {
    const touch = event ? 'pointerType' in event && event.pointerType === 'touch' : touchOnly.matches;
    if (!touch) screen.focus({ preventScroll: true });
  };
};

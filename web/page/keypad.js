// The key pad: one button per key any screen takes. Only the keys the
// current screen offers (src/platform/web/page.cpp hands them over before
// each read) show, each labelled with what it means there, and only while
// the program waits for a key: from the moment a key is taken until the next
// screen waits, every button is hidden (and so out of the accessibility tree
// too). The live keys fill the pad from its start, so a key of the next
// screen may lie where the last one was: for a moment after they show they
// take no press, so that a double tap cannot answer a screen unread. The pad
// keeps its size whatever shows in it (layout.css), so nothing moves; at the
// window's foot in the reading view, it takes only the rows its keys need,
// its lowest row where it always is.
// element: the key pad; send(byte): hands a key to the program; after(event):
// runs after each press (the page gives the focus back to the screen).
/**
 * @param {HTMLElement} element
 * @param {(byte: number) => void} send
 * @param {(event: MouseEvent) => void} after
 */
export const keypad = (element, send, after) => {
  // Longer than the gap between the two taps of a double tap.
  const SETTLE_MS = 400;
  const buttons = [...element.querySelectorAll('button')].filter((b) => b.dataset.key);
  /** @type {import('./types.js').KeyOffer} */
  let offered = new Map();
  let shown = 0;

  // Pressing a button must not take the focus from the screen.
  element.addEventListener('mousedown', (e) => e.preventDefault());
  element.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    if (!button || !button.dataset.key || button.hidden || button.disabled) return;
    send(Number(button.dataset.key));
    after(e);
  });

  /** @param {boolean} live */
  function show(live) {
    const now = ++shown;
    for (const b of buttons) {
      const label = live ? offered.get(Number(b.dataset.key)) : undefined;
      b.hidden = label === undefined;
      b.disabled = true;
      const meaning = b.querySelector('.meaning');
      if (meaning) meaning.textContent = label || '';
    }
    // How many keys show, kept while none do between screens, so that the
    // pad takes the rows they need (layout.css) and does not change in
    // between.
    if (live) element.dataset.live = String(buttons.filter((b) => !b.hidden).length);
    if (live) {
      setTimeout(() => {
        if (now === shown) for (const b of buttons) b.disabled = false;
      }, SETTLE_MS);
    }
  }

  return {
    // text: one "byte<TAB>label" line per key the screen reads next.
    /** @param {string} text */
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

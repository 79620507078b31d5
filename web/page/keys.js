// The physical keyboard, wherever the focus is not on a control: keys are
// taken at the document, so none needs a tap or a click first. Keys go to
// the program as a Shift-JIS console delivers them: ASCII as typed, Return
// as 13, Ctrl-C as 3 (Caps Lock or not). Tab and Shift-Tab move the focus
// and never reach the program; Ctrl-C over a selection is the browser's
// copy (copy.js); other shortcuts (Ctrl-P, Ctrl-R, ...) stay the browser's.
// A paste types its characters. Keys typed before this script came are
// taken first, as if typed now.
// send(byte): hands a key to the program.
/** @param {(byte: number) => void} send */
export const keys = (send) => {
  // Fields keep every key; buttons and links keep Return and Space.
  const FIELDS = 'input, select, textarea, [contenteditable]';
  const BUTTONS = 'button, a[href], summary';
  const selecting = () => { const s = document.getSelection(); return s && !s.isCollapsed; };

  /** @param {KeyboardEvent} e */
  const keydown = (e) => {
    if (e.defaultPrevented || e.isComposing || e.altKey || e.metaKey) return;
    /** @param {string} what */
    const on = (what) => e.target instanceof Element && e.target.closest(what);
    if (e.ctrlKey) {
      // Caps Lock gives "C" without Shift; Ctrl-Shift-C stays the browser's.
      if (e.shiftKey || (e.code !== 'KeyC' && e.key.toLowerCase() !== 'c')) return;
      if (selecting()) return;
      e.preventDefault();
      send(3);
      return;
    }
    if (on(FIELDS) || (on(BUTTONS) && (e.key === 'Enter' || e.key === ' '))) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      send(13);
    } else if (e.key.length === 1 && e.key.charCodeAt(0) < 0x80) {
      e.preventDefault();
      send(e.key.charCodeAt(0));
    }
  };
  // Those typed over the first screen before this script came (head.js),
  // then the rest.
  for (const e of window.pcTypedEarly?.() ?? []) keydown(e);
  document.addEventListener('keydown', keydown);

  document.addEventListener('paste', (e) => {
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!text) return;
    e.preventDefault();
    for (const ch of text.replace(/\r\n?|\n/g, '\r')) {
      const code = ch.codePointAt(0) ?? 0x80;
      if (code < 0x80) send(code);
    }
  });
};

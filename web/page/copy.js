// Copying: Ctrl-C, or Cmd-C, over a selection copies the selected text, and
// the program never sees the key; without a selection Ctrl-C goes to the
// program as on the console (and ends the run). The text is the terminal's
// own, the characters the console's UTF-8 stream carries.
'use strict';

(() => {
  const term = window.term;
  if (!term) return;

  function copy(text) {
    const put = (e) => {
      e.clipboardData.setData('text/plain', text);
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    document.addEventListener('copy', put, true);
    let done = false;
    try {
      done = document.execCommand('copy');
    } finally {
      document.removeEventListener('copy', put, true);
    }
    if (!done && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
  }

  // Ahead of the terminal's own key handler, which would send ^C: caught on
  // the way down to it, on the box the terminal opens in (it opens only once
  // the page has its font, so its own element may not exist yet).
  document.getElementById('terminal').addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== 'c') return;
    if (!term.hasSelection()) return;
    e.stopPropagation();
    e.preventDefault();
    // Without the blanks that pad a row out to the end of the selection.
    copy(term.getSelection().replace(/ +$/gm, ''));
  }, true);
})();

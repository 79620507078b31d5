// Copying: the screen is text, so the mouse or a finger selects it as any
// text, and Ctrl-C or Cmd-C over a selection copies it (keys.js leaves the
// key to the browser then; without a selection Ctrl-C goes to the program
// and ends the run). Copied from the screen, each row comes without the
// blanks that pad it to the end.

import { byId } from './dom.js';

export const copying = () => {
  const screen = byId('screen');
  const selecting = () => { const s = document.getSelection(); return s && !s.isCollapsed; };
  // Cmd-C too, on every system (not all of them copy with it).
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.code !== 'KeyC' && e.key.toLowerCase() !== 'c')) return;
    if (!selecting()) return;
    e.preventDefault();
    document.execCommand('copy');
  });
  document.addEventListener('copy', (e) => {
    const s = document.getSelection();
    if (!s || s.isCollapsed || !e.clipboardData) return;
    if (!s.containsNode(screen, true)) return;
    e.clipboardData.setData('text/plain', s.toString().replace(/[ \u00a0]+$/gm, ''));
    e.preventDefault();
  });
};

// The page, wired: the page laid out, then the screen store and the
// views that draw it (the grid, the reading view, the printout, the screen
// reader's text), the page's controls, the kept results, and the run of the
// program that feeds them all. Each concern has a module of its own; this is
// the one place that joins them.
//
// For tests and automation: window.pcScreen() is the screen as the page
// draws it, window.pcBells() the bells of the run ({rung, flashes, tones}).

import { bell, bells } from './bell.js';
import { blink } from './blink.js';
import { copying } from './copy.js';
import { byId, part } from './dom.js';
import { GRID, fitter, fontReady } from './fit.js';
import { focus } from './focus.js';
import { grid } from './grid.js';
import { installing } from './install.js';
import { language, languages } from './language.js';
import { motion } from './motion.js';
import { offline } from './offline.js';
import { printing } from './print.js';
import { reader } from './reader.js';
import { reading } from './reading.js';
import { keptResults } from './results.js';
import { run } from './run.js';
import { saving } from './save.js';
import { screen } from './screen.js';

// The page's words in their language before anything is laid out.
languages(byId('language'));
const main = part(document, 'main');
const screenBox = byId('screen');

// The page laid out at once: the program's first screen is in its HTML
// (first_screen.mjs), the reading view shows it from the first paint in the
// system's fonts (layout.css), and the views keep it where the program
// draws the same screen, so nothing moves then. The grid waits for its font, which its cells
// are made for (data-font). The font is asked for once: as soon as the grid
// is to show, else once the program waits at its first screen (for the
// printout, a saved picture or a switch to the grid), so that a phone's
// first screen neither waits for it nor shares the network with it.
const fitPage = fitter(main, screenBox, GRID.cols, GRID.rows);
/** @type {Promise<void> | null} */
let fontAsked = null;
const askFont = () => (fontAsked ??= fontReady().then(() => { main.dataset.font = 'ready'; }));
const refit = () => {
  screenBox.style.fontSize = `${fitPage()}px`;
  if (main.dataset.view === 'grid') askFont();
};
refit();
window.addEventListener('resize', refit);
// The tools' words are of another length in the other language.
language.subscribe(refit);
byId('view-toggle').addEventListener('click', () => {
  fitPage.toggle();
  refit();
});
// The page as it shows: at once in the reading view, once its font is there
// in the grid. Gives the grid's font size.
const pageFitted = (main.dataset.view === 'grid' ? askFont() : Promise.resolve())
  .then(() => parseFloat(screenBox.style.fontSize));

grid(screenBox, screen);
reading(byId('reading'), screen);
blink();
const ring = bell(screenBox);
const focusBack = focus(screenBox);
byId('language').addEventListener('click', (e) => focusBack(e));
motion(byId('blink-stop'));
const results = keptResults();
installing();
const { firstWait } = run({ screen, ring, focusBack, pageFitted, results });
// The printout is no part of the first screen: made once the program waits
// at it, in a task of its own (a fifth of the page's first task on a slow
// phone), or at once should printing start before.
let printable = false;
const printout = () => {
  if (printable) return;
  printable = true;
  printing(screen, focusBack, askFont);
};
window.addEventListener('beforeprint', () => { askFont(); printout(); }, { once: true });
firstWait.then(() => setTimeout(() => { askFont(); printout(); }));
saving(screen, focusBack);
copying();
reader(screen);
offline();

window.pcScreen = () => screen.get();
window.pcBells = () => ({ ...bells });

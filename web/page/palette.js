// The page's colours, for every view of the screen: eight of its own, in
// which every text colour the screens draw (green, yellow, cyan, white)
// reaches 4.5:1 on every background they draw it on (black, red, blue), and
// a dimmer look of each pair for the blink's second phase that still does.
// Plain data and arithmetic, no page: the tests import it too.

export const PALETTE = ['#3c3c3c', '#aa0000', '#55ee55', '#f2e14a', '#2040c0', '#cc55cc', '#45eaea', '#f0f0f0'];
export const FOREGROUND = '#ffffff';
export const BACKGROUND = '#000000';

/** @param {string} h '#rrggbb' */
const rgb = (h) => { const n = parseInt(h.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255]; };
/** @param {number[]} c */
const hex = (c) => '#' + c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
/** @param {string} h */
function luminance(h) {
  const [r, g, b] = rgb(h).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
// The WCAG contrast ratio of two '#rrggbb' colours.
/** @param {string} a @param {string} b */
export const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
// A cell's colours as '#rrggbb': fg and bg are 0-7, or -1 for the default.
/** @param {number} fg @returns {string} */
export const ink = (fg) => (fg < 0 ? FOREGROUND : PALETTE[fg]);
/** @param {number} bg @returns {string} */
export const paper = (bg) => (bg < 0 ? BACKGROUND : PALETTE[bg]);

// The blink's dimmer phase of a pair: on a coloured background the
// background darkens halfway to black, which only adds to the contrast; on
// the page's black the text moves towards it as far as 4.5:1 (with a
// little to spare) allows, but no more than halfway. Plainly dimmer, never
// gone. Gives {ink, paper}.
/** @type {Map<string, {ink: string, paper: string}>} */
const dims = new Map();
/** @param {number} fg @param {number} bg @returns {{ink: string, paper: string}} */
export const dim = (fg, bg) => {
  const key = fg + '/' + bg;
  if (!dims.has(key)) {
    const [text, back] = [rgb(ink(fg)), rgb(paper(bg))];
    let look = { ink: ink(fg), paper: paper(bg) };
    if (bg > 0) {
      look = { ink: ink(fg), paper: hex(back.map((v) => v / 2)) };
    } else {
      for (let t = 0.05; t <= 0.5001; t += 0.05) {
        const mixed = hex(text.map((v, i) => v + (back[i] - v) * t));
        if (contrast(mixed, look.paper) < 4.7) break;
        look = { ink: mixed, paper: look.paper };
      }
    }
    dims.set(key, look);
  }
  return /** @type {{ink: string, paper: string}} */ (dims.get(key));
};

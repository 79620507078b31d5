// The page's colours, for every view of the screen: eight of its own, in
// which every text colour the screens draw (green, yellow, cyan, white)
// reaches 4.5:1 on every background they draw it on (black, red, blue), and
// a dimmer look of each pair for the blink's second phase that still does.
'use strict';

var PC = window.PC || (window.PC = {});

PC.PALETTE = ['#3c3c3c', '#aa0000', '#55ee55', '#f2e14a', '#2040c0', '#cc55cc', '#45eaea', '#f0f0f0'];
PC.FOREGROUND = '#ffffff';
PC.BACKGROUND = '#000000';

(() => {
  const rgb = (h) => { const n = parseInt(h.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255]; };
  const hex = (c) => '#' + c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  function luminance(h) {
    const [r, g, b] = rgb(h).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  // The WCAG contrast ratio of two '#rrggbb' colours.
  PC.contrast = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  // A cell's colours as '#rrggbb': fg and bg are 0-7, or -1 for the default.
  PC.ink = (fg) => (fg < 0 ? PC.FOREGROUND : PC.PALETTE[fg]);
  PC.paper = (bg) => (bg < 0 ? PC.BACKGROUND : PC.PALETTE[bg]);

  // The blink's dimmer phase of a pair: on a coloured background the
  // background darkens halfway to black, which only adds to the contrast; on
  // the page's black the text moves towards it as far as 4.5:1 (with a
  // little to spare) allows, but no more than halfway. Plainly dimmer, never
  // gone. Gives {ink, paper}.
  const dims = new Map();
  PC.dim = (fg, bg) => {
    const key = fg + '/' + bg;
    if (!dims.has(key)) {
      const [ink, paper] = [rgb(PC.ink(fg)), rgb(PC.paper(bg))];
      let look = { ink: PC.ink(fg), paper: PC.paper(bg) };
      if (bg > 0) {
        look = { ink: PC.ink(fg), paper: hex(paper.map((v) => v / 2)) };
      } else {
        for (let t = 0.05; t <= 0.5001; t += 0.05) {
          const mixed = hex(ink.map((v, i) => v + (paper[i] - v) * t));
          if (PC.contrast(mixed, look.paper) < 4.7) break;
          look = { ink: mixed, paper: look.paper };
        }
      }
      dims.set(key, look);
    }
    return dims.get(key);
  };

  // A run of text in one look ({fg, bg, underline, blink}), as every view
  // draws it: its colours, its underline, and its blink with the dimmer
  // phase for blink.js.
  PC.lookSpan = (text, look) => {
    const span = document.createElement('span');
    span.textContent = text;
    if (look.fg >= 0) span.style.color = PC.ink(look.fg);
    if (look.bg >= 0) span.style.backgroundColor = PC.paper(look.bg);
    if (look.underline) span.className = 'u';
    if (look.blink) {
      span.classList.add('k');
      const dim = PC.dim(look.fg, look.bg);
      span.style.setProperty('--dim', dim.ink);
      span.style.setProperty('--dim-paper', dim.paper);
    }
    return span;
  };
})();

// The page's colours, for every view of the screen: eight of its own, in
// which every text colour the screens draw (green, yellow, cyan, white)
// reaches 4.5:1 on every background they draw it on (black, red, blue), and
// a dimmer form of each for the blink's second phase that still does.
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

  // The text colour moved towards its background as far as 4.5:1 (with a
  // little to spare) allows, but no more than halfway: plainly dimmer, never
  // gone. A pair already below that keeps its colour.
  const dims = new Map();
  PC.dim = (fg, bg) => {
    const key = fg + '/' + bg;
    if (!dims.has(key)) {
      const [ink, paper] = [rgb(PC.ink(fg)), rgb(PC.paper(bg))];
      let best = PC.ink(fg);
      for (let t = 0.05; t <= 0.5001; t += 0.05) {
        const mixed = hex(ink.map((v, i) => v + (paper[i] - v) * t));
        if (PC.contrast(mixed, PC.paper(bg)) < 4.7) break;
        best = mixed;
      }
      dims.set(key, best);
    }
    return dims.get(key);
  };
})();

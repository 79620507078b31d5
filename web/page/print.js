// Printing the screen. The terminal itself does not print well (its font is
// sized to the window, its colours are for a dark screen, its blinking text
// may be hidden at that moment), so just before each printing, from the
// Print button or the browser's own, the page writes the screen afresh as
// text into a printout that only print.css shows: the 80x25 grid at a size
// that fits A4, in a palette made for white paper from the terminal's theme,
// every blinking text shown, with the page's title, the date and time of
// printing and the disclaimer.
'use strict';

(() => {
  const term = window.term;
  if (!term) return;

  const printout = document.createElement('section');
  printout.id = 'printout';
  printout.hidden = true;
  const head = document.createElement('p');
  head.className = 'print-head';
  const title = document.createElement('span');
  const when = document.createElement('span');
  head.append(title, ' ', when);
  const grid = document.createElement('div');
  grid.className = 'print-grid';
  printout.append(head, grid);
  document.getElementById('terminal').after(printout);

  // Colours for paper: the default background is the paper's white, a
  // coloured one a light tint of its colour; each ink is its screen colour
  // (black for white and greys), darkened until it stands out 7:1 against
  // what lies under it.
  const rgb = (h) => { const n = parseInt(h.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255]; };
  const css = (c) => '#' + c.map((v) => v.toString(16).padStart(2, '0')).join('');
  function luminance(c) {
    const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  function contrast(a, b) {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  }
  const WHITE = [255, 255, 255];
  const looks = new Map();
  function paper(fg, bg) {
    const key = fg + ' ' + bg;
    if (!looks.has(key)) {
      const back = bg ? rgb(bg).map((v) => Math.round(255 + (v - 255) * 0.3)) : WHITE;
      const screen = rgb(fg);
      let ink = Math.max(...screen) - Math.min(...screen) < 40 ? [0, 0, 0] : screen;
      for (let k = 1; contrast(ink, back) < 7 && k > 0;) {
        k = Math.max(0, k - 0.05);
        ink = screen.map((v) => Math.round(v * k));
      }
      looks.set(key, { color: css(ink), background: bg ? css(back) : '' });
    }
    return looks.get(key);
  }

  const two = (n) => String(n).padStart(2, '0');
  const stamp = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;

  function build() {
    const { foreground, rows } = PC.cells(term);
    grid.style.fontFamily = term.options.fontFamily;
    grid.replaceChildren(...rows.map((row) => {
      const div = document.createElement('div');
      div.className = 'print-row';
      // Runs of cells that look alike, each as wide as its cells.
      const runs = [];
      for (const c of row) {
        const look = paper(c.fg || foreground, c.bg);
        const key = `${look.color} ${look.background} ${c.underline} ${c.bold}`;
        const last = runs[runs.length - 1];
        if (last && last.key === key && last.end === c.x) {
          last.text += c.chars;
          last.end += c.width;
        } else {
          runs.push({ key, look, underline: c.underline, bold: c.bold, x: c.x, end: c.x + c.width, text: c.chars });
        }
      }
      for (const r of runs) {
        const span = document.createElement('span');
        span.textContent = r.text;
        span.style.width = `${(r.end - r.x) / 2}em`;
        span.style.color = r.look.color;
        if (r.look.background) span.style.backgroundColor = r.look.background;
        if (r.underline) span.style.textDecoration = 'underline';
        if (r.bold) span.style.fontWeight = 'bold';
        div.append(span);
      }
      return div;
    }));
    title.textContent = document.title;
    when.textContent = `印刷日時 ${stamp(new Date())}`;
    const disclaimer = document.getElementById('disclaimer');
    printout.querySelector('.print-disclaimer')?.remove();
    if (disclaimer) {
      const copy = disclaimer.cloneNode(true);
      copy.removeAttribute('id');
      copy.className = 'print-disclaimer';
      printout.append(copy);
    }
  }

  window.addEventListener('beforeprint', build);
  const button = document.getElementById('print');
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    build();
    window.print();
    term.focus();
  });
})();

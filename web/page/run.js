// The page around the program: an 80x25 xterm.js terminal, the key pad, the
// restart button, and the hooks the WebAssembly module calls
// (src/platform/web/page.cpp). For tests and automation: window.term is the
// Terminal; document.body.dataset.state is "running", "waiting" (for a key)
// or "ended", with dataset.exitStatus once ended; ?pause=0 drops the
// typewriter pause.
'use strict';

(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const FONT = '"Noto Sans Mono CJK JP", "Source Han Code JP", "BIZ UDGothic", "MS Gothic", ' +
    '"Osaka-Mono", monospace';

  // Decoded once; every run instantiates a fresh module from these bytes.
  const wasmBinary = Uint8Array.from(atob(PC_WASM_BASE64), (c) => c.charCodeAt(0));
  // xterm.js's default colours, named so that a blink cover can match them.
  const PALETTE = ['#2e3436', '#cc0000', '#4e9a06', '#c4a000', '#3465a4', '#75507b', '#06989a', '#d3d7cf'];
  const BACKGROUND = '#000000';
  const pauseOn = new URLSearchParams(location.search).get('pause') !== '0';
  const body = document.body;
  const term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    fontFamily: FONT,
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    scrollback: 0,
    cursorBlink: false,
    // The program's own frame pieces are characters, not drawings.
    customGlyphs: false,
    // Decorations (the blink covers below) are still a proposed API.
    allowProposedApi: true,
    theme: { background: BACKGROUND, foreground: '#ffffff', ...Object.fromEntries(
      ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'].map((n, i) => [n, PALETTE[i]])) },
  });
  window.term = term;
  term.open(document.getElementById('terminal'));

  // The grid never changes; the font follows the window's width (and stays
  // small enough for the rows to fit its height).
  function fit() {
    const screen = term.element && term.element.querySelector('.xterm-screen');
    if (!screen) return;
    const width = document.getElementById('terminal').getBoundingClientRect().width;
    const height = window.innerHeight;
    const now = screen.getBoundingClientRect();
    if (!now.width || !now.height || !width) return;
    // Proportional first; cell sizes round to whole pixels, so step down
    // until the grid really fits.
    const size = term.options.fontSize;
    let next = Math.max(6, Math.floor(Math.min(size * width / now.width, size * height / now.height) * 4) / 4);
    term.options.fontSize = next;
    for (let r = screen.getBoundingClientRect(); (r.width > width || r.height > height) && next > 6;
      r = screen.getBoundingClientRect()) {
      next -= 0.25;
      term.options.fontSize = next;
    }
  }
  window.addEventListener('resize', fit);
  fit();

  // xterm.js keeps SGR 5 (blink) but does not draw it. Each run of blinking
  // characters gets a cover in its own background colour, shown every other
  // half second, all in step. Rebuilt once a frame while output arrives.
  let covers = [];
  let coverFrame = 0;
  function coverBlinking() {
    coverFrame = 0;
    for (const c of covers) c.dispose();
    covers = [];
    const b = term.buffer.active;
    for (let y = 0; y < term.rows; y++) {
      const line = b.getLine(b.baseY + y);
      for (let x = 0; x < term.cols;) {
        const cell = line.getCell(x);
        if (!cell.isBlink() || cell.getChars() === '') { x++; continue; }
        const bg = cell.isBgPalette() && cell.getBgColor() < 8 ? PALETTE[cell.getBgColor()] : BACKGROUND;
        let end = x + 1;
        for (let next = line.getCell(end); next && next.isBlink() && next.getBgColor() === cell.getBgColor() &&
          next.getBgColorMode() === cell.getBgColorMode(); next = line.getCell(end)) end++;
        const marker = term.registerMarker(y - b.cursorY);
        const cover = marker && term.registerDecoration({ marker, x, width: end - x, layer: 'top' });
        if (cover) {
          cover.onRender((el) => {
            el.classList.add('blink-cover');
            el.style.backgroundColor = bg;
          });
          covers.push(cover, marker);
        } else if (marker) {
          marker.dispose();
        }
        x = end;
      }
    }
  }
  term.onWriteParsed(() => { if (!coverFrame) coverFrame = requestAnimationFrame(coverBlinking); });
  setInterval(() => body.classList.toggle('blink-off'), 500);

  // Keys wait here in the order typed until the program asks for one.
  let queue = [];
  let waiter = null;
  let ended = false;

  function setState(state) { body.dataset.state = state; }

  function pushKey(byte) {
    if (ended) return;
    if (waiter) {
      const take = waiter;
      waiter = null;
      setState('running');
      take(byte);
    } else {
      queue.push(byte);
    }
  }

  // Physical keys as a Shift-JIS console delivers them: ASCII as typed,
  // Return as 13, Ctrl-C as 3 (xterm.js already gives these). Other
  // characters have no single-byte form, and no screen takes them.
  term.onData((data) => {
    for (const ch of data) {
      const code = ch.codePointAt(0);
      if (code < 0x80) pushKey(code);
    }
  });

  const keypad = document.getElementById('keypad');
  // Pressing a button must not take the focus from the terminal.
  keypad.addEventListener('mousedown', (e) => e.preventDefault());
  keypad.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (!button) return;
    pushKey(Number(button.dataset.key));
    term.focus();
  });

  const endedBar = document.getElementById('ended-bar');
  const restart = document.getElementById('restart');
  restart.addEventListener('click', () => start());

  // After the terminal has taken in everything written so far.
  function afterOutput(then) { term.write('', then); }

  function start() {
    queue = [];
    waiter = null;
    ended = false;
    endedBar.hidden = true;
    delete body.dataset.exitStatus;
    term.reset();
    setState('running');
    term.focus();
    createConsultModule({
      wasmBinary,
      pcWrite: (bytes) => term.write(bytes),
      pcTakeKey: () => (queue.length ? queue.shift() : -1),
      pcWaitKey: () => new Promise((resolve) => {
        waiter = resolve;
        afterOutput(() => { if (waiter === resolve) setState('waiting'); });
      }),
      pcPauseOn: () => pauseOn,
      pcEnded: (status) => {
        ended = true;
        afterOutput(() => {
          body.dataset.exitStatus = String(status);
          setState('ended');
          endedBar.hidden = false;
        });
      },
    });
  }

  start();
})();

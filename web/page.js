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

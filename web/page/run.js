// The page around the program: an 80x25 xterm.js terminal, the key pad, the
// restart button, and the hooks the WebAssembly module calls
// (src/platform/web/page.cpp). Each concern of the page has a file of its own
// (fit.js, blink.js, keypad.js, bell.js, motion.js, focus.js), loaded before
// this one; this file makes the terminal and runs the program on it. The
// files loaded after it (print.js, save.js, ...) work through window.term and
// data-state alone.
//
// For tests and automation: window.term is the Terminal;
// document.body.dataset.state is "running", "waiting" (for a key, once the
// page shows the screen the key is for) or "ended", with dataset.exitStatus
// once ended; ?pause=0 drops the typewriter pause.
'use strict';

(() => {
  const COLUMNS = PC.GRID.cols;
  const ROWS = PC.GRID.rows;
  const FONT = PC.FONT;

  // The page's own eight colours: every text colour the screens draw (green,
  // yellow, cyan, white) reaches 4.5:1 on every background they draw it on
  // (black, red, blue). Named so that a blink cover can match them.
  const PALETTE = ['#3c3c3c', '#aa0000', '#55ee55', '#f2e14a', '#2040c0', '#cc55cc', '#45eaea', '#f0f0f0'];
  const BACKGROUND = '#000000';
  const pauseOn = new URLSearchParams(location.search).get('pause') !== '0';
  const body = document.body;
  const container = document.getElementById('terminal');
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
    // Decorations (the blink covers) are still a proposed API.
    allowProposedApi: true,
    theme: { background: BACKGROUND, foreground: '#ffffff', ...Object.fromEntries(
      ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'].map((n, i) => [n, PALETTE[i]])) },
  });
  window.term = term;
  // The terminal opens once the page is laid out in its font (fit.js), and
  // so draws once, at its size.
  const opened = PC.pageFitted.then((size) => {
    term.options.fontSize = size;
    term.open(container);
    PC.blink(term, PALETTE, BACKGROUND);
    PC.bell(term, container);
    window.addEventListener('resize', () => { term.options.fontSize = PC.fitPage(); });
  });
  const focusBack = PC.focus(term);
  PC.motion(document.getElementById('blink-stop'));

  // Keys wait here in the order typed until the program asks for one.
  let queue = [];
  let waiter = null;
  let ended = false;

  function setState(state) { body.dataset.state = state; }

  const keypad = PC.keypad(document.getElementById('keypad'), (byte) => pushKey(byte), focusBack);

  function pushKey(byte) {
    if (ended) return;
    keypad.taken();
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

  const endedBar = document.getElementById('ended-bar');
  const restart = document.getElementById('restart');
  restart.addEventListener('click', (e) => start(e));

  // The program writes in many small pieces; the terminal gets each run of
  // them (until the program next waits, pauses or ends) as one write, and so
  // parses and draws it once rather than piece by piece.
  let pieces = [];
  function flush() {
    const all = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of pieces) {
      all.set(p, at);
      at += p.length;
    }
    pieces = [];
    term.write(all);
  }
  function write(bytes) {
    if (!pieces.length) queueMicrotask(flush);
    pieces.push(bytes);
  }

  // Once the terminal is on the page and shows everything written so far:
  // it draws in the next animation frame after taking the bytes in (a
  // hidden page has no frames, hence the timer too).
  function afterOutput(then) {
    opened.then(() => term.write('', () => {
      let done = false;
      const go = () => {
        if (done) return;
        done = true;
        then();
      };
      requestAnimationFrame(go);
      setTimeout(go, 100);
    }));
  }

  function start(event) {
    queue = [];
    waiter = null;
    ended = false;
    keypad.taken();
    endedBar.hidden = true;
    delete body.dataset.exitStatus;
    term.reset();
    setState('running');
    opened.then(() => focusBack(event));
    createConsultModule({
      // Compiled once while the page loads (prostate-consult.wasm.js); each
      // run is a fresh instance.
      instantiateWasm: (imports, receive) => {
        PC_WASM_MODULE.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
        return {};
      },
      pcWrite: write,
      pcOffer: (text) => keypad.offer(text),
      pcTakeKey: () => (queue.length ? queue.shift() : -1),
      pcWaitKey: () => new Promise((resolve) => {
        waiter = resolve;
        afterOutput(() => {
          if (waiter !== resolve) return;
          keypad.waiting();
          setState('waiting');
        });
      }),
      pcPauseOn: () => pauseOn,
      // A verdict's result, offered for keeping while it is on show (results.js;
      // the run goes on without it).
      pcResult: (fields) => PC.results?.offer(fields),
      pcResultLeft: () => PC.results?.withdraw(),
      pcEnded: (status) => {
        ended = true;
        keypad.taken();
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

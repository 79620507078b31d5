// The page around the program: runs the WebAssembly module, hands its
// screen updates to the screen store (screen.js), which the grid and the
// page's other views draw from, queues the keys, and shows how the run
// stands. Each concern of the page has a file of its own, loaded before
// this one; the files loaded after it (print.js, save.js, ...) work through
// PC.screen and data-state alone.
//
// For tests and automation: window.pcScreen() is the screen as the page
// draws it; document.body.dataset.state is "running", "waiting" (for a key,
// once the page shows the screen the key is for) or "ended", with
// dataset.exitStatus once ended; ?pause=0 drops the typewriter pause.
'use strict';

(() => {
  const pauseOn = new URLSearchParams(location.search).get('pause') !== '0';
  const body = document.body;
  const screen = document.getElementById('screen');
  PC.grid(screen);
  PC.blink();
  const ring = PC.bell(screen);
  const focusBack = PC.focusBack = PC.focus(screen);
  PC.motion(document.getElementById('blink-stop'));
  // The screen's font size, once the page is laid out in its font (fit.js).
  PC.pageFitted.then((size) => {
    screen.style.fontSize = `${size}px`;
    window.addEventListener('resize', () => { screen.style.fontSize = `${PC.fitPage()}px`; });
  });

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
  PC.keys(pushKey);

  const endedBar = document.getElementById('ended-bar');
  const restart = document.getElementById('restart');
  restart.addEventListener('click', (e) => start(e));

  // Once the page shows everything written so far: in the next animation
  // frame (a hidden page has no frames, hence the timer too).
  function afterOutput(then) {
    let done = false;
    const go = () => {
      if (done) return;
      done = true;
      then();
    };
    requestAnimationFrame(go);
    setTimeout(go, 100);
  }

  function start(event) {
    queue = [];
    waiter = null;
    ended = false;
    keypad.taken();
    endedBar.hidden = true;
    delete body.dataset.exitStatus;
    // A selection of the last run's screen would make Ctrl-C copy it.
    document.getSelection()?.removeAllRanges();
    PC.bells.rung = PC.bells.flashes = PC.bells.tones = 0;
    PC.screen.reset();
    setState('running');
    PC.pageFitted.then(() => focusBack(event));
    createConsultModule({
      // Compiled once while the page loads (prostate-consult.wasm.js); each
      // run is a fresh instance.
      instantiateWasm: (imports, receive) => {
        PC_WASM_MODULE.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
        return {};
      },
      pcUpdate: (text) => ring(PC.screen.apply(text)),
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

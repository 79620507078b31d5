// The run of the program: runs the WebAssembly module, hands its screen
// updates to the screen store (screen.js), which the grid and the page's
// other views draw from, queues the keys, and shows how the run stands
// (document.body.dataset.state is "running", "waiting" (for a key, once the
// page shows the screen the key is for) or "ended", with dataset.exitStatus
// once ended; ?pause=0 drops the typewriter pause).

import { bells } from './bell.js';
import { byId } from './dom.js';
import { keypad as makeKeypad } from './keypad.js';
import { keys } from './keys.js';
import { programLoaded } from './program.js';

// screen: the store; ring(n): the bell; focusBack(event): the focus back to
// the screen; pageFitted: the page laid out as it shows (the grid once its
// font is there); results: where a verdict is offered for keeping
// (results.js). Gives firstWait: the first time the program waits for a
// key, its first screen drawn whole.
/**
 * @param {object} parts
 * @param {typeof import('./screen.js').screen} parts.screen
 * @param {(bells: number) => void} parts.ring
 * @param {(event?: MouseEvent) => void} parts.focusBack
 * @param {Promise<number>} parts.pageFitted
 * @param {{ offer(fields: string): void, withdraw(): void }} parts.results
 */
export const run = ({ screen, ring, focusBack, pageFitted, results }) => {
  const pauseOn = new URLSearchParams(location.search).get('pause') !== '0';
  const body = document.body;

  // Keys wait here in the order typed until the program asks for one.
  /** @type {number[]} */
  let queue = [];
  /** @type {((byte: number) => void) | null} */
  let waiter = null;
  let ended = false;

  /** @param {string} state */
  function setState(state) { body.dataset.state = state; }
  /** @type {() => void} */
  let waited = () => {};
  const firstWait = new Promise((resolve) => { waited = () => resolve(undefined); });

  // From a consultation's first answer to its verdict (or the run's end), a
  // reload or a closed tab would lose the answers: the browser asks first.
  /** @param {BeforeUnloadEvent} e */
  const askFirst = (e) => {
    e.preventDefault();
    // Older engines ask only when this is set.
    e.returnValue = '';
  };
  /** @param {boolean} on */
  function answering(on) {
    if (on) window.addEventListener('beforeunload', askFirst);
    else window.removeEventListener('beforeunload', askFirst);
  }

  const keypad = makeKeypad(byId('keypad'), (byte) => pushKey(byte), focusBack);

  /** @param {number} byte */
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
  keys(pushKey);

  const endedBar = byId('ended-bar');
  const restart = byId('restart');
  restart.addEventListener('click', (e) => start(e));

  // Once the page shows everything written so far: in the next animation
  // frame (a hidden page has no frames, hence the timer too).
  /** @param {() => void} then */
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

  // event: the press of "Start again", whose run takes no key typed in the
  // last one; the first run takes the keys typed while the page waited for
  // the module, over the first screen its HTML shows.
  /** @param {MouseEvent} [event] */
  function start(event) {
    if (event) queue = [];
    waiter = null;
    ended = false;
    answering(false);
    keypad.taken();
    endedBar.hidden = true;
    delete body.dataset.exitStatus;
    // A selection of the last run's screen would make Ctrl-C copy it.
    document.getSelection()?.removeAllRanges();
    bells.rung = bells.flashes = bells.tones = 0;
    screen.reset();
    setState('running');
    pageFitted.then(() => focusBack(event));
    createConsultModule({
      // Compiled once while the page loads (prostate-consult.js); each
      // run is a fresh instance.
      /** @param {WebAssembly.Imports} imports @param {(instance: WebAssembly.Instance) => void} receive */
      instantiateWasm: (imports, receive) => {
        PC_WASM_MODULE.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
        return {};
      },
      /** @param {string} text */
      pcUpdate: (text) => ring(screen.apply(text)),
      /** @param {string} text */
      pcOffer: (text) => keypad.offer(text),
      pcTakeKey: () => (queue.length ? queue.shift() : -1),
      pcWaitKey: () => new Promise(/** @param {(byte: number) => void} resolve */ (resolve) => {
        waiter = resolve;
        afterOutput(() => {
          // A key typed before this frame has already answered this read
          // (or "Start again" has begun a new run): the program is busy
          // again, and showing keys or "waiting" now would offer the old
          // screen's keys over the next one's output.
          if (waiter !== resolve) return;
          keypad.waiting();
          setState('waiting');
          waited();
        });
      }),
      pcPauseOn: () => pauseOn,
      // A verdict's result, offered for keeping while it is on show (results.js;
      // the run goes on without it).
      /** @param {string} fields */
      pcResult: (fields) => {
        answering(false);
        results.offer(fields);
      },
      pcAnswering: () => answering(true),
      pcResultLeft: () => results.withdraw(),
      /** @param {number} status */
      pcEnded: (status) => {
        ended = true;
        answering(false);
        keypad.taken();
        afterOutput(() => {
          body.dataset.exitStatus = String(status);
          setState('ended');
          endedBar.hidden = false;
        });
      },
    });
  }

  programLoaded.then(() => start());
  return { firstWait };
};

// Working offline: over http(s) the page registers its worker (sw.js, made
// with the site), which keeps this build's files for the visits after this
// one. Opened from a folder (file://) the page has them at hand and needs no
// worker, and a browser cannot register one there anyway.
//
// A new build, once installed whole and checked, waits while this page runs
// (sw.js). The page then offers it in a notice (#update-bar, filled from the
// template #update-notice); its button has the new build take over and loads
// the page again, once. Without a tap the page never reloads: loading the
// page again when it is the only one open takes the new build too (sw.js).

import { byId, part } from './dom.js';

export const offline = () => {
  if (!/^https?:$/.test(location.protocol) || !('serviceWorker' in navigator)) return;
  const workers = navigator.serviceWorker;
  // A page left open looks for a new build when it is shown again, at most
  // this often (a browser looks when a page is loaded).
  const LOOK_EVERY = 60 * 60 * 1000;
  const bar = byId('update-bar');
  const notice = byId('update-notice', HTMLTemplateElement);
  /** @type {ServiceWorkerRegistration | null} */
  let registration = null;
  let shown = false;
  // Set by the notice's button: only then does a new worker in charge reload the page.
  let asked = false;
  // The element the focus came from into the notice, to go back to after "Later".
  /** @type {HTMLElement | null} */
  let before = null;

  function hide() {
    const inside = bar.contains(document.activeElement);
    bar.replaceChildren();
    shown = false;
    if (inside) {
      if (before && before.isConnected) before.focus();
      else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    }
  }

  /** @param {HTMLButtonElement} button */
  function load(button) {
    button.disabled = true;
    const next = registration && registration.waiting;
    if (!next) {
      // Already in charge (another page took it): the page only loads again.
      location.reload();
      return;
    }
    asked = true;
    // Dropped for a newer build: whatever is in charge now.
    next.addEventListener('statechange', () => { if (next.state === 'redundant') location.reload(); });
    next.postMessage('take-over');
  }

  // Fills the notice in the live region, which is there from the start, so a
  // screen reader announces it without taking the focus from the program.
  function offer() {
    if (shown) return;
    shown = true;
    bar.replaceChildren(notice.content.cloneNode(true));
    const loadButton = part(bar, '.update-load', HTMLButtonElement);
    loadButton.addEventListener('click', () => load(loadButton));
    part(bar, '.update-later').addEventListener('click', hide);
  }

  bar.addEventListener('focusin', (e) => {
    const from = e.relatedTarget;
    if (!(from instanceof Node && bar.contains(from))) before = from instanceof HTMLElement ? from : null;
  });

  // A build installed whole while a page of the one before is in charge waits.
  /** @param {ServiceWorker | null} worker */
  function watch(worker) {
    if (!worker) return;
    const check = () => { if (worker.state === 'installed' && workers.controller) offer(); };
    worker.addEventListener('statechange', check);
    check();
  }

  const hadController = Boolean(workers.controller);
  let reloading = false;
  workers.addEventListener('controllerchange', () => {
    if (asked) {
      if (!reloading) location.reload();
      reloading = true;
    } else if (hadController) {
      // Another page had the new build take over: this one keeps the build it
      // runs, and offers to load the new one.
      offer();
    }
  });

  // Once the page has loaded (which may be before this script ran: head.js
  // asks for it after the first paint).
  const register = () => {
    workers.register('sw.js').then((r) => {
      registration = r;
      watch(r.waiting);
      watch(r.installing);
      r.addEventListener('updatefound', () => watch(r.installing));
      let looked = Date.now();
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState !== 'visible' || Date.now() - looked < LOOK_EVERY) return;
        looked = Date.now();
        r.update().catch(() => {});
      });
    }).catch(() => {});
  };
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
};

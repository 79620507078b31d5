// Installing the page on the Home Screen, where #results asks for it (a
// browser may clear what a page keeps, not what an app on the Home Screen
// keeps). Where the browser offers to install the page (beforeinstallprompt),
// #install takes the offer: a tap asks the browser, and after that, or once
// the page is installed, it is gone for this visit. Safari on an iPhone or
// iPad makes no such offer: there #results gives the steps (its data-home
// is "steps"). Opened from the Home Screen (standalone), #results says the
// results are in the app instead ("app"). Every text is in index.html.

import { byId } from './dom.js';

export const installing = () => {
  const section = byId('results');
  const bar = byId('install-bar');
  const button = byId('install');
  const app = window.matchMedia('(display-mode: standalone)').matches ||
    /** @type {{ standalone?: boolean }} */ (navigator).standalone === true;
  // Safari on an iPhone or iPad, which an iPad's Safari names a Mac with a
  // touch screen; not another browser there, whose menus differ.
  const ua = navigator.userAgent;
  const iOS = /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1);
  const safari = iOS && /Safari\//.test(ua) && !/CriOS|FxiOS|EdgiOS|OPiOS|GSA\//.test(ua);
  /** @type {(Event & { prompt(): Promise<unknown> }) | null} */
  let offer = null;
  // Asked, or installed: not offered again this visit.
  let done = false;

  function show() {
    section.dataset.home = app ? 'app' : offer ? 'offer' : safari ? 'steps' : 'ask';
    bar.hidden = !offer;
  }

  window.addEventListener('beforeinstallprompt', (e) => {
    // The browser's own offer is put off, to be made from #install.
    e.preventDefault();
    if (done || app) return;
    offer = /** @type {Event & { prompt(): Promise<unknown> }} */ (e);
    show();
  });
  window.addEventListener('appinstalled', () => {
    done = true;
    offer = null;
    show();
  });
  button.addEventListener('click', () => {
    const asked = offer;
    done = true;
    offer = null;
    show();
    // Installed or declined, the offer is used up.
    asked?.prompt().catch(() => {});
  });
  show();
};

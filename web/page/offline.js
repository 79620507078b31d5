// Working offline: over http(s) the page registers its worker (sw.js, made
// with the site), which keeps this build's files for the visits after this
// one. Opened from a folder (file://) the page has them at hand and needs no
// worker, and a browser cannot register one there anyway.
'use strict';

(() => {
  if (!/^https?:$/.test(location.protocol) || !('serviceWorker' in navigator)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
})();

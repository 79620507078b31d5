// The offline worker. BUILD, put in front of this file when the site is
// made (make.mjs), names every file of the site with its SHA-256, and a
// cache name derived from all of them and from this file.
//
// Installing fetches each file afresh and keeps it only if it is this
// build's, so a server caught halfway through an upload, or a stale HTTP
// cache, makes the install fail and leaves the build before whole. A build
// installed whole then waits while a page of the build before is open, and
// takes over (deleting the old cache) when none is left, when a page asks
// for it (the patient tapped the page's notice, offline.js), or when the one
// page open is loaded again: a page is never switched to another build
// without the patient's say.
'use strict';

const PREFIX = `prostate-consult ${self.registration.scope} `;
const CACHE = PREFIX + BUILD.cache;
// What a page sends the build waiting to have it take over.
const TAKE_OVER = 'take-over';

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

async function fill() {
  // Whatever an install of this build that failed left behind.
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(Object.entries(BUILD.files).map(async ([name, sum]) => {
      const response = await fetch(name, { cache: 'no-cache' });
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      const body = await response.clone().arrayBuffer();
      if (hex(await crypto.subtle.digest('SHA-256', body)) !== sum) throw new Error(`${name} is not this build's`);
      await cache.put(name, response);
    }));
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener('install', (event) => event.waitUntil(fill()));

self.addEventListener('activate', (event) => event.waitUntil((async () => {
  for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
})()));

// Only a build that installed whole is ever waiting, so this takes nothing
// unchecked.
self.addEventListener('message', (event) => {
  if (event.data === TAKE_OVER) event.waitUntil(self.skipWaiting());
});

// Shown for a moment when the one page open is loaded again while a new
// build waits: it has the new build take over, and loads the page again once
// that build is in charge. The build cannot take over while this worker is
// still answering the request for the page, hence a page of its own. It
// reloads once the build it asked has moved on (in charge, or dropped for a
// newer one), so it never comes back to itself for the same build.
const HAND_OVER = `<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><meta name="color-scheme" content="dark"><link rel="icon" href="data:,">
<style>html { background: #000; }</style></head><body><script>
'use strict';
navigator.serviceWorker.getRegistration().then((r) => {
  const next = r && r.waiting;
  if (!next) return location.reload();
  next.addEventListener('statechange', () => location.reload(), { once: true });
  next.postMessage(${JSON.stringify(TAKE_OVER)});
});
</script></body></html>
`;

// A request for a page: a new build that waits takes over when no page of
// the site is open, or when the one open is being loaded again (a reload
// asks with "no-cache"; a page opened beside it does not), so no other page
// is switched under its patient.
async function handOver(request) {
  if (request.mode !== 'navigate' || !self.registration.waiting) return false;
  const scope = self.registration.scope;
  const open = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
    .filter((c) => c.url.startsWith(scope));
  return open.length === 0 || (open.length === 1 && request.cache === 'no-cache');
}

async function respond(request, name) {
  if (await handOver(request)) {
    return new Response(HAND_OVER, { headers: { 'Content-Type': 'text/html; charset=utf-8' } });
  }
  const hit = await (await caches.open(CACHE)).match(name);
  return hit || fetch(request);
}

// The site's own files from this build's cache; anything else as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || 'index.html';
  if (!Object.hasOwn(BUILD.files, name)) return;
  event.respondWith(respond(request, name));
});

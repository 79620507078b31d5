// The offline worker. BUILD, put in front of this file when the site is
// made (make.mjs), names every file of the site with its SHA-256, and a
// cache name derived from all of them and from this file.
//
// Installing fetches each file afresh and keeps it only if it is this
// build's, so a server caught halfway through an upload, or a stale HTTP
// cache, makes the install fail and leaves the build before whole. The new
// cache takes over, and the old one is deleted, only once no page of the old
// build is open: every page is served by one build from start to end.
'use strict';

const PREFIX = `prostate-consult ${self.registration.scope} `;
const CACHE = PREFIX + BUILD.cache;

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

// The site's own files from this build's cache; anything else as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || 'index.html';
  if (!Object.hasOwn(BUILD.files, name)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(name)).then((hit) => hit || fetch(request)));
});

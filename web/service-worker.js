// service-worker.js - keeps the page's files so that a visited page loads and
// plays with no network, and can be installed.
//
// The build writes the version (a hash of every file kept) and the list of
// files in place of the two markers below. Each version has a cache of its
// own, filled whole at install from the network; a page is served from one
// version only. A new build is a new worker: it fills its own cache while
// the old one goes on serving, takes over once no page of the old version is
// open, and deletes the old cache then, so no page ever mixes files of two
// builds. The save is not here: it is the game's, in IndexedDB.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const CACHE = 'vaduvadoz-' + VERSION;

self.addEventListener('install', (event) => {
  // 'no-cache': each file revalidated with the server, never an older copy
  // the browser's own cache may still hold.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((name) => name.startsWith('vaduvadoz-') && name !== CACHE).map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page itself whatever its query (?language=, ?replay= ...).
  const kept = request.mode === 'navigate' ? caches.match('./', { cacheName: CACHE })
                                           : caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  event.respondWith(kept.then((response) => response || fetch(request)));
});

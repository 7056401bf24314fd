// The page's service worker: it keeps the page's files in a cache of this
// build and serves them from there, so that the game loads and plays with
// no network. A new build has a new cache name (the hash of its files): it
// fills its cache whole, then takes over and deletes the caches before it.
'use strict';

var CACHE = 'virxanel-@VX_BUILD_HASH@';
var FILES = ['./', 'index.html', 'virxanel.js', 'virxanel.wasm', 'favicon.svg', 'manifest.webmanifest',
             'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('virxanel-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own files come from the cache (its address may carry ?seed=
// or a #replay= fragment); anything else goes to the network.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});

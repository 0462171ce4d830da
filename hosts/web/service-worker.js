// The folder build's service worker: the page works offline after the first
// visit. Each build names its cache by its version and the digest of its
// files (filled in by make_site.mjs), so a new version replaces the old
// cache. The network comes first, so an online visit always gets what is
// published; the cache answers only when the network cannot.
'use strict';

var kCacheName = 'tyx-apply-@VERSION@';
var kFiles = @FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCacheName).then(function (cache) {
    return cache.addAll(kFiles);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('tyx-apply-') === 0 && name !== kCacheName;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok && response.type === 'basic') {
      var copy = response.clone();
      caches.open(kCacheName).then(function (cache) {
        return cache.put(request, copy);
      });
    }
    return response;
  }, function (failure) {
    return caches.open(kCacheName).then(function (cache) {
      return cache.match(request, {ignoreSearch: true}).then(function (cached) {
        // The page is kept once, as ./; index.html is the same file.
        if (!cached && /\/index\.html$/.test(new URL(request.url).pathname)) return cache.match('./');
        return cached;
      });
    }).then(function (cached) {
      if (cached) return cached;
      throw failure;
    });
  }));
});

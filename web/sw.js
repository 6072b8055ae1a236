// The page's service worker: keeps each build's files in a cache named after the build, so
// that the page, once loaded, starts and plays with the network gone, and a new build
// replaces the old one as a whole. page.cmake stamps this build's id and its files (every
// file but the page itself is asked for as "NAME?v=ID", see index.html).
//
// The page itself comes from the server whenever the server answers, so a new build is
// played at the next load; its files, asked for with its own id, come from its own cache
// or the server, never from another build's cache. Offline, the page and its files come
// from this build's cache. Nothing else is answered here: any other request (a replay the
// address names) goes to the network as the page asked it, under the page's policy, and
// the worker's own requests for the page's files never follow a redirect.
'use strict';

const build = '@BUILD@';
const prefix = 'shardfield-';
const cacheName = prefix + build;
const files = [
  @FILES@
];
const patience = 3000;  // ms the server has to answer for the page before the cache does

// What the worker answers for: the page (whatever its query) and its files, by path.
const scope = new URL(self.registration.scope);
const pagePaths = new Set([scope.pathname, new URL('index.html', scope).pathname]);
const filePaths = new Set(files.map(file => new URL(file, scope).pathname));

// A file of the page from the server, as it is there: a redirect (which a server of the
// page never gives its files) is an error, never followed, to this site or another.
function fromServer(file, cache) {
  return fetch(new Request(file, { cache, credentials: 'same-origin', redirect: 'error' }));
}

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    try {
      // The page afresh from the server, and only this build's: one newer than this worker
      // has a worker of its own coming.
      await Promise.all(files.map(async file => {
        const answer = await fromServer(file, file.includes('?v=') ? 'default' : 'no-cache');
        if (!answer.ok)
          throw new Error(`${file}: the server answered ${answer.status}`);
        await cache.put(file, answer);
      }));
      const page = await cache.match('index.html');
      if (!page || !(await page.text()).includes(`content="${build}"`))
        throw new Error('the server holds another build of the page');
    } catch (error) {
      await caches.delete(cacheName);
      throw error;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    // The build before stays for a page of it that may still be loading; older ones go.
    const others = (await caches.keys()).filter(name => name.startsWith(prefix) && name !== cacheName);
    for (const name of others.slice(0, -1))
      await caches.delete(name);
    // The page's request goes out while this worker starts, not after.
    if (self.registration.navigationPreload)
      await self.registration.navigationPreload.enable();
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin)
    return;
  if (request.mode === 'navigate') {
    if (pagePaths.has(url.pathname))
      event.respondWith(page(event));
    return;
  }
  // A file of the page as the page asks for it: plain, or with a build's id alone.
  const version = url.searchParams.get('v');
  const asked = url.search === '' || (version !== null && Array.from(url.searchParams.keys()).length === 1);
  if (filePaths.has(url.pathname) && asked)
    event.respondWith(cached(version ? prefix + version : cacheName, request));
});

async function page(event) {
  const fallback = async () => (await caches.open(cacheName)).match('index.html');
  const network = (async () => (await event.preloadResponse) || fetch(event.request))();
  const late = new Promise(resolve => setTimeout(resolve, patience, 'late'));
  try {
    const answer = await Promise.race([network, late]);
    if (answer !== 'late')
      return answer;
    return (await fallback()) || await network;
  } catch (error) {
    const kept = await fallback();
    if (kept)
      return kept;
    throw error;
  }
}

// From the named build's cache when it has the file (caches.open would make an empty one),
// else from the server.
async function cached(name, request) {
  if (await caches.has(name)) {
    const kept = await (await caches.open(name)).match(request);
    if (kept)
      return kept;
  }
  return fromServer(request.url, request.cache === 'only-if-cached' ? 'default' : request.cache);
}

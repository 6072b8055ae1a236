// The page as an installed web app: the manifest and the service worker (web/sw.js) make
// it installable, it starts and plays with the network gone once loaded, and a new build
// replaces the old one as a whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, chromium, click, controlled, frames, launchOptions, openPage, pageDir, persistent,
         scratch, serve, waitForFrames } from './harness.mjs';

// A page of this origin, not through the harness's shared server.
async function openAt(context, address) {
  const page = await openPage(context, null);
  await page.goto(address);
  return page;
}

test('Chromium finds the page installable: manifest, icons and service worker', async () => {
  const context = await chromium.launchPersistentContext(mkdtempSync(join(scratch, 'install-')), launchOptions());
  persistent.push(context);
  const page = await openPage(context, '');
  await waitForFrames(page, 3);
  await controlled(page);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { errors, data } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, 'Shardfield');
  assert.deepEqual(manifest.icons.map(icon => icon.sizes), ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const size = await page.evaluate(src => new Promise(resolve => {
      const image = new Image();
      image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve('unreadable');
      image.src = src;
    }), icon.src);
    assert.equal(size, icon.sizes);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('once loaded, the page starts and plays with the network gone', async () => {
  const server = await serve(pageDir);
  const context = await browser.newContext();
  const page = await openAt(context, `${server.origin}/index.html`);
  await waitForFrames(page, 3);
  await controlled(page);
  await server.close();  // no server: every request fails unless the service worker answers
  await page.reload();
  await waitForFrames(page, 5);
  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 20);
  assert.equal(await page.evaluate(() => Shardfield.store.claimed()), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The build's id, as the page stamped with it says.
const buildOf = page => page.evaluate(() => document.querySelector('meta[name="shardfield-build"]').content);

// Another build of the page in dir, made from the one there: every file the page loads is
// asked for under the new id, the page's script marks the page, and the wasm carries a
// custom section (which WebAssembly ignores) naming the build.
function rebuild(dir, from, to) {
  for (const name of ['index.html', 'sw.js'])
    writeFileSync(join(dir, name), readFileSync(join(dir, name), 'utf8').replaceAll(from, to));
  writeFileSync(join(dir, 'page.js'), readFileSync(join(dir, 'page.js'), 'utf8') + `\nShardfield.testBuild = '${to}';\n`);
  const name = Buffer.from('shardfield-test-build');
  const payload = Buffer.from(to);
  const body = Buffer.concat([Buffer.from([name.length]), name, payload]);
  assert.ok(body.length < 128);  // its size fits one byte of LEB128
  writeFileSync(join(dir, 'shardfield.wasm'),
                Buffer.concat([readFileSync(join(dir, 'shardfield.wasm')), Buffer.from([0, body.length]), body]));
}

// What the page loaded: its build's mark, and every file it asked for by build, with the
// build named in each wasm it received.
async function loaded(page, wasmBodies) {
  return {
    build: await buildOf(page),
    mark: await page.evaluate(() => Shardfield.testBuild || null),
    asked: await page.evaluate(() => [...new Set(performance.getEntriesByType('resource')
      .map(entry => new URL(entry.name).searchParams.get('v')).filter(Boolean))]),
    wasm: wasmBodies.map(body => body.toString('latin1').match(/shardfield-test-build(\w+)$/)?.[1] || 'first'),
  };
}

test('a new build replaces the old one as a whole at the next load, online and offline', async () => {
  const dir = mkdtempSync(join(scratch, 'site-'));
  cpSync(pageDir, dir, { recursive: true });
  let server = await serve(dir);
  const address = `${server.origin}/index.html`;  // the same origin each time the server is back
  const context = await browser.newContext();
  const page = await openAt(context, address);
  await waitForFrames(page, 3);
  await controlled(page);
  const first = await buildOf(page);
  let wasm = [];
  page.on('response', async response => {
    if (/shardfield\.wasm/.test(response.url()))
      wasm.push(await response.body());
  });
  const caches = () => page.evaluate(async () => (await caches.keys()).filter(name => name.startsWith('shardfield-')).sort());
  // Until the build's worker has taken over, with its files.
  const settled = async build => {
    for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
      const done = await page.evaluate(async build => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration.active !== null && !registration.installing && !registration.waiting &&
               (await caches.keys()).includes(`shardfield-${build}`);
      }, build);
      if (done)
        return;
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    assert.fail(`the service worker of ${build} never took over`);
  };

  for (const build of ['second0000000000', 'third00000000000']) {
    const before = await buildOf(page);
    rebuild(dir, before, build);
    // Online: the server's new page at once, with its own files only, never the cached
    // ones of the build before.
    wasm = [];
    await page.reload();
    await waitForFrames(page, 3);
    assert.deepEqual(await loaded(page, wasm), { build, mark: build, asked: [build], wasm: [build] }, 'online');
    await settled(build);
    // Offline: the new build, whole, from its cache.
    await server.close();
    wasm = [];
    await page.reload();
    await waitForFrames(page, 5);
    assert.deepEqual(await loaded(page, wasm), { build, mark: build, asked: [build], wasm: [build] }, 'offline');
    server = await serve(dir, server.port);
  }
  // The build before the last is kept for a page of it still loading; older ones are gone.
  assert.deepEqual(await caches(), ['shardfield-second0000000000', 'shardfield-third00000000000']);
  assert.ok(!(await caches()).includes(`shardfield-${first}`));
  assert.deepEqual(page.errors, []);
  await server.close();
  await context.close();
});

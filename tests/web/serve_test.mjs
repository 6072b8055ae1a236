// scripts/web --serve: the page's own folder and nothing else of the build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { here } from './harness.mjs';

const freePort = () => new Promise(resolve => {
  const probe = createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

test('scripts/web --serve serves the page\'s folder only, and says where', async () => {
  const port = await freePort();
  const checkout = join(here, '..', '..');
  const serving = spawn('bash', ['scripts/web', '--serve'], {
    cwd: checkout, env: { ...process.env, SHARDFIELD_WEB_PORT: String(port) },
    detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    let printed = '';
    await new Promise((resolve, reject) => {
      serving.stdout.on('data', data => {
        printed += data;
        if (printed.includes('Serving on'))
          resolve();
      });
      serving.on('exit', status => reject(new Error(`scripts/web ended with ${status}: ${printed}`)));
    });
    assert.match(printed, /\/build-web\/page\/index\.html\n/);
    const address = `http://127.0.0.1:${port}`;
    const status = async path => (await fetch(address + path)).status;
    // Python's server may take a moment to listen after it has said so.
    for (let tries = 0; tries < 50; tries++) {
      try {
        await fetch(address + '/');
        break;
      } catch {
        await new Promise(resolve => setTimeout(resolve, 100));
      }
    }
    assert.equal(await status('/index.html'), 200);
    assert.equal((await fetch(address + '/shardfield.wasm')).headers.get('content-type'), 'application/wasm');
    for (const path of ['/CMakeCache.txt', '/Makefile', '/page/index.html', '/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt'])
      assert.equal(await status(path), 404, path);
  } finally {
    process.kill(-serving.pid, 'SIGTERM');  // the script and the server it started
  }
});

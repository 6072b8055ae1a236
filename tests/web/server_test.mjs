// The page served by the score server, in the system's Chromium: a short game played on
// the page to its game over, sent with Send, its place shown; the board page lists it;
// Watch there opens the game's page on that run, which plays it back verified; the desktop's
// --verify finds in the stored replay the same game. The same page served by a plain web
// server shows no board and asks for none.
//
//   node tests/web/server_test.mjs BUILD_WEB_DIR SERVER GAME
//
// SHARDFIELD_SCREENSHOTS=DIR keeps the screenshots taken on the way (the page after
// Send, the board) in DIR.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('./node_modules/playwright-core');
const [webDir, serverProgram, game] = process.argv.slice(2);
if (!webDir || !serverProgram || !game) {
  console.error('usage: node tests/web/server_test.mjs BUILD_WEB_DIR SERVER GAME');
  process.exit(2);
}
const here = fileURLToPath(new URL('.', import.meta.url));
const pageDir = resolve(webDir, 'page');
const scratch = mkdtempSync(join(tmpdir(), 'shardfield-server-web-'));
const shots = process.env.SHARDFIELD_SCREENSHOTS || scratch;
const launch = { executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                 args: ['--no-sandbox', '--disable-gpu'] };

// The server on a free port, its board in a fresh SQLite file.
async function startServer() {
  const child = spawn(serverProgram, ['--database', join(scratch, 'scores.db'), '--listen', '127.0.0.1:0',
                                      '--page', pageDir, '--board', join(here, '..', '..', 'web', 'board')],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  const first = await new Promise((resolveLine, reject) => {
    let text = '';
    child.stdout.on('data', data => {
      text += data;
      if (text.includes('\n'))
        resolveLine(text);
    });
    child.on('exit', status => reject(new Error(`the server ended with ${status}`)));
  });
  const port = first.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
  assert.ok(port && port[1] !== '0', first);
  return { child, origin: `http://127.0.0.1:${port[1]}` };
}

let browser, server;
after(async () => {
  await browser?.close();
  if (server) {
    server.child.kill('SIGTERM');
    await new Promise(done => server.child.on('exit', done));
  }
  rmSync(scratch, { recursive: true, force: true });
});

function watchErrors(page) {
  page.errors = [];
  page.on('console', message => message.type() === 'error' && page.errors.push(message.text()));
  page.on('pageerror', error => page.errors.push(String(error)));
  return page;
}

const runTo = (page, n) => page.evaluate(frame => shardfieldDriver.runTo(frame), n);

test('a game played on the page served by the server is sent, shown on the board, and watched from there, verified', async () => {
  server = await startServer();
  browser = await chromium.launch(launch);
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = watchErrors(await context.newPage());
  await page.goto(`${server.origin}/?test&seed=2027`);
  await page.waitForFunction(() => typeof shardfieldDriver !== 'undefined');
  await page.waitForSelector('#score:not([hidden])');  // the server is known: Board and Daily
  assert.equal(await page.isHidden('#send-panel'), true);  // nothing to send before a game over

  // A short game: Return on the title, then the engine on and Shift held, so that every ship
  // flies into the asteroids and comes straight back.
  let frame = await runTo(page, 40);
  await page.keyboard.press('Enter');
  frame = await runTo(page, frame + 10);
  await page.keyboard.down('ArrowUp');
  await page.keyboard.down('Shift');
  while (await page.isHidden('#send-panel') && frame < 20000)
    frame = await runTo(page, frame + 100);
  await page.keyboard.up('ArrowUp');
  await page.keyboard.up('Shift');
  assert.equal(await page.isVisible('#send-panel'), true, 'no game over in 20 000 frames');
  const over = (await page.textContent('#game-over')).match(/^Game over: (\d+) points, level (\d+)\.$/);
  assert.ok(over, await page.textContent('#game-over'));

  // Send: the name typed into the page's field (upper-cased), the run copied at the next frame.
  await page.fill('#player-name', 'web test');
  await page.click('#send');
  for (let i = 0; i < 50 && !/^(Sent|Refused|Not sent)/.test(await page.textContent('#send-result')); i++) {
    frame = await runTo(page, frame + 5);
    await page.waitForTimeout(100);
  }
  const result = await page.textContent('#send-result');
  assert.equal(result, `Sent: ${over[1]} points: place 1 on the board.`);
  assert.equal(await page.inputValue('#player-name'), 'WEB TEST');
  await page.screenshot({ path: join(shots, 'server-page-sent.png') });
  assert.deepEqual(page.errors, []);

  // The board: the game under the name, with Watch and Download.
  const board = watchErrors(await context.newPage());
  await board.goto(`${server.origin}/board/`);
  await board.waitForSelector('#all tbody tr');
  const cells = await board.$$eval('#all tbody tr:first-child td', tds => tds.map(td => td.textContent));
  assert.deepEqual(cells.slice(0, 4), ['1', 'WEB TEST', over[1], over[2]]);
  assert.equal(cells[5], 'Watch Download');
  assert.match(await board.textContent('#daily'), /Today's challenge \(\d{4}-\d\d-\d\d, UTC\): seed \d+\./);
  await board.screenshot({ path: join(shots, 'server-board.png'), fullPage: true });
  const download = await board.getAttribute('#all tbody tr:first-child a:last-child', 'href');
  assert.equal(download, '/runs/1.sfr');

  // Watch: the game's page on that run. Played out here at the test driver's pace.
  await board.click('#all tbody tr:first-child a:first-child');
  await board.waitForURL(url => url.pathname === '/' && url.searchParams.get('replay') === '/runs/1.sfr');
  await board.waitForFunction(() => document.documentElement.classList.contains('watching'));
  assert.deepEqual(board.errors, []);
  const watching = watchErrors(await context.newPage());
  await watching.goto(`${board.url()}&test`);
  await watching.waitForFunction(() => typeof shardfieldDriver !== 'undefined');
  await runTo(watching, 1e9);
  await watching.waitForSelector('#messages:not([hidden])');
  const said = (await watching.textContent('#texts')).split('\n').filter(Boolean);
  assert.match(said[said.length - 1], /^1\.sfr: \d+ frames, verified$/);
  assert.deepEqual(watching.errors, []);

  // The desktop's checker finds that game in the stored replay, played to its game over.
  const stored = await (await fetch(`${server.origin}/runs/1.sfr`)).arrayBuffer();
  const path = join(scratch, 'page-run.sfr');
  writeFileSync(path, Buffer.from(stored));
  const verified = spawnSync(game, ['--verify', path, '--json'], { encoding: 'utf8' });
  assert.equal(verified.status, 0, verified.stderr);
  const games = JSON.parse(verified.stdout).games.filter(g => g.ending === 'over' && !g.continued);
  assert.deepEqual(games.map(g => [g.score, g.level]), [[Number(over[1]), Number(over[2])]]);

  // Sent again: already there.
  await page.click('#send');
  for (let i = 0; i < 50 && !/^Refused/.test(await page.textContent('#send-result')); i++) {
    frame = await runTo(page, frame + 5);
    await page.waitForTimeout(100);
  }
  assert.equal(await page.textContent('#send-result'),
               'Refused: every game of this run is on the board already.');
  await context.close();
});

test('served by a plain web server, the page shows no board and asks for none', async () => {
  const plain = await serve(pageDir);
  try {
    browser ??= await chromium.launch(launch);
    const context = await browser.newContext();
    const page = watchErrors(await context.newPage());
    const asked = [];
    page.on('request', request => asked.push(new URL(request.url()).pathname));
    await page.goto(`${plain.origin}/index.html?test`);
    await page.waitForFunction(() => typeof shardfieldDriver !== 'undefined');
    await page.evaluate(() => shardfieldDriver.runTo(50));
    assert.equal(await page.isHidden('#score'), true);
    assert.deepEqual(asked.filter(p => p.includes('api')), []);
    assert.deepEqual(page.errors, []);
    await context.close();
  } finally {
    await plain.close();
  }
});

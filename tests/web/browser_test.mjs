// The web build in the system's Chromium (headless), driven by playwright-core, against
// the desktop build: the same frames for the same seed and input, the keys the browser
// must not act on, the saved game in the browser's storage, and the texts on the page.
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR FRAME_DUMPER
//
// BUILD_WEB_DIR holds the page (scripts/web builds it); FRAME_DUMPER is the desktop-side
// program (tests/web/frame_dumper.cpp), run here on SDL's dummy driver.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('./node_modules/playwright-core');

const [webDir, frameDumper] = process.argv.slice(2);
if (!webDir || !frameDumper) {
  console.error('usage: node browser_test.mjs BUILD_WEB_DIR FRAME_DUMPER');
  process.exit(2);
}
const here = fileURLToPath(new URL('.', import.meta.url));
const sessionPath = join(here, 'session.txt');
const seed = 42;
const scratch = mkdtempSync(join(tmpdir(), 'shardfield-web-'));

// The page's files over HTTP on 127.0.0.1 (wasm is not loaded from file: URLs).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png' };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  try {
    const body = readFileSync(join(webDir, path === '/' ? 'index.html' : path));
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
let origin;
let browser;

function launchOptions() {
  return { executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
           args: ['--no-sandbox', '--disable-gpu'] };
}

before(async () => {
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch(launchOptions());
});

after(async () => {
  await browser?.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A page that collects console errors and uncaught exceptions.
async function openPage(context, query, viewport = { width: 1100, height: 700 }) {
  const page = await context.newPage({ viewport });
  page.errors = [];
  page.on('console', message => {
    if (message.type() === 'error')
      page.errors.push(message.text());
  });
  page.on('pageerror', error => page.errors.push(String(error)));
  if (query !== null)
    await page.goto(`${origin}/index.html${query}`);
  return page;
}

const frames = page => page.evaluate(() => (Module._shardfield_flips ? Module._shardfield_flips() : 0));

async function waitForFrames(page, count) {
  await page.waitForFunction(n => typeof Module !== 'undefined' && Module._shardfield_flips &&
                                  Module._shardfield_flips() >= n, count, { timeout: 30000 });
}

// The script shared with the frame dumper: { frame, action, args }.
function readSession() {
  return readFileSync(sessionPath, 'utf8').split('\n')
    .map(line => line.replace(/#.*/, '').trim()).filter(Boolean)
    .map(line => {
      const [frame, action, ...args] = line.split(/\s+/);
      return { frame: Number(frame), action, args };
    });
}

const browserKeys = { Right: 'ArrowRight', Left: 'ArrowLeft', Up: 'ArrowUp', Return: 'Enter',
                      Space: ' ', Shift: 'Shift', Tab: 'Tab', Backspace: 'Backspace',
                      Escape: 'Escape' };

// Where game pixel (x, y) lies on the page: its centre, at the canvas's present scale.
async function pagePoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 480, y: box.y + (y + 0.5) * box.height / 272 };
}

// Compares the page's frame with the desktop's 16-bit pixels, in the page: the game's own
// 5-6-5 surface value for value, and the canvas's RGBA against each value widened.
async function compareFrame(page, raw) {
  return page.evaluate(base64 => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const expected = new Uint16Array(bytes.buffer);
    const surface = shardfieldDriver.pixels();
    const canvas = document.getElementById('canvas');
    const shown = canvas.getContext('2d').getImageData(0, 0, 480, 272).data;
    const widen = (value, bits) => (value << (8 - bits)) | (value >> (2 * bits - 8));
    let surfaceDiffers = 0, canvasDiffers = 0, first = null;
    for (let i = 0; i < 480 * 272; i++) {
      const p = expected[i];
      if (surface[i] !== p)
        surfaceDiffers++;
      const rgba = [widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5), 255];
      for (let c = 0; c < 4; c++)
        if (shown[4 * i + c] !== rgba[c]) {
          canvasDiffers++;
          if (first === null)
            first = { x: i % 480, y: Math.floor(i / 480), shown: Array.from(shown.slice(4 * i, 4 * i + 4)), rgba };
          break;
        }
    }
    return { surfaceDiffers, canvasDiffers, first, nonBlack: expected.some(p => p !== 0) };
  }, raw.toString('base64'));
}

test('the page shows the title with no console errors, and help and version on the page', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 10);
  assert.deepEqual(page.errors, []);
  assert.equal(await page.title(), 'Shardfield');

  for (const [arg, text] of [['--version', 'State format file version 2001.12.01'],
                             ['--help', 'Keyboard controls:']]) {
    await page.goto(`${origin}/index.html?arg=${arg}`);
    await page.waitForSelector('#messages:not([hidden])');
    const shown = await page.textContent('#messages');
    assert.match(shown, /Shardfield - Version 1\.1\.0/);
    assert.ok(shown.includes(text), `${arg}: ${shown}`);
  }
  // An unknown option: the usage on the page, and the status as an error.
  page.errors = [];
  await page.goto(`${origin}/index.html?arg=--bogus`);
  await page.waitForSelector('#messages:not([hidden])');
  assert.match(await page.textContent('#messages'), /^Usage: shardfield \{--help[^]*\n       shardfield \[--fullscreen\] \[--nosound\]/);
  assert.deepEqual(page.errors, ['Shardfield ended with status 1']);
  await context.close();
});

test('the same frames as the desktop build for the same seed and input, at scale 2', async () => {
  const out = mkdtempSync(join(scratch, 'frames-'));
  const home = mkdtempSync(join(scratch, 'home-'));
  execFileSync(frameDumper, [String(seed), sessionPath, out],
               { env: { ...process.env, HOME: home, SDL_VIDEODRIVER: 'dummy' }, stdio: 'pipe' });
  const desktop = Object.fromEntries(readFileSync(join(out, 'frames.txt'), 'utf8').trim().split('\n')
    .map(line => line.split(' '))
    .map(([name, frame, loop, score, lives]) => [name, { frame: Number(frame), loop, score: Number(score), lives: Number(lives) }]));
  // The session is what it claims to be on the desktop.
  assert.equal(desktop['title-fly-in'].loop, 'title');
  assert.ok(desktop['game-hit'].score > 0, 'a hit scores');
  assert.equal(desktop['title-pending'].loop, 'title');
  assert.equal(desktop['game-continued'].loop, 'game');
  assert.equal(desktop['game-over'].lives, 0);
  assert.equal(desktop['title-after'].loop, 'title');

  const context = await browser.newContext();
  const page = await openPage(context, `?seed=${seed}&test`);
  const box = await page.locator('#canvas').boundingBox();
  assert.equal(box.width, 960, 'the canvas is shown at scale 2');

  let compared = 0;
  for (const step of readSession()) {
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    const [first, second] = step.args;
    if (step.action === 'dump') {
      const result = await compareFrame(page, readFileSync(join(out, `${first}.raw`)));
      assert.ok(result.nonBlack, `${first}: the desktop frame shows something`);
      assert.equal(result.surfaceDiffers, 0, `${first}: pixels of the game's surface differ`);
      assert.equal(result.canvasDiffers, 0, `${first}: canvas pixels differ, first ${JSON.stringify(result.first)}`);
      compared++;
    } else if (step.action === 'down') {
      await page.keyboard.down(browserKeys[first]);
    } else if (step.action === 'up') {
      await page.keyboard.up(browserKeys[first]);
    } else if (step.action === 'press') {
      await page.keyboard.press(browserKeys[first]);
    } else if (step.action === 'click') {
      const point = await pagePoint(page, Number(first), Number(second));
      await page.mouse.click(point.x, point.y);
    } else {
      assert.fail(`unknown step ${step.action}`);
    }
  }
  assert.equal(compared, Object.keys(desktop).length);
  assert.deepEqual(page.errors, []);
  await context.close();
});

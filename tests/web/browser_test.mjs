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
const persistent = [];  // browsers with a profile of their own, closed at the end too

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
  for (const context of persistent)
    await context.close().catch(() => {});
  await browser?.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A page that collects console errors and uncaught exceptions. The browser's own look for
// /favicon.ico, made for a document that names no icon (the picture opened on its own
// below), is no error of the page; its 404 may come in after the next navigation.
async function openPage(context, query, viewport = { width: 1100, height: 700 }) {
  const page = await context.newPage({ viewport });
  page.errors = [];
  page.on('console', message => {
    if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico'))
      page.errors.push(message.text());
  });
  page.on('pageerror', error => page.errors.push(String(error)));
  if (query !== null)
    await page.goto(`${origin}/index.html${query}`);
  return page;
}

// The game's exports answer only once the runtime is up (Module.calledRun): before, their
// wrappers exist already but throw.
const frames = page => page.evaluate(() => (Module.calledRun ? Module._shardfield_flips() : 0));

async function waitForFrames(page, count) {
  await page.waitForFunction(n => typeof Module !== 'undefined' && Module.calledRun &&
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

test('the same frames as the desktop build for the same seed, keys, mouse and gamepad, at scale 2', async () => {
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
  // A gamepad for the browser's Gamepad API, moved by the joystick steps.
  await context.addInitScript(() => {
    const pad = { id: 'Shardfield test pad', index: 0, connected: true, mapping: 'standard',
                  timestamp: 1, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 4 }, () => ({ pressed: false, value: 0 })) };
    window.testPad = pad;
    Object.defineProperty(navigator, 'getGamepads', { value: () => [pad, null, null, null] });
  });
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
    } else if (step.action === 'joy-down' || step.action === 'joy-up') {
      await page.evaluate(([button, pressed]) => {
        testPad.buttons[button] = { pressed, value: pressed ? 1 : 0 };
        testPad.timestamp++;
      }, [Number(first), step.action === 'joy-down']);
    } else if (step.action === 'joy-axis') {
      await page.evaluate(([axis, value]) => {
        testPad.axes[axis] = value >= 0 ? value / 32767 : value / 32768;
        testPad.timestamp++;
      }, [Number(first), Number(second)]);
    } else {
      assert.fail(`unknown step ${step.action}`);
    }
  }
  assert.equal(compared, Object.keys(desktop).length);
  assert.deepEqual(page.errors, []);
  await context.close();
});

const statePath = '/home/web_user/.shardfield-state';

// The state file in the game's file system (what the storage gave it, or what it saved
// last), or null.
const stateFile = page => page.evaluate(path => {
  try {
    return Array.from(FS.readFile(path));
  } catch {
    return null;
  }
}, statePath);

// Does the title show CONTINUE? Its box (200..280 x 200..215) holds the menu's pure green
// (0, 255, 0), which nothing else on the title draws (the outline is white).
const continueShown = () => {
  const pixels = shardfieldDriver.pixels();
  let green = 0;
  for (let y = 200; y <= 215; y++)
    for (let x = 200; x <= 280; x++)
      if (pixels[y * 480 + x] === 0x07e0)
        green++;
  return green > 20;
};
const showsContinue = page => page.evaluate(continueShown);

async function click(page, x, y) {
  const point = await pagePoint(page, x, y);
  await page.mouse.click(point.x, point.y);
}

test('Backspace, Tab and Space reach the game and leave the page where it is', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await page.goto('about:blank');  // somewhere for Backspace to go back to
  const url = `${origin}/index.html`;
  await page.goto(url);
  await waitForFrames(page, 5);
  // Room to scroll and somewhere for Tab to move the focus to.
  await page.evaluate(() => {
    document.documentElement.style.overflow = document.body.style.overflow = 'auto';
    const tall = document.createElement('div');
    tall.style.cssText = 'height: 5000px; width: 10px';
    document.body.append(tall);
    const other = document.createElement('button');
    other.id = 'other';
    document.body.prepend(other);
    document.getElementById('canvas').focus();
  });
  assert.equal(await showsContinue(page), false);
  const unmoved = async () => {
    assert.equal(page.url(), url);
    assert.equal(await page.evaluate(() => scrollY), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  };

  await page.keyboard.press('Backspace');  // the title starts a game
  await waitForFrames(page, (await frames(page)) + 10);
  await page.keyboard.press(' ');          // a shot
  await waitForFrames(page, (await frames(page)) + 10);
  await unmoved();
  await page.keyboard.press('Tab');        // back to the title; the game is pending
  await page.waitForFunction(continueShown);
  await unmoved();
  assert.equal(await showsContinue(page), true);

  await page.keyboard.press('Tab');        // on the title: quit, which saves
  await page.waitForSelector('#messages:not([hidden])');
  assert.match(await page.textContent('#messages'), /Shardfield has ended/);
  await unmoved();
  assert.equal((await stateFile(page))[33], 1, 'saved with the game pending');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('P pauses the game on the page: PAUSED on the canvas, nothing moves until P again', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `?seed=${seed}`);
  await waitForFrames(page, 5);
  await page.locator('#canvas').focus();
  await page.keyboard.press('Backspace');  // a game
  await waitForFrames(page, (await frames(page)) + 20);
  // The game's surface: how many pixels have the pause text's pale yellow (255, 240, 160
  // in 5-6-5), and whether the canvas shows exactly the surface, each value widened.
  const look = () => page.evaluate(() => {
    const pixels = shardfieldDriver.pixels();
    const shown = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 480, 272).data;
    const widen = (value, bits) => (value << (8 - bits)) | (value >> (2 * bits - 8));
    let canvasDiffers = 0;
    for (let i = 0; i < 480 * 272; i++) {
      const p = pixels[i];
      if (shown[4 * i] !== widen(p >> 11, 5) || shown[4 * i + 1] !== widen((p >> 5) & 63, 6) ||
          shown[4 * i + 2] !== widen(p & 31, 5))
        canvasDiffers++;
    }
    return { pixels: pixels.join(','), yellow: pixels.filter(p => p === 0xff94).length, canvasDiffers };
  });
  const playing = await look();
  assert.equal(playing.yellow, 0, 'no pause text in play');

  await page.keyboard.press('p');
  await page.waitForFunction(() => shardfieldDriver.pixels().filter(p => p === 0xff94).length > 100,
                             null, { timeout: 10000 });
  const paused = await look();
  await page.waitForTimeout(500);
  const stillPaused = await look();
  assert.equal(paused.canvasDiffers, 0, 'the canvas shows the paused frame');
  assert.equal(stillPaused.pixels, paused.pixels, 'nothing moves while paused');
  assert.equal(stillPaused.canvasDiffers, 0);

  await page.keyboard.press('p');
  await waitForFrames(page, (await frames(page)) + 10);
  const resumed = await look();
  assert.equal(resumed.yellow, 0, 'the pause text is gone');
  assert.notEqual(resumed.pixels, paused.pixels, 'the game goes on');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a game left pending survives a reload, a closed page and a restarted browser', async () => {
  const profile = mkdtempSync(join(scratch, 'profile-'));
  const viewport = { width: 800, height: 500 };
  const open = async () => {
    const context = await chromium.launchPersistentContext(profile, { ...launchOptions(), viewport });
    persistent.push(context);
    return context;
  };
  let context = await open();
  let page = await openPage(context, '');
  await waitForFrames(page, 5);
  assert.equal(await stateFile(page), null, 'a new profile has no saved game');

  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 30);
  await page.reload();
  await waitForFrames(page, 3);
  let saved = await stateFile(page);
  assert.equal(saved?.length, 2766);
  assert.equal(saved[33], 1, 'the reload saved the game as pending');
  assert.equal(await showsContinue(page), true);

  // Each time the game goes on a while, so that what the closing saves is new.
  const playOn = async () => {
    await click(page, 240, 208);  // CONTINUE
    await waitForFrames(page, (await frames(page)) + 40);
    return stateFile(page);
  };
  const before = await playOn();
  await page.close({ runBeforeUnload: true });
  page = await openPage(context, '');
  await waitForFrames(page, 3);
  saved = await stateFile(page);
  assert.equal(saved[33], 1, 'the closed page saved the game as pending');
  assert.notDeepEqual(saved, before, 'the game as it was when the page closed');
  assert.equal(await showsContinue(page), true);

  // The browser closed as a player closes it: its pages first, with their handlers.
  const beforeRestart = await playOn();
  await page.close({ runBeforeUnload: true });
  await context.close();
  context = await open();
  page = await openPage(context, '');
  await waitForFrames(page, 3);
  saved = await stateFile(page);
  assert.equal(saved[33], 1, 'the closed browser saved the game as pending');
  assert.notDeepEqual(saved, beforeRestart);
  assert.equal(await showsContinue(page), true);
  assert.deepEqual(page.errors, []);

  // Damaged storage is a damaged file: reported, and the game starts afresh. It is
  // damaged from another page of the site, while no game runs that could save over it.
  await page.goto(`${origin}/icon.png`);
  await page.evaluate(([path, home]) => new Promise((resolve, reject) => {
    const request = indexedDB.open(home);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
      const contents = new TextEncoder().encode('Shardfield State File\nnot a version\n');
      transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents }, path);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
    };
  }), [statePath, '/home/web_user']);
  const warnings = [];
  page.on('console', message => warnings.push(message.text()));
  page.errors = [];
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 3);
  assert.ok(warnings.some(text => text.includes('Old game state is unreadable')), warnings.join('\n'));
  assert.equal(await showsContinue(page), false);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a machine too slow for 50 frames a second still gets the page to answer', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 3);
  // Every frame now takes far longer than 20 ms, so the loops never sleep.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 40 });
  const start = await frames(page);
  // The page must answer each look (an animation frame of the browser's own) within ten
  // seconds, and a new frame of the game must come within those ten seconds: one animation
  // frame may well come before the game's next, which is slow on purpose here.
  const deadline = Date.now() + 10000;
  let later = start;
  while (typeof later === 'number' && later <= start && Date.now() < deadline) {
    const answered = page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => resolve(Module._shardfield_flips()))));
    later = await Promise.race([answered, new Promise(resolve => setTimeout(() => resolve('no answer'), deadline - Date.now()))]);
  }
  assert.ok(typeof later === 'number' && later > start, `frames ${start}, then ${later}`);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('without the browser storage the game plays and keeps nothing', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  const page = await openPage(context, null);
  const warnings = [];
  page.on('console', message => warnings.push(message.text()));
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 3);
  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 10);
  await page.reload();
  await waitForFrames(page, 3);
  assert.equal(await showsContinue(page), false);
  assert.ok(warnings.some(text => text.includes('no storage')), warnings.join('\n'));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the canvas takes the largest whole scale that fits, crisp and centred on black', async () => {
  // [window width, height, device pixel ratio] and the canvas's expected CSS size.
  const cases = [[1100, 700, 1, 960, 544], [500, 300, 1, 480, 272], [479, 271, 1, 480, 272],
                 [1920, 1080, 1, 1440, 816], [1100, 700, 2, 960, 544], [800, 500, 1.5, 640, 544 / 1.5]];
  for (const [width, height, ratio, cssWidth, cssHeight] of cases) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio });
    const page = await openPage(context, '');
    await waitForFrames(page, 2);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { box: [box.x, box.y, box.width, box.height], rendering: getComputedStyle(canvas).imageRendering,
               background: getComputedStyle(document.body).backgroundColor };
    });
    const where = `${width}x${height} at ${ratio}`;
    assert.ok(Math.abs(shown.box[2] - cssWidth) < 0.02 && Math.abs(shown.box[3] - cssHeight) < 0.02,
              `${where}: ${shown.box}`);
    // In device pixels, a whole number of them per game pixel.
    assert.equal((shown.box[2] * ratio / 480) % 1, 0, where);
    if (width >= cssWidth && height >= cssHeight) {
      assert.ok(Math.abs(shown.box[0] - (width - cssWidth) / 2) < 1, `${where}: centred across`);
      assert.ok(Math.abs(shown.box[1] - (height - cssHeight) / 2) < 1, `${where}: centred down`);
    }
    assert.equal(shown.rendering, 'pixelated');
    assert.equal(shown.background, 'rgb(0, 0, 0)');
    await context.close();
  }
});

// What the browser tests share: the page's files over HTTP, the system's Chromium driven by
// playwright-core, and helpers that look at the page and the game on it. Imported by the
// test files, which browser_test.mjs runs together:
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR FRAME_DUMPER
import { before, after } from 'node:test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

export { serve };

const require = createRequire(import.meta.url);
export const { chromium } = require('./node_modules/playwright-core');

export const [webDir, frameDumper] = process.argv.slice(2);
if (!webDir || !frameDumper) {
  console.error('usage: node browser_test.mjs BUILD_WEB_DIR FRAME_DUMPER');
  process.exit(2);
}
export const pageDir = resolve(webDir, 'page');  // the page's own files
export const desktopGame = resolve(dirname(frameDumper), '..', 'shardfield');  // the build's game
export const here = fileURLToPath(new URL('.', import.meta.url));
export const seed = 42;
export const scratch = mkdtempSync(join(tmpdir(), 'shardfield-web-'));

export let origin;   // of the shared server of pageDir
export let browser;  // the shared browser
let server;
export const persistent = [];  // browsers with a profile of their own, closed at the end too

export function launchOptions() {
  return { executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
           args: ['--no-sandbox', '--disable-gpu'] };
}

before(async () => {
  server = await serve(pageDir);
  origin = server.origin;
  browser = await chromium.launch(launchOptions());
});

after(async () => {
  for (const context of persistent)
    await context.close().catch(() => {});
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A page that collects console errors and uncaught exceptions; query null opens nothing.
export async function openPage(context, query, viewport = { width: 1100, height: 700 }) {
  // These tests look at the picture by whole numbers, as the player chooses it; the sharp
  // picture, the page's default, has its own (sharp_test.mjs), with ?scale=sharp.
  if (!context.byWholeNumbers) {
    context.byWholeNumbers = true;
    await context.addInitScript(() => {
      try {
        localStorage.setItem('shardfield-scale', 'whole');
      } catch { /* a page without storage */ }
    });
  }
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

// Until the page's service worker has every file and answers for the page.
export const controlled = page => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  while (!navigator.serviceWorker.controller)
    await new Promise(resolve => setTimeout(resolve, 20));
});

// Frames the game has shown; 0 until its code is ready (the export exists before that).
// Functions, not strings, go to the page: its policy refuses eval.
const shownFrames = () => {
  try {
    return Module._shardfield_flips();
  } catch {
    return 0;
  }
};
export const frames = page => page.evaluate(shownFrames);

export async function waitForFrames(page, count) {
  await page.waitForFunction(n => {
    try {
      return Module._shardfield_flips() >= n;
    } catch {
      return false;
    }
  }, count, { timeout: 30000 });
}

// A script shared with the frame dumper: { frame, action, args }.
export function readSession(name = 'session.txt') {
  return readFileSync(join(here, name), 'utf8').split('\n')
    .map(line => line.replace(/#.*/, '').trim()).filter(Boolean)
    .map(line => {
      const [frame, action, ...args] = line.split(/\s+/);
      return { frame: Number(frame), action, args };
    });
}

// The desktop's frames of a session: { name: { frame, loop, score, lives } }, the
// directory holding each dump's NAME.raw, and the home holding the state file saved after
// the last step; with replay, the session is recorded there too.
export function desktopFrames(sessionName = 'session.txt', replay = null) {
  const out = mkdtempSync(join(scratch, 'frames-'));
  const home = mkdtempSync(join(scratch, 'home-'));
  execFileSync(frameDumper, [String(seed), join(here, sessionName), out, ...(replay ? [replay] : [])],
               { env: { ...process.env, HOME: home, SDL_VIDEODRIVER: 'dummy' }, stdio: 'pipe' });
  const dumps = Object.fromEntries(readFileSync(join(out, 'frames.txt'), 'utf8').trim().split('\n')
    .map(line => line.split(' '))
    .map(([name, frame, loop, score, lives, , , angle]) =>
      [name, { frame: Number(frame), loop, score: Number(score), lives: Number(lives), angle: Number(angle) }]));
  return { out, dumps, home };
}

export const browserKeys = { Right: 'ArrowRight', Left: 'ArrowLeft', Up: 'ArrowUp', Return: 'Enter',
                             Space: ' ', Shift: 'Shift', Tab: 'Tab', Backspace: 'Backspace',
                             Escape: 'Escape' };

// Where game pixel (x, y) lies on the page: its centre, at the canvas's present scale.
export async function pagePoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 480, y: box.y + (y + 0.5) * box.height / 272 };
}

export async function click(page, x, y) {
  const point = await pagePoint(page, x, y);
  await page.mouse.click(point.x, point.y);
}

// Compares the page's frame with the desktop's 16-bit pixels, in the page: the game's own
// 5-6-5 surface value for value, and the canvas's RGBA against each value widened.
export async function compareFrame(page, raw) {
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

export async function assertFrameMatches(assert, page, out, name) {
  const result = await compareFrame(page, readFileSync(join(out, `${name}.raw`)));
  assert.ok(result.nonBlack, `${name}: the desktop frame shows something`);
  assert.equal(result.surfaceDiffers, 0, `${name}: pixels of the game's surface differ`);
  assert.equal(result.canvasDiffers, 0, `${name}: canvas pixels differ, first ${JSON.stringify(result.first)}`);
}

export const statePath = '/home/shardfield/.shardfield-state';

// The state file in the game's file system (what the storage gave it, or what it saved
// last), or null.
export const stateFile = page => page.evaluate(path => {
  try {
    return Array.from(FS.readFile(path));
  } catch {
    return null;
  }
}, statePath);

// Does the title show CONTINUE? Its box (200..280 x 200..215) holds the menu's pure green
// (0, 255, 0), which nothing else on the title draws (the outline is white).
export const continueShown = () => {
  const pixels = shardfieldDriver.pixels();
  let green = 0;
  for (let y = 200; y <= 215; y++)
    for (let x = 200; x <= 280; x++)
      if (pixels[y * 480 + x] === 0x07e0)
        green++;
  return green > 20;
};
export const showsContinue = page => page.evaluate(continueShown);

// The page's store in IndexedDB (web/store.js), reached from a page of the same origin
// while no game runs there: the state file's entry, or null, and a new one put in its
// place. The first web builds kept it in emscripten's generic home (legacyStore).
export const gameStore = { database: 'shardfield', objects: 'files', key: '.shardfield-state' };
export const legacyStore = { database: '/home/web_user', objects: 'FILE_DATA', key: '/home/web_user/.shardfield-state' };

export const storedState = (page, store = gameStore) => page.evaluate(({ database, objects, key }) => new Promise((resolve, reject) => {
  const request = indexedDB.open(database);
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains(objects))
      return resolve(null);
    const get = db.transaction([objects]).objectStore(objects).get(key);
    get.onsuccess = () => {
      resolve(get.result ? { mode: get.result.mode, contents: Array.from(get.result.contents),
                             timestamp: get.result.timestamp?.getTime() } : null);
      db.close();
    };
    get.onerror = () => reject(get.error);
  };
}), store);

export const putStoredState = (page, contents, { mode = 0o100644, store = gameStore } = {}) => page.evaluate(({ database, objects, key, contents, mode }) =>
  new Promise((resolve, reject) => {
    const request = indexedDB.open(database);
    request.onerror = () => reject(request.error);
    request.onupgradeneeded = () => request.result.createObjectStore(objects);
    request.onsuccess = () => {
      const transaction = request.result.transaction([objects], 'readwrite');
      transaction.objectStore(objects).put({ timestamp: new Date(), mode, contents: new Uint8Array(contents) }, key);
      transaction.oncomplete = () => {
        request.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }), { ...store, contents, mode });

// The bytes of a state file with a game pending, as the page saves one: a game started
// and played a little in a page of its own.
let pendingGame = null;
export async function savedPendingGame() {
  if (pendingGame)
    return pendingGame;
  const context = await browser.newContext();
  const page = await openPage(context, '?seed=7');
  await waitForFrames(page, 5);
  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 30);
  await page.evaluate(() => Module._shardfield_save_now());
  pendingGame = await stateFile(page);
  await context.close();
  if (pendingGame?.length !== 2766 || pendingGame[33] !== 1)
    throw new Error('no pending game saved');
  return pendingGame;
}

// The page at the site's origin with no game running (the icon's address), for the
// store to be changed from outside.
export async function atOrigin(page) {
  await page.goto(`${origin}/icon.png`);
}

// A gamepad for the browser's Gamepad API in every page of the context, window.testPad,
// moved by a session's joystick steps; with shown false the browser shows it to the page
// only once window.padShown is set, as browsers do after a first button press.
export async function addTestPad(context, { shown = true } = {}) {
  await context.addInitScript(shown => {
    const pad = { id: 'Shardfield test pad', index: 0, connected: true, mapping: 'standard',
                  timestamp: 1, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.testPad = pad;
    window.padShown = shown;
    Object.defineProperty(navigator, 'getGamepads', { value: () => [window.padShown ? pad : null, null, null, null] });
  }, shown);
}

// One step of a session other than a dump, given to the page as the player would: keys,
// the mouse, and the buttons and stick of the scripted gamepad (window.testPad).
export async function playStep(page, step) {
  const [first, second] = step.args;
  if (step.action === 'down') {
    await page.keyboard.down(browserKeys[first]);
  } else if (step.action === 'up') {
    await page.keyboard.up(browserKeys[first]);
  } else if (step.action === 'press') {
    await page.keyboard.press(browserKeys[first]);
  } else if (step.action === 'click') {
    await click(page, Number(first), Number(second));
  } else if (['joy-down', 'joy-up', 'dpad-down', 'dpad-up'].includes(step.action)) {
    // The page's standard pad: its d-pad is buttons 12 to 15 (the desktop's is a hat).
    await page.evaluate(([button, pressed]) => {
      testPad.buttons[button] = { pressed, value: pressed ? 1 : 0 };
      testPad.timestamp++;
    }, [Number(first), step.action.endsWith('-down')]);
  } else if (step.action === 'joy-axis') {
    await page.evaluate(([axis, value]) => {
      testPad.axes[axis] = value >= 0 ? value / 32767 : value / 32768;
      testPad.timestamp++;
    }, [Number(first), Number(second)]);
  } else {
    throw new Error(`unknown step ${step.action}`);
  }
}

// Plays the session's steps on a page in the test mode up to the given frame (dumps are
// passed over): the same game as the desktop's up to there.
export async function playSessionTo(page, steps, lastFrame) {
  for (const step of steps.filter(step => step.frame <= lastFrame)) {
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    if (step.action !== 'dump')
      await playStep(page, step);
  }
  await page.evaluate(n => shardfieldDriver.runTo(n), lastFrame);
}

// The bytes of a state file whose game is on its last life, an asteroid drifting into the
// ship (as tests/support/replay_session.cpp's write_state): continued, it is over within
// some 150 frames, with 550 points at level 2.
export function lastLifeState() {
  const bytes = new Uint8Array(2766);
  bytes.set(new TextEncoder().encode('Shardfield State File\n2001.12.01\n'));
  const view = new DataView(bytes.buffer);
  let at = 33;
  const byte = value => { bytes[at++] = value; };
  const word = value => { view.setInt32(at, value, true); at += 4; };
  [1, 1, 1, 1, 0].forEach(byte);  // pending, lives, level, alive, die timer
  [500, 900, 240 * 16, 136 * 16, 0, 0, 90].forEach(word);  // scores, ship
  at += 5 * 20;  // no bullets
  [1, 1, 270, 136, -1, 0, 0, 0].forEach(word);  // size 1, 30 pixels right, drifting left
  for (let k = 0; k < 6; k++)
    [k % 3, 60 * k + 10].forEach(word);
  return Array.from(bytes);  // the other slots and the debris empty
}

// The page's stored value under key in its store (the score table, a replay, the name),
// or null; all its keys.
export const storedValue = (page, key) => page.evaluate(key => new Promise((resolve, reject) => {
  const request = indexedDB.open('shardfield');
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const get = request.result.transaction(['files']).objectStore('files').get(key);
    get.onsuccess = () => {
      const value = get.result || null;
      resolve(value?.contents ? { ...value, contents: Array.from(value.contents) } : value);
      request.result.close();
    };
  };
}), key);
export const storedKeys = page => page.evaluate(() => new Promise(resolve => {
  const request = indexedDB.open('shardfield');
  request.onsuccess = () => {
    const keys = request.result.transaction(['files']).objectStore('files').getAllKeys();
    keys.onsuccess = () => {
      resolve(keys.result);
      request.result.close();
    };
  };
}));

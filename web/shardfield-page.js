// The page around the web build of Shardfield: sizes the canvas, hands the URL's options
// to the game, has the saved game kept in the browser's storage (store.js) and shows the
// program's texts when it ends. Loaded after the page's other scripts; it starts the game
// (shardfield.js, which reads Module).
//
// URL parameters: ?seed=N fixes the random seed (digits only, taken modulo 2^32);
// ?arg=--help (and the other options of the desktop game) is passed on the command line;
// ?test lets a test driver step the frames.
'use strict';

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('canvas');
const messages = document.getElementById('messages');
const noticeLine = document.getElementById('notice');
const output = [];              // everything the program printed, for the page at the end

// The largest whole scale, counted in device pixels so that each game pixel is a block of
// whole device pixels, at which 480x272 fits the window; at least 1.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / 480, innerHeight * ratio / 272)));
  const root = document.documentElement.style;
  root.setProperty('--canvas-width', (480 * scale / ratio) + 'px');
  root.setProperty('--canvas-height', (272 * scale / ratio) + 'px');
}
window.addEventListener('resize', fitCanvas);
fitCanvas();

// A line over the top of the page, for what the player must know while playing.
function notice(text) {
  noticeLine.textContent = text;
  noticeLine.hidden = false;
}

function showMessages() {
  const text = output.join('\n').replace(/^\n+/, '');
  if (text) {
    messages.textContent = text;
    messages.hidden = false;
  }
}

let running = false;  // main has started and not yet ended

// What the game has just saved, into the browser's storage (store.js); a failure is said
// over the game while it goes on.
function persistState() {
  Shardfield.store.persist().then(failure => {
    if (failure && running)
      notice(`The game could not be saved: ${failure}`);
  });
}

// Before the game starts: the saved game from the storage, and whether this tab may save.
function loadStorage() {
  Module.addRunDependency('storage');
  Shardfield.store.start().then(claimed => {
    Module.shardfieldClaimed = claimed;
    if (!claimed)
      notice(anotherTab);
    Module.removeRunDependency('storage');
  });
}

const anotherTab = 'Shardfield is open in another tab or window: this one plays, but saves no game; ' +
                   'a higher high score it reaches is kept.';

// A hidden or closed page may never come back: the game as it stands is saved.
function saveNow() {
  if (running)
    Module._shardfield_save_now();
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden')
    saveNow();
});
window.addEventListener('beforeunload', saveNow);  // earlier, so the storage has more time
window.addEventListener('pagehide', saveNow);

// F11 is the game's; the browser's other keys are held back by SDL while the page has focus.
document.addEventListener('keydown', event => {
  if (event.key === 'F11')
    event.preventDefault();
});

// The test driver's gate (?test only): after each frame the game waits here until the
// driver has let it run to a later frame.
const driver = { frame: 0, target: 0, release: null, waiters: [] };
function gate(frame) {
  driver.frame = frame;
  driver.waiters = driver.waiters.filter(waiter => {
    if (frame < waiter.frame)
      return true;
    waiter.resolve(frame);
    return false;
  });
  if (frame < driver.target)
    return Promise.resolve();
  return new Promise(resolve => { driver.release = resolve; });
}
window.shardfieldDriver = {
  // Runs the game until frame n has been shown and the game waits; resolves with n.
  runTo(n) {
    if (n <= driver.frame && driver.release)
      return Promise.resolve(driver.frame);
    driver.target = n;
    const reached = new Promise(resolve => driver.waiters.push({ frame: n, resolve }));
    if (driver.release) {
      const release = driver.release;
      driver.release = null;
      release();
    }
    return reached;
  },
  frame: () => driver.frame,
  // The frame as the game drew it: 480x272 5-6-5 values.
  pixels: () => Array.from(new Uint16Array(HEAPU8.buffer, Module._shardfield_frame_pixels(), 480 * 272)),
};

// A program that ends after it has slept ends with emscripten's ExitStatus thrown from a
// timer; Module.onExit has heard of it already, so it is no error of the page.
window.addEventListener('error', event => {
  if (event.error && event.error.name === 'ExitStatus')
    event.preventDefault();
});

// The seed: digits only, taken whole and reduced modulo 2^32 as the desktop's unsigned
// arithmetic does; anything else is refused rather than replaced by a random game.
function pageSeed() {
  const given = params.get('seed');
  if (given === null)
    return { seed: undefined };
  if (!/^[0-9]+$/.test(given)) {
    const shown = given.length > 40 ? given.slice(0, 40) + '...' : given;
    return { refused: `?seed= takes a number of digits (0 to 9 only), not "${shown}".` };
  }
  let seed = 0;  // below 2^36 at every step, so exact in a double
  for (const digit of given)
    seed = (seed * 10 + Number(digit)) % 4294967296;
  return { seed };
}

const seed = pageSeed();
var Module = {
  canvas,
  thisProgram: 'shardfield',
  arguments: params.getAll('arg'),
  shardfieldSeed: seed.seed,
  shardfieldTest: params.has('test'),
  shardfieldGate: gate,
  persistState,
  preRun: [loadStorage],
  onRuntimeInitialized: () => { running = true; },
  print: text => { console.log(text); output.push(text); },
  printErr: text => { console.warn(text); output.push(text); },
  onExit: status => {
    running = false;
    Shardfield.store.release();
    if (status !== 0) {
      console.error('Shardfield ended with status ' + status);
      showMessages();
      return;
    }
    Shardfield.store.saving().then(failure => {
      output.push(failure ? `\nShardfield has ended, but the game could not be saved: ${failure}`
                  : Shardfield.store.claimed() ? '\nShardfield has ended. Reload the page to play again.'
                  : '\nShardfield has ended. This tab saved no game, since Shardfield is open in another tab or ' +
                    'window; a higher high score it reached is kept.');
      showMessages();
    });
  },
  onAbort: what => {
    running = false;
    Shardfield.store.release();
    output.push('\nShardfield stopped: ' + what);
    showMessages();
  },
};
canvas.focus();

// The game itself, unless the address asks for something it cannot do.
if (seed.refused) {
  output.push(seed.refused);
  showMessages();
} else {
  const game = document.createElement('script');
  game.src = 'shardfield.js';
  document.body.append(game);
}

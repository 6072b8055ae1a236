// The page around the web build of Shardfield: hands the address's options to the game,
// starts it (shardfield.js, which reads Module), turns the page's visibility and focus into
// the window events the game knows, has the saved game kept (store.js), shows what the game
// printed when it ends and offers to play again. Runs after the page's other scripts
// (store.js, screen.js, touch.js, card.js, gamepad.js, driver.js, replay.js, score.js,
// scores.js; web/page.cmake puts them together into page.js in that order), each of which
// owns one part of the page and is reached through window.Shardfield.
//
// Address parameters: ?seed=N fixes the random seed (the game's --seed N, with its rule
// and its message: 0 to 4294967295); ?arg=--help (and the other options of the desktop
// game) is passed on the command line; ?replay=URL plays a replay back (replay.js); ?test
// lets a test driver step the frames (driver.js).
'use strict';

window.Shardfield = window.Shardfield || {};

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('canvas');
const messages = document.getElementById('messages');
const texts = document.getElementById('texts');
const again = document.getElementById('again');
const noticeLine = document.getElementById('notice');
const build = document.querySelector('meta[name="shardfield-build"]').content;
const output = [];  // everything the program printed, for the page at the end
let running = false;  // main has started and not yet ended
const watching = Shardfield.replay.watching();  // a replay is played back, not a game

Shardfield.page = { running: () => running, notice };

// A line over the top of the page, for what the player must know while playing.
function notice(text) {
  noticeLine.textContent = text;
  noticeLine.hidden = false;
}

function showMessages(offerAgain = false) {
  const text = output.join('\n').replace(/^\n+/, '');
  if (!text)
    return;
  texts.textContent = text;
  messages.hidden = false;
  again.hidden = !offerAgain;
  if (offerAgain)
    again.focus();
}

// A fresh run of the page as it was asked for, less the options that only print a text
// and the replay watched (and less a seed the game refused); the game saved at the end is
// there as CONTINUE.
let refusedStart = false;  // the game ended at once on what the address gave it
if (watching)
  again.textContent = 'Play a game';
again.addEventListener('click', () => {
  history.replaceState(null, '');  // nor a replay handed over to this entry (replay.js)
  location.assign(Shardfield.replay.freshAddress({ dropSeed: refusedStart }));
});
// The game's SDL still holds every key back from the page: the buttons take their own (the
// one with the focus, Play again unless another has it).
window.addEventListener('keydown', event => {
  if (!again.hidden && (event.key === 'Enter' || event.key === ' ')) {
    event.preventDefault();
    (document.activeElement?.closest('#messages button') || again).click();
  }
}, true);

// What the game has just saved, into the browser's storage (store.js); a failure is said
// over the game while it goes on.
function persistState() {
  Shardfield.store.persist().then(failure => {
    if (failure && running)
      notice(`The game could not be saved: ${failure}`);
  });
}

const anotherTab = 'Shardfield is open in another tab or window: this one plays, but saves no game; ' +
                   'a higher high score it reaches is kept.';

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

// A hidden or closed page may never come back: the game as it stands is saved.
function saveNow() {
  if (running)
    Module._shardfield_save_now();
}

// Hidden, shown, focus lost and back: the game hears of it as of its desktop window, and
// pauses as there.
document.addEventListener('visibilitychange', () => {
  const hidden = document.visibilityState === 'hidden';
  if (running)
    Module._shardfield_page_shown(hidden ? 0 : 1);
  if (hidden)
    saveNow();
});
window.addEventListener('blur', () => running && Module._shardfield_page_focused(0));
window.addEventListener('focus', () => running && Module._shardfield_page_focused(1));
window.addEventListener('beforeunload', saveNow);  // earlier, so the storage has more time
window.addEventListener('pagehide', saveNow);

// A program that ends after it has slept ends with emscripten's ExitStatus thrown from a
// timer or a promise; Module.onExit has heard of it already, so it is no error of the page.
window.addEventListener('error', event => {
  if (event.error && event.error.name === 'ExitStatus')
    event.preventDefault();
});
window.addEventListener('unhandledrejection', event => {
  if (event.reason && event.reason.name === 'ExitStatus')
    event.preventDefault();
});

// What the page says when the game has ended well, once its last save has settled.
function closingWords(failure) {
  if (failure)
    return `Shardfield has ended, but the game could not be saved: ${failure}`;
  if (failure === undefined)
    return 'Shardfield has ended.';  // nothing to save: an option that only prints
  if (!Shardfield.store.claimed())
    return 'Shardfield has ended. This tab saved no game, since Shardfield is open in another tab or ' +
           'window; a higher high score it reached is kept.';
  return 'Shardfield has ended, and the game has been saved.';
}

// The browser's SDL decodes each picture into a canvas of its own, off the page, and reads
// it back into memory; it then reuses that canvas for the next picture, whose read is the
// canvas's second, which Chromium warns about. Those canvases are made for reading.
const getContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function (type, attributes) {
  if (type === '2d' && !this.isConnected)
    attributes = { willReadFrequently: true, ...attributes };
  return getContext.call(this, type, attributes);
};

// What the page says instead of playing a replay back, or of a game it cannot play as
// asked: the game never starts, and a game is offered.
function refuse(text) {
  output.push(text);
  again.textContent = 'Play a game';
  showMessages(true);
}

// The game has ended or stopped: the page's parts let go of it (the store's lock waits
// for the last save).
function stopped() {
  running = false;
  Shardfield.driver.end();
  Shardfield.store.release();
  Shardfield.replay.end();
}

// The address's options, as the desktop's command line takes them.
const given = [...(params.has('seed') ? ['--seed', params.get('seed')] : []), ...params.getAll('arg')];
var Module = {
  canvas,
  thisProgram: 'shardfield',
  arguments: Shardfield.replay.commandLine(given),
  // Every file of the game is asked for as this build's, so that the service worker (sw.js)
  // gives this build's and no other's.
  locateFile: path => `${path}?v=${build}`,
  shardfieldTest: params.has('test'),
  shardfieldGate: Shardfield.driver.gate,
  persistState,
  replayCopied: Shardfield.replay.copied,
  shownParts: Shardfield.screen.copySharp,
  gameOver: Shardfield.score.gameOver,
  showControls: text => Shardfield.card.show(text),
  // The score table's changes and kept replays (store.js; src/platform/platform_web.cpp).
  scoresChangeBegins: Shardfield.store.scoresChangeBegins,
  scoresChangeEnds: Shardfield.store.scoresChangeEnds,
  keepReplay: Shardfield.store.keepReplay,
  forgetReplay: Shardfield.store.forgetReplay,
  fetchReplay: Shardfield.store.fetchReplay,
  // A playback never reads the saved game, nor claims it from another tab.
  preRun: watching ? [() => Shardfield.replay.prepare(refuse)] : [loadStorage, () => Shardfield.replay.prepare(refuse)],
  onRuntimeInitialized: () => { running = true; },
  print: text => { console.log(text); output.push(text); },
  printErr: text => { console.warn(text); output.push(text); },
  onExit: status => {
    stopped();
    if (status !== 0)
      console.error('Shardfield ended with status ' + status);
    if (status !== 0 || watching) {
      // A playback's own words say how it went; a start the address's options stopped
      // (a wrong option, a seed that is none) offers a game without them.
      refusedStart = status !== 0 && !watching && given.length > 0;
      if (refusedStart)
        again.textContent = 'Play a game';
      showMessages(watching || refusedStart);
      if (Shardfield.replay.watched?.frames)
        Shardfield.scores.open();  // a game of the score table's: back to the table
      return;
    }
    Shardfield.store.saving().then(failure => {
      output.push('\n' + closingWords(failure));
      showMessages(true);
    });
  },
  onAbort: what => {
    stopped();
    output.push('\nShardfield stopped: ' + what);
    showMessages();
  },
};
canvas.focus();

// The game itself, unless the page cannot run it or the address asks for what it cannot do.
if (location.protocol === 'file:') {
  output.push('This page was opened straight from the disk, where browsers do not load the ' +
              "game's WebAssembly. Serve its folder with any web server instead: from the game's " +
              'source, scripts/web --serve serves it on http://127.0.0.1:8000/ (open that address); ' +
              'or, in this folder, python3 -m http.server and open http://127.0.0.1:8000/.');
  showMessages();
} else if (Shardfield.replay.watched?.refused) {
  refuse(Shardfield.replay.watched.refused);
} else if (Shardfield.replay.argumentRefused()) {
  refuse(Shardfield.replay.argumentRefused());  // Play a game: the address less its ?arg=
} else {
  if (!watching)
    Shardfield.store.begin();  // while the game downloads
  const game = document.createElement('script');
  game.src = `shardfield.js?v=${build}`;
  document.body.append(game);
  // Offline once loaded, and installable (sw.js); where the browser offers no service
  // worker (plain HTTP from another machine) the page works as before. Its first look
  // fetches every file of the page once more: not while the game itself still loads.
  if ('serviceWorker' in navigator)
    window.addEventListener('load', () => setTimeout(() => navigator.serviceWorker.register('sw.js').catch(error =>
      console.warn('Shardfield: the page will not work offline:', String(error))), 1000));
}

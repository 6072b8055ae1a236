// The touch controls (the buttons in index.html's #touch): each presses and releases the
// key the keyboard would, as the same browser key event the game's SDL takes from the
// keyboard, so a game played by touch is the same game. Any number at once; a finger that
// slides from one button to another lets go of the first. Also: a tap on the picture while
// the game is paused goes on, as P does.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.touch = (() => {
  const pad = document.getElementById('touch');
  const canvas = document.getElementById('canvas');

  // The browser's description of each key, as a keyboard gives it.
  const keys = {
    ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
    ArrowRight: { code: 'ArrowRight', keyCode: 39 },
    ArrowUp: { code: 'ArrowUp', keyCode: 38 },
    ' ': { code: 'Space', keyCode: 32 },
    Shift: { code: 'ShiftLeft', keyCode: 16, location: 1 },
    Escape: { code: 'Escape', keyCode: 27 },
    p: { code: 'KeyP', keyCode: 80 },
    F1: { code: 'F1', keyCode: 112 },  // the controls card (card.js)
  };

  function sendKey(type, key) {
    const { code, keyCode, location = 0 } = keys[key];
    const event = new KeyboardEvent(type, { key, code, location, bubbles: true, cancelable: true,
                                            shiftKey: key === 'Shift' && type === 'keydown' });
    // keyCode, which the game's SDL reads, cannot be given to the constructor everywhere.
    Object.defineProperty(event, 'keyCode', { value: keyCode });
    Object.defineProperty(event, 'which', { value: keyCode });
    document.dispatchEvent(event);
  }

  const fingers = new Map();  // pointer id -> the button under it, or null
  const holders = new Map();  // button -> how many pointers hold it

  function hold(button, by) {
    const count = (holders.get(button) || 0) + by;
    holders.set(button, count);
    if (count === 1 && by > 0) {
      button.classList.add('held');
      sendKey('keydown', button.dataset.key);
    } else if (count === 0) {
      button.classList.remove('held');
      sendKey('keyup', button.dataset.key);
    }
  }

  function buttonAt(x, y) {
    const under = document.elementFromPoint(x, y);
    const button = under && under.closest('#touch button[data-key]');
    return button || null;
  }

  function moveFinger(id, button) {
    const before = fingers.has(id) ? fingers.get(id) : null;
    if (before === button)
      return;
    if (before)
      hold(before, -1);
    if (button)
      hold(button, +1);
    fingers.set(id, button);
  }

  function liftFinger(id) {
    moveFinger(id, null);
    fingers.delete(id);
  }

  pad.addEventListener('pointerdown', event => {
    const button = event.target.closest('button[data-key]');
    if (!button)
      return;
    event.preventDefault();  // no focus, no mouse events after it
    moveFinger(event.pointerId, button);
  });
  pad.addEventListener('pointermove', event => {
    if (fingers.has(event.pointerId))
      moveFinger(event.pointerId, buttonAt(event.clientX, event.clientY));
  });
  for (const type of ['pointerup', 'pointercancel'])
    pad.addEventListener(type, event => liftFinger(event.pointerId));
  pad.addEventListener('contextmenu', event => event.preventDefault());
  // A touch on a key's button the page takes itself: the browser then waits for no
  // gesture, and does not hold the game's timers back meanwhile (which would delay the key
  // by some 80 ms). The full-screen button keeps its click, which alone may switch.
  pad.addEventListener('touchstart', event => {
    if (event.target.closest('button[data-key]'))
      event.preventDefault();
  }, { passive: false });

  // A page hidden or left: the browser's SDL lets go of every key held (the controls' too),
  // and the fingers start afresh.
  function forget() {
    for (const button of holders.keys())
      button.classList.remove('held');
    fingers.clear();
    holders.clear();
  }
  window.addEventListener('blur', forget);
  document.addEventListener('visibilitychange', forget);

  canvas.addEventListener('pointerup', () => {
    // Not while a replay is watched, whose recorded pause is not the viewer's.
    if (Shardfield.page && Shardfield.page.running() && !Shardfield.replay.watching() &&
        Module._shardfield_paused()) {
      sendKey('keydown', 'p');
      sendKey('keyup', 'p');
    }
  });

  return { sendKey };
})();

// A gamepad that turns up after the page started: the browser shows a page a gamepad only
// once one of its buttons has been pressed there, long after the game looked for one at
// its start. Within a second it is opened, as the start opens one, and plays; nothing
// happens without one.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.gamepad = (() => {
  function look() {
    if (!Shardfield.page || !Shardfield.page.running() || !navigator.getGamepads)
      return;
    const pads = Array.from(navigator.getGamepads()).filter(pad => pad && pad.connected);
    if (pads.length > 0)
      Module._shardfield_open_gamepad(pads[0].index);  // nothing when one is open already
  }
  window.addEventListener('gamepadconnected', look);
  setInterval(look, 1000);  // a browser that tells no page of it
  return { look };
})();

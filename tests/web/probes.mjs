// Functions the browser tests and the figures run inside the page to watch the game.

// From each finger put down or real key pressed, as the browser stamped its event, to the
// moment the game's SDL hands the thrust key's event to the game (when its next frame asks
// for events): into window.latencies, in ms.
export function watchThrustLatency() {
  window.latencies = [];
  const stamp = event => { window.touched = event.timeStamp; };
  document.addEventListener('pointerdown', stamp, true);
  document.addEventListener('keydown', event => event.isTrusted && stamp(event), true);
  const handle = SDL.handleEvent;
  SDL.handleEvent = function (event) {
    if (event.type === 'keydown' && event.keyCode === 38 && !event.handled)
      window.latencies.push(performance.now() - window.touched);
    return handle.call(this, event);
  };
}

// The test driver's gate (?test only): after each frame the game waits here until the
// driver has let it run to a later frame. window.shardfieldDriver is what the browser tests
// call; the game calls the gate (Module.shardfieldGate) from its frame flip.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.driver = (() => {
  const driver = { frame: 0, target: 0, release: null, waiters: [], ended: false };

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

  // The game has ended: no frame will come, and nobody waits for one.
  function end() {
    driver.ended = true;
    for (const waiter of driver.waiters)
      waiter.resolve(driver.frame);
    driver.waiters = [];
  }

  window.shardfieldDriver = {
    // Runs the game until frame n has been shown and the game waits; resolves with n, or
    // with the last frame once the game has ended.
    runTo(n) {
      if (driver.ended || (n <= driver.frame && driver.release))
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
    ended: () => driver.ended,
    // The frame as the game drew it: 480x272 5-6-5 values.
    pixels: () => Array.from(new Uint16Array(HEAPU8.buffer, Module._shardfield_frame_pixels(), 480 * 272)),
  };

  return { gate, end };
})();

// How the page shows the game: the picture's size, the controls line under it, the room
// the touch controls get, and full screen (F11, Alt+Return, the buttons). Owns the root's
// classes touch, portrait, stacked (the turn and shoot buttons one above the other), smooth
// and fullscreen; reads nothing of the game.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.screen = (() => {
  const root = document.documentElement;
  const controls = document.getElementById('controls');
  const gap = 8;           // CSS pixels between the touch controls and the edges
  const lineRoom = 24;     // CSS pixels the controls line needs under the picture
  const minButton = 48;    // CSS pixels, the least a thumb can hit
  const clamp = (value, low, high) => Math.max(low, Math.min(high, value));

  // The picture at the largest whole number of device pixels per game pixel at which it
  // fits; where not even one fits (a narrow window, a phone upright), scaled down to fit.
  // Upright on a touch screen it sits at the top, with the controls below.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = innerWidth;
    const height = innerHeight;
    const portrait = root.classList.contains('touch') && height > width;
    const fullscreen = root.classList.contains('fullscreen');
    const roomHeight = portrait ? height - Math.max(200, Math.round(height * 0.4)) : height;
    let whole = Math.floor(Math.min(width * ratio / 480, roomHeight * ratio / 272));
    // In landscape the touch controls need a column of the black beside the picture: a
    // button and the gaps around it. The next whole scale down leaves that where this one
    // would not.
    const touchLandscape = root.classList.contains('touch') && !portrait;
    while (touchLandscape && whole > 1 && (width - 480 * whole / ratio) / 2 < minButton + 2 * gap)
      whole--;
    const scale = whole >= 1 ? whole / ratio : Math.min(width / 480, roomHeight / 272);
    const pictureWidth = 480 * scale;
    const pictureHeight = 272 * scale;
    const style = root.style;
    style.setProperty('--canvas-width', pictureWidth + 'px');
    style.setProperty('--canvas-height', pictureHeight + 'px');
    root.classList.toggle('smooth', whole < 1);
    root.classList.toggle('portrait', portrait);

    // The controls line where there is room under the picture, never in full screen.
    const pictureBottom = portrait ? pictureHeight : (height + pictureHeight) / 2;
    controls.hidden = fullscreen || height - pictureBottom < lineRoom;
    style.setProperty('--controls-top', (pictureBottom + 4) + 'px');

    // The touch controls: at least 48 CSS pixels, in the black beside the picture in
    // landscape (over its edges where there is too little), in the room below upright.
    let button, small;
    if (portrait) {
      const below = pictureBottom + gap + (controls.hidden ? 0 : controls.offsetHeight + 4);
      style.setProperty('--below', below + 'px');
      const across = (width - 5 * gap) / 4;
      // Under two rows of small buttons (the menu's and the replay's).
      button = clamp(Math.min(across, height - below - 2 * 48 - 4 * gap), 48, 96);
      small = clamp(across, 48, 96);
    } else {
      // Turn and shoot side by side in the black beside the picture where two fit, else
      // one above the other, under the buttons at the top of each side (the left side's
      // two clusters of two: Title and Pause, Save and Watch).
      const margin = (width - pictureWidth) / 2;
      const side = (margin - 3 * gap) / 2 >= minButton;
      const underTop = 3 * gap + 96 + 2 * 48 + 2 * gap;
      button = side ? clamp((margin - 3 * gap) / 2, minButton, 80)
                    : clamp(Math.min(margin - 2 * gap, (height - underTop - 2 * gap) / 2), minButton, 80);
      root.classList.toggle('stacked', !side);
      small = clamp(margin - 2 * gap, minButton, 96);
    }
    if (portrait)
      root.classList.remove('stacked');
    style.setProperty('--gap', gap + 'px');
    style.setProperty('--button', Math.floor(button) + 'px');
    style.setProperty('--small', Math.floor(small) + 'px');
  }

  // The whole page, so that the touch controls stay; landscape preferred where the browser
  // lets a page lock it (full screen on a phone).
  function toggleFullscreen() {
    if (document.fullscreenElement)
      return document.exitFullscreen().catch(() => {});
    if (!root.requestFullscreen)
      return Promise.resolve();
    return root.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      if (root.classList.contains('touch') && screen.orientation && screen.orientation.lock)
        screen.orientation.lock('landscape').catch(() => {});
    }, () => {});
  }

  // F11 and Alt+Return also reach the game, as on the desktop; the page does the switch,
  // which only the page can (the browser allows it on a key or a click only).
  window.addEventListener('keydown', event => {
    if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
      event.preventDefault();
      if (!event.repeat)
        toggleFullscreen();
    }
  }, true);
  document.addEventListener('fullscreenchange', () => {
    root.classList.toggle('fullscreen', document.fullscreenElement !== null);
    fit();
  });
  for (const button of document.querySelectorAll('#fullscreen, [data-action="fullscreen"]'))
    button.addEventListener('click', () => {
      toggleFullscreen();
      document.getElementById('canvas').focus();  // the keys go on reaching the game
    });
  window.addEventListener('resize', fit);

  // Touch is the input where the main pointer is coarse, or from the first touch on.
  function useTouch() {
    if (root.classList.contains('touch'))
      return;
    root.classList.add('touch');
    fit();
  }
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches)
    root.classList.add('touch');
  window.addEventListener('touchstart', useTouch, { capture: true, passive: true });
  fit();

  return { fit, toggleFullscreen };
})();

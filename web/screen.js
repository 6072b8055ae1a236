// How the page shows the game: the picture's size, sharp or by whole numbers (sharp where the
// browser draws with a GPU; the corner's button chooses, remembered in the browser;
// ?scale=whole or ?scale=sharp for this visit), the controls line under it, the room the
// touch controls get, and full screen (F11, Alt+Return, the buttons). Owns the root's
// classes touch, portrait, stacked (the turn and shoot buttons one above the other),
// smooth, sharp and fullscreen, and the sharp picture's canvas; reads nothing of the game
// but the frames it has put on its canvas.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.screen = (() => {
  const root = document.documentElement;
  const controls = document.getElementById('controls');
  const canvas = document.getElementById('canvas');
  const sharpCanvas = document.getElementById('sharp');
  const sharpContext = sharpCanvas.getContext('2d');
  const known = value => value === 'whole' || value === 'sharp' ? value : null;
  const remembered = () => { try { return known(localStorage.getItem('shardfield-scale')); } catch { return null; } };
  // Without a GPU the browser smooths the sharp picture down on the CPU, which there costs
  // about twice the page's CPU (Chromium on its software renderer, 1366 x 768): there the
  // default is whole numbers, as the desktop game takes SDL's software renderer.
  function drawsWithoutGpu() {
    try {
      const gl = document.createElement('canvas').getContext('webgl');
      if (!gl)
        return true;
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
      gl.getExtension('WEBGL_lose_context')?.loseContext();
      return /swiftshader|llvmpipe|softpipe|software/i.test(renderer);
    } catch {
      return true;
    }
  }
  let mode = known(new URLSearchParams(location.search).get('scale')) || remembered() ||
             (drawsWithoutGpu() ? 'whole' : 'sharp');
  let sharpScale = 0;  // device pixels per game pixel of the sharp canvas; 0: not in use
  const gap = 8;           // CSS pixels between the touch controls and the edges
  const lineRoom = 24;     // CSS pixels the controls line needs under the picture
  const minButton = 48;    // CSS pixels, the least a thumb can hit
  const clamp = (value, low, high) => Math.max(low, Math.min(high, value));

  // The frame's changed rectangles (x, y, w, h in fours; null: all of it), from the game's
  // canvas onto the sharp one, each game pixel a square of sharpScale device pixels, which
  // the browser smooths down to the picture's size.
  function copySharp(parts) {
    if (!sharpScale)
      return;
    const s = sharpScale;
    if (!parts) {
      sharpContext.drawImage(canvas, 0, 0, 480 * s, 272 * s);
      return;
    }
    for (let i = 0; i < parts.length; i += 4)
      sharpContext.drawImage(canvas, parts[i], parts[i + 1], parts[i + 2], parts[i + 3],
                             parts[i] * s, parts[i + 1] * s, parts[i + 2] * s, parts[i + 3] * s);
  }

  // Sharp: the picture as large as it fits with its shape kept, from the whole number of
  // device pixels per game pixel above that size, smoothed down; whole: the largest whole
  // number of device pixels per game pixel at which it fits. Either way, where not even one
  // fits (a narrow window), scaled down to fit, smoothed. Upright on a touch screen it sits
  // at the top, the whole width sharp, with the controls below.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = innerWidth;
    const height = innerHeight;
    const portrait = root.classList.contains('touch') && height > width;
    const fullscreen = root.classList.contains('fullscreen');
    const roomHeight = portrait ? height - Math.max(200, Math.round(height * 0.4)) : height;
    // In landscape the touch controls need a column of the black beside the picture: a
    // button and the gaps around it.
    const touchLandscape = root.classList.contains('touch') && !portrait;
    const besideRoom = touchLandscape ? 2 * (minButton + 2 * gap) : 0;
    let fits = Math.min(width * ratio / 480, roomHeight * ratio / 272);  // device pixels
    let whole = Math.floor(fits);
    // The next whole scale down leaves that column where this one would not.
    while (touchLandscape && whole > 1 && (width - 480 * whole / ratio) / 2 < minButton + 2 * gap)
      whole--;
    if (touchLandscape && (width - besideRoom) * ratio / 480 > 1)
      fits = Math.min(fits, (width - besideRoom) * ratio / 480);
    const sharp = mode === 'sharp' && fits > 1 && fits !== whole;
    const scale = sharp ? Math.floor(480 * fits) / 480 / ratio
                : whole >= 1 ? whole / ratio : Math.min(width / 480, roomHeight / 272);
    const pictureWidth = 480 * scale;
    const pictureHeight = 272 * scale;
    const style = root.style;
    style.setProperty('--canvas-width', pictureWidth + 'px');
    style.setProperty('--canvas-height', pictureHeight + 'px');
    style.setProperty('--canvas-left', (width - pictureWidth) / 2 + 'px');
    style.setProperty('--canvas-top', (portrait ? 0 : (height - pictureHeight) / 2) + 'px');
    root.classList.toggle('smooth', whole < 1);
    root.classList.toggle('portrait', portrait);
    root.classList.toggle('sharp', sharp);
    const sharpNow = sharp ? Math.ceil(fits) : 0;
    if (sharpNow !== sharpScale) {
      sharpScale = sharpNow;
      if (sharpScale) {
        sharpCanvas.width = 480 * sharpScale;
        sharpCanvas.height = 272 * sharpScale;
        sharpContext.imageSmoothingEnabled = false;
        copySharp(null);
      }
    }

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

  // The corner's button: sharp or by whole numbers, remembered.
  function toggleScale() {
    mode = mode === 'sharp' ? 'whole' : 'sharp';
    try { localStorage.setItem('shardfield-scale', mode); } catch { /* not remembered */ }
    scaleButton.title = mode === 'sharp' ? 'By whole numbers' : 'Sharp, as large as fits';
    fit();
  }
  const scaleButton = document.getElementById('scale');
  scaleButton.title = mode === 'sharp' ? 'By whole numbers' : 'Sharp, as large as fits';
  scaleButton.addEventListener('click', () => {
    toggleScale();
    canvas.focus();  // the keys go on reaching the game
  });
  // A canvas whose context the browser took back and gave again is blank.
  sharpCanvas.addEventListener('contextrestored', () => {
    sharpContext.imageSmoothingEnabled = false;
    copySharp(null);
  });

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

  return { fit, toggleFullscreen, copySharp, mode: () => mode };
})();

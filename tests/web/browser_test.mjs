// The web build in the system's Chromium (headless), driven by playwright-core, against
// the desktop build: the same frames for the same seed and input, the keys the browser
// must not act on, the saved game in the browser's storage, and the texts on the page.
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR FRAME_DUMPER
//
// BUILD_WEB_DIR holds the page (scripts/web builds it); FRAME_DUMPER is the desktop-side
// program (tests/web/frame_dumper.cpp), run here on SDL's dummy driver. The tests of the
// page's other parts are in the files imported at the end, run in the same browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { addTestPad, assertFrameMatches, atOrigin, browser, chromium, click, continueShown, desktopFrames,
         frames, launchOptions, openPage, origin, persistent, playStep, putStoredState,
         readSession, scratch, seed, showsContinue, stateFile, waitForFrames } from './harness.mjs';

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
  // A recording of the address's own would give way to the page's: refused, no game runs.
  page.errors = [];
  await page.goto(`${origin}/index.html?arg=--record&arg=mine.sfr`);
  await page.waitForSelector('#messages:not([hidden])');
  assert.equal(await page.textContent('#texts'),
               '?arg=--record is not taken: the page records every game itself, and R or the Save ' +
               'button saves its replay.');
  assert.equal(await page.textContent('#again'), 'Play a game');
  assert.equal(await page.evaluate(() => typeof Module._shardfield_flips === 'function' ? Module._shardfield_flips() : 0), 0,
               'a game runs');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the same frames as the desktop build for the same seed, keys, mouse and gamepad, at scale 2', async () => {
  const { out, dumps: desktop } = desktopFrames();
  // The session is what it claims to be on the desktop.
  assert.equal(desktop['title-fly-in'].loop, 'title');
  assert.ok(desktop['game-hit'].score > 0, 'a hit scores');
  assert.equal(desktop['title-pending'].loop, 'title');
  assert.equal(desktop['game-continued'].loop, 'game');
  assert.equal(desktop['game-over'].lives, 0);
  assert.equal(desktop['title-after'].loop, 'title');

  const context = await browser.newContext();
  await addTestPad(context);  // moved by the joystick steps
  const page = await openPage(context, `?seed=${seed}&test`);
  const box = await page.locator('#canvas').boundingBox();
  assert.equal(box.width, 960, 'the canvas is shown at scale 2');

  let compared = 0;
  for (const step of readSession()) {
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    const [first] = step.args;
    if (step.action === 'dump') {
      await assertFrameMatches(assert, page, out, first);
      compared++;
    } else {
      await playStep(page, step);
    }
  }
  assert.equal(compared, Object.keys(desktop).length);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Each frame puts on the canvas only what changed: after every one of a run of title and
// play frames (a turning, thrusting, firing ship), the canvas is the whole surface widened.
test('the canvas shows the whole frame after every frame, though only its changes are put on it', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `?seed=${seed}&test`);
  await page.locator('#canvas').focus();
  const canvasDiffers = () => page.evaluate(() => {
    const pixels = shardfieldDriver.pixels();
    const shown = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 480, 272).data;
    const widen = (value, bits) => (value << (8 - bits)) | (value >> (2 * bits - 8));
    let differs = 0;
    for (let i = 0; i < 480 * 272; i++) {
      const p = pixels[i];
      if (shown[4 * i] !== widen(p >> 11, 5) || shown[4 * i + 1] !== widen((p >> 5) & 63, 6) ||
          shown[4 * i + 2] !== widen(p & 31, 5))
        differs++;
    }
    return differs;
  });
  let frame = 1;
  const keys = [null, 'ArrowLeft', 'ArrowUp', ' ', 'ArrowRight'];
  for (let step = 0; step < 60; step++) {
    if (step === 20)
      await page.keyboard.press('Backspace');  // into play
    else if (step > 20)
      await page.keyboard[step % 2 ? 'down' : 'up'](keys[1 + step % 4]);
    frame += 1 + step % 3;
    await page.evaluate(n => shardfieldDriver.runTo(n), frame);
    assert.equal(await canvasDiffers(), 0, `frame ${frame}`);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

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
  const unmoved = async (focused = 'canvas') => {
    assert.equal(page.url(), url);
    assert.equal(await page.evaluate(() => scrollY), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), focused);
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
  await unmoved('again');  // the page's own button to play again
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
  await atOrigin(page);
  await putStoredState(page, Array.from(new TextEncoder().encode('Shardfield State File\nnot a version\n')));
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

test('the canvas takes the largest whole scale that fits, crisp and centred on black, and below 1 is scaled down to fit', async () => {
  // [window width, height, device pixel ratio] and the canvas's expected CSS size; below
  // one device pixel per game pixel, the largest size that fits, smoothed.
  const cases = [[1100, 700, 1, 960, 544], [500, 300, 1, 480, 272], [479, 271, 1, 271 * 480 / 272, 271],
                 [1920, 1080, 1, 1440, 816], [1100, 700, 2, 960, 544], [800, 500, 1.5, 640, 544 / 1.5],
                 [300, 400, 2, 240, 136], [200, 150, 1, 200, 200 * 272 / 480]];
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
    assert.ok(Math.abs(shown.box[0] - (width - cssWidth) / 2) < 1, `${where}: centred across`);
    assert.ok(Math.abs(shown.box[1] - (height - cssHeight) / 2) < 1, `${where}: centred down`);
    const whole = cssWidth * ratio >= 480;
    // In device pixels, a whole number of them per game pixel, shown crisp.
    if (whole)
      assert.equal((shown.box[2] * ratio / 480) % 1, 0, where);
    assert.equal(shown.rendering, whole ? 'pixelated' : 'auto', where);
    assert.equal(shown.background, 'rgb(0, 0, 0)');
    await context.close();
  }
});

import './page_test.mjs';
import './store_test.mjs';
import './touch_test.mjs';
import './window_test.mjs';
import './offline_test.mjs';
import './gamepad_test.mjs';
import './serve_test.mjs';
import './replay_test.mjs';
import './sharp_test.mjs';
import './scores_test.mjs';

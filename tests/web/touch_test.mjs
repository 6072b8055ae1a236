// The page on a phone: the touch controls, the picture in both orientations, and a game
// played by touch that is frame for frame the same game as the desktop's played by keys
// (tests/web/touch_session.txt); with it the page hidden and shown and the focus lost and
// back, which pause the game as the desktop's window does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assertFrameMatches, browser, desktopFrames, openPage, pagePoint, readSession,
         seed } from './harness.mjs';
import { watchThrustLatency } from './probes.mjs';

const phone = { deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const orientations = { landscape: { width: 844, height: 390 }, portrait: { width: 390, height: 844 } };

// The touch button of each key of the session.
const buttonKeys = { Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Space: ' ',
                     Shift: 'Shift', P: 'p', Escape: 'Escape' };
// At this frame the finger on Left slides onto Right (the session's up Left, down Right).
const slideAt = 96;
// At this frame the tap on the paused picture is what presses P.
const tapGoesOnAt = 182;

// Fingers on the page's touch screen, through Chromium's touch emulation: several at once,
// each pressed, moved and lifted on its own.
async function touchScreen(page) {
  const cdp = await page.context().newCDPSession(page);
  const held = new Map();
  let next = 1;
  const send = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  return {
    async down(x, y) {
      const id = next++;
      held.set(id, { x, y, id });
      await send('touchStart', [...held.values()]);
      return id;
    },
    async move(id, x, y) {
      held.set(id, { x, y, id });
      await send('touchMove', [...held.values()]);
    },
    async up(id) {
      const point = held.get(id);
      held.delete(id);
      await send('touchEnd', [point]);
    },
    async tap(x, y) {
      await this.up(await this.down(x, y));
    },
  };
}

async function centreOf(page, key) {
  const box = await page.locator(`#touch button[data-key="${key}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Plays the session on the page by touch, comparing each dump with the desktop's.
async function playByTouch(page, steps, out) {
  const screen = await touchScreen(page);
  const fingers = new Map();  // session key -> finger id
  const windowEvents = {
    hide: () => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    },
    show: () => {
      delete document.visibilityState;
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    },
    blur: () => window.dispatchEvent(new Event('blur')),
    focus: () => window.dispatchEvent(new Event('focus')),
  };
  let dumps = 0;
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i];
    const [key, second] = step.args;
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    if (step.action === 'dump') {
      await assertFrameMatches(assert, page, out, key);
      dumps++;
    } else if (step.action === 'click') {
      if (step.frame === tapGoesOnAt)
        i++;  // the P after it is the tap's own
      const point = await pagePoint(page, Number(key), Number(second));
      await screen.tap(point.x, point.y);
    } else if (step.action in windowEvents) {
      await page.evaluate(windowEvents[step.action]);
    } else if (step.frame === slideAt && step.action === 'up') {
      const to = await centreOf(page, buttonKeys[steps[++i].args[0]]);
      await screen.move(fingers.get(key), to.x, to.y);
      fingers.set(steps[i].args[0], fingers.get(key));
      fingers.delete(key);
    } else {
      const at = await centreOf(page, buttonKeys[key]);
      if (step.action === 'down' || step.action === 'press')
        fingers.set(key, await screen.down(at.x, at.y));
      if (step.action === 'up' || step.action === 'press') {
        await screen.up(fingers.get(key));
        fingers.delete(key);
      }
    }
  }
  return dumps;
}

// Rectangles of the page: how much of a lies in b.
const overlap = (a, b) => Math.max(0, Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)) *
                          Math.max(0, Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y));

test('on a phone in both orientations: touch controls beside or under the whole picture, and a touch game the same as by keys', async () => {
  const { out, dumps } = desktopFrames('touch_session.txt');
  assert.equal(dumps['touch-turning'].loop, 'game', 'the tap on START starts a game');
  assert.ok(dumps['touch-slid'].score > 0, 'the shots hit');
  assert.equal(dumps['touch-title'].loop, 'title');
  const steps = readSession('touch_session.txt');

  for (const [name, viewport] of Object.entries(orientations)) {
    const context = await browser.newContext({ ...phone, viewport });
    const page = await openPage(context, `?seed=${seed}&test`, viewport);
    await page.evaluate(() => shardfieldDriver.runTo(2));
    const layout = await page.evaluate(() => {
      const rect = element => {
        const { x, y, width, height } = element.getBoundingClientRect();
        return { x, y, width, height };
      };
      return { picture: rect(document.getElementById('canvas')),
               shown: getComputedStyle(document.getElementById('touch')).display !== 'none',
               buttons: Array.from(document.querySelectorAll('#touch button'))
                 .filter(button => button.offsetParent !== null).map(rect),
               zoom: document.querySelector('meta[name="viewport"]').content };
    });
    const { picture, buttons } = layout;
    assert.ok(layout.shown, `${name}: the touch controls are shown`);
    assert.match(layout.zoom, /user-scalable=no/);
    assert.ok(picture.x >= 0 && picture.y >= 0 && picture.x + picture.width <= viewport.width + 0.01 &&
              picture.y + picture.height <= viewport.height + 0.01, `${name}: the whole picture is on the screen`);
    assert.equal((picture.width * phone.deviceScaleFactor / 480) % 1, 0, `${name}: whole device pixels`);
    for (const button of buttons) {
      assert.ok(button.width >= 48 && button.height >= 48, `${name}: ${JSON.stringify(button)} is big enough for a thumb`);
      assert.ok(button.x >= 0 && button.y >= 0 && button.x + button.width <= viewport.width &&
                button.y + button.height <= viewport.height, `${name}: on the screen`);
    }
    const covered = buttons.reduce((sum, button) => sum + overlap(button, picture), 0) / (picture.width * picture.height);
    assert.equal(covered, 0, `${name}: the controls cover ${(100 * covered).toFixed(2)} % of the picture`);
    const startHint = () => page.evaluate(() => {
      const hint = document.querySelector('#controls .for-touch .for-title');
      return hint.offsetParent !== null && !document.getElementById('controls').hidden;
    });
    if (name === 'portrait')
      assert.equal(await startHint(), true, 'upright, the title hints at START');

    assert.equal(await playByTouch(page, steps, out), Object.keys(dumps).length);
    if (name === 'portrait') {
      // The session ends on the title, where the hint is back; in play it goes.
      assert.equal(await startHint(), true, 'back on the title, the hint is back');
      const start = await pagePoint(page, 240, 188);
      await (await touchScreen(page)).tap(start.x, start.y);
      const at = await page.evaluate(() => Module._shardfield_flips());
      await page.evaluate(n => shardfieldDriver.runTo(n), at + 5);
      assert.equal(await startHint(), false, 'in play, no "tap START"');
    }

    // Full screen and back by the touch button. The switch is over once the page has laid
    // itself out for it: upright, the button moves up then, and a tap where it was before
    // would miss it.
    const screen = await touchScreen(page);
    for (const want of [true, false]) {
      const full = await page.locator('#touch button[data-action="fullscreen"]').boundingBox();
      await screen.tap(full.x + full.width / 2, full.y + full.height / 2);
      await page.waitForFunction(want => (document.fullscreenElement !== null) === want &&
                                         document.documentElement.classList.contains('fullscreen') === want,
                                 want, { timeout: 5000 });
    }
    assert.deepEqual(page.errors, []);
    await context.close();
  }
});

test('with a mouse and a keyboard the touch controls are not shown', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.canvas);
  assert.equal(await page.isVisible('#touch'), false);
  assert.equal(await page.isVisible('#controls .for-keys'), true, 'the keys are named instead');
  assert.equal(await page.isVisible('#fullscreen'), true);
  await context.close();
});

test('a touch on a control reaches the game by its next frame, not held back by the browser', async () => {
  const viewport = orientations.landscape;
  const context = await browser.newContext({ ...phone, viewport });
  const page = await openPage(context, '', viewport);
  await page.waitForFunction(() => {
    try {
      return Module._shardfield_flips() > 5;
    } catch {
      return false;
    }
  });
  await page.keyboard.press('Backspace');  // a game
  // The game asks for events once a frame, every 20 ms.
  await page.evaluate(watchThrustLatency);
  const screen = await touchScreen(page);
  const at = await centreOf(page, 'ArrowUp');
  for (let tap = 0; tap < 11; tap++) {
    const finger = await screen.down(at.x, at.y);
    await page.waitForTimeout(50 + 3 * tap);
    await screen.up(finger);
    await page.waitForTimeout(30);
  }
  const latencies = (await page.evaluate(() => window.latencies)).sort((a, b) => a - b);
  assert.equal(latencies.length, 11);
  assert.ok(latencies[5] < 60, `median ${latencies[5].toFixed(1)} ms: ${latencies.map(t => t.toFixed(0))}`);
  await context.close();
});

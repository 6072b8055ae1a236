// The page as the game's window: it pauses when hidden or left, switches to full screen
// and back, ends a run with a way to play again, says what to do when opened from the
// disk, and lets the test driver pause and quit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browser, click, continueShown, frames, openPage, pageDir, seed, showsContinue,
         waitForFrames } from './harness.mjs';

// Does the game's frame show the pause text? Its pale yellow (255, 240, 160 in 5-6-5).
const isPaused = () => shardfieldDriver.pixels().filter(p => p === 0xff94).length > 100;
const isGoing = () => shardfieldDriver.pixels().filter(p => p === 0xff94).length <= 100;

// The page hidden and shown again, its window left and back, as the browser tells a page.
const hide = () => {
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  Object.defineProperty(document, 'hidden', { value: true, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
};
const show = () => {
  delete document.visibilityState;
  delete document.hidden;
  document.dispatchEvent(new Event('visibilitychange'));
};
const blur = () => window.dispatchEvent(new Event('blur'));
const focus = () => window.dispatchEvent(new Event('focus'));

// Resolves as the promise does, or rejects after ms: a page that hangs fails the test.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('a hidden page or a lost focus pauses the game, a key goes on, and a hidden title stands still', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await page.evaluate(hide);
  const hiddenAt = await frames(page);
  await page.waitForTimeout(300);
  assert.ok(await frames(page) <= hiddenAt + 1, 'no title frames while hidden');
  await page.evaluate(show);
  await waitForFrames(page, hiddenAt + 5);

  await page.locator('#canvas').focus();
  await page.keyboard.press('Backspace');  // a game
  await waitForFrames(page, (await frames(page)) + 20);
  for (const [lose, regain, how] of [[hide, show, 'hidden'], [blur, focus, 'focus lost']]) {
    await page.evaluate(lose);
    await page.waitForFunction(isPaused, null, { timeout: 5000 });
    const still = await page.evaluate(() => shardfieldDriver.pixels().join());
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => shardfieldDriver.pixels().join()), still, `${how}: nothing moves`);
    await page.evaluate(regain);
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(isPaused), true, `${how}: back, and still paused until a key`);
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(isGoing, null, { timeout: 5000 });
    const going = await frames(page);
    await waitForFrames(page, going + 5);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('F11, Alt+Return and the button switch the page to full screen and back, on the title and in play', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await page.locator('#canvas').focus();
  const full = () => page.evaluate(() => document.fullscreenElement !== null);
  // Switched, and the page has laid itself out for it.
  const waitFull = want => page.waitForFunction(
    want => (document.fullscreenElement !== null) === want &&
            document.documentElement.classList.contains('fullscreen') === want, want, { timeout: 5000 });
  const switches = {
    F11: () => page.keyboard.press('F11'),
    'Alt+Return': () => page.keyboard.press('Alt+Enter'),
    button: () => page.click('#fullscreen'),
  };
  for (const where of ['title', 'play']) {
    if (where === 'play') {
      await page.keyboard.press('Backspace');
      await waitForFrames(page, (await frames(page)) + 10);
    }
    for (const [name, flip] of Object.entries(switches)) {
      await flip();
      await waitFull(true);
      // The picture fills the screen at the largest whole scale, centred; no controls line.
      const shown = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return { box: [box.x, box.y, box.width, box.height], width: innerWidth, height: innerHeight,
                 line: document.getElementById('controls').checkVisibility() };
      });
      const scale = Math.floor(Math.min(shown.width / 480, shown.height / 272));
      assert.deepEqual(shown.box.map(Math.round), [Math.round((shown.width - 480 * scale) / 2),
                                                   Math.round((shown.height - 272 * scale) / 2), 480 * scale, 272 * scale],
                       `${where}, ${name}: ${JSON.stringify(shown)}`);
      assert.equal(shown.line, false, 'no controls line in full screen');
      await flip();
      await waitFull(false);
      assert.equal(await full(), false);
    }
    const before = await frames(page);
    await waitForFrames(page, before + 5);  // and the game went on all along
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Tab on the title ends the run, says the game is saved, and Play again starts a new run with it as CONTINUE', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '?arg=--version');
  await page.waitForSelector('#again:not([hidden])');
  assert.match(await page.textContent('#messages'), /State format file version[^]*\nShardfield has ended\.Play again$/);
  await page.click('#again');  // a game, not the version again
  await waitForFrames(page, 5);
  assert.doesNotMatch(page.url(), /arg=/);

  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 20);
  await page.keyboard.press('Tab');  // to the title: the game is pending
  await page.waitForFunction(continueShown);
  await page.keyboard.press('Tab');  // quit
  await page.waitForSelector('#again:not([hidden])');
  assert.match(await page.textContent('#messages'), /Shardfield has ended, and the game has been saved\./);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
  await page.keyboard.press('Enter');  // the button has the keys now
  await page.waitForURL(/index\.html$/);
  await waitForFrames(page, 5);
  assert.equal(await showsContinue(page), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('opened from the disk, the page says how to serve it instead of staying black', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await page.goto(`file://${pageDir}/index.html`);
  await page.waitForSelector('#messages:not([hidden])');
  assert.match(await page.textContent('#messages'), /opened straight from the disk[^]*scripts\/web --serve/);
  assert.equal(await page.locator('script[src^="shardfield.js"]').count(), 0, 'no game to fail');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('under the test driver a pause goes on and a quit ends cleanly', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `?seed=${seed}&test`);
  const runTo = n => within(10000, page.evaluate(n => shardfieldDriver.runTo(n), n), `frame ${n}`);
  await runTo(10);
  await page.keyboard.press('Backspace');
  await runTo(30);
  await page.keyboard.press('p');
  await runTo(31);
  assert.equal(await page.evaluate(isPaused), true);
  const next = runTo(32);
  await page.waitForTimeout(200);  // paused: the game waits for a key, and the page answers
  assert.equal(await within(2000, page.evaluate(() => shardfieldDriver.frame()), 'the page'), 31);
  await page.keyboard.press('p');
  assert.equal(await next, 32);
  assert.equal(await page.evaluate(isPaused), false);

  await page.keyboard.press('Escape');
  await runTo(40);
  await page.keyboard.press('Tab');  // quit from the title
  await runTo(50);
  assert.equal(await page.evaluate(() => shardfieldDriver.ended()), true);
  await page.waitForSelector('#messages:not([hidden])');
  assert.deepEqual(page.errors, []);
  await context.close();
});

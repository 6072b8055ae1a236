// A gamepad that the browser shows the page only after the game has started: it is opened
// within a second and plays exactly as one there from the start would
// (tests/web/pad_session.txt, played on the desktop with the same events).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addTestPad, assertFrameMatches, browser, desktopFrames, openPage, playStep, readSession,
         seed } from './harness.mjs';

// Plays a session's steps on the page, each dump compared with the desktop's (in out);
// returns how many were.
async function playSession(page, name, out) {
  let compared = 0;
  for (const step of readSession(name)) {
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    if (step.action === 'dump') {
      await assertFrameMatches(assert, page, out, step.args[0]);
      compared++;
    } else {
      await playStep(page, step);
    }
  }
  return compared;
}

test('a gamepad shown to the page after the start is opened within a second and plays', async () => {
  const { out, dumps } = desktopFrames('pad_session.txt');
  assert.equal(dumps['pad-game'].loop, 'game', 'a button starts a game');
  const context = await browser.newContext();
  await addTestPad(context, { shown: false });
  const page = await openPage(context, `?seed=${seed}&test`);
  await page.evaluate(() => shardfieldDriver.runTo(10));
  await page.evaluate(() => { window.padShown = true; });  // no event: some browsers send none
  await page.waitForTimeout(1100);

  assert.equal(await playSession(page, 'pad_session.txt', out), Object.keys(dumps).length);
  assert.match(await page.evaluate(() => document.getElementById('texts').textContent), /^$/,
               'nothing shown on the page while playing');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a standard gamepad\'s d-pad turns in the page as the desktop\'s hat does, and is still a button', async () => {
  const { out, dumps } = desktopFrames('dpad_session.txt');
  assert.equal(dumps['dpad-game'].loop, 'game', 'a d-pad button starts a game');
  assert.equal(dumps['dpad-game'].angle, 90);
  assert.ok(dumps['dpad-left'].angle > 90, `left turns: ${dumps['dpad-left'].angle}`);
  assert.ok(dumps['dpad-right'].angle < dumps['dpad-left'].angle, 'right turns back');
  assert.equal(dumps['dpad-up'].angle, dumps['dpad-right'].angle, 'up turns nothing');
  const context = await browser.newContext();
  await addTestPad(context);
  const page = await openPage(context, `?seed=${seed}&test`);
  assert.equal(await playSession(page, 'dpad_session.txt', out), Object.keys(dumps).length);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The saved game in the browser's storage: what the page reads back, what it writes, and
// what it says when it cannot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { atOrigin, browser, openPage, origin, putStoredState, savedPendingGame, showsContinue,
         waitForFrames } from './harness.mjs';

test('a saved game stored without permission bits (the first web build\'s) comes back as CONTINUE', async () => {
  const saved = await savedPendingGame();
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await atOrigin(page);
  await putStoredState(page, saved, 0o100000);
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 3);
  assert.equal(await showsContinue(page), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

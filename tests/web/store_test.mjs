// The saved game in the browser's storage: what the page reads back, what it writes, and
// what it says when it cannot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { atOrigin, browser, click, continueShown, frames, openPage, origin, putStoredState,
         savedPendingGame, showsContinue, waitForFrames } from './harness.mjs';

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

test('a full browser store is reported on the page, not taken for a saved game', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await click(page, 240, 188);  // START: a game worth saving
  await waitForFrames(page, (await frames(page)) + 20);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 16 });
  // Saved as a hidden page saves it: said over the game, which goes on.
  await page.evaluate(() => Module._shardfield_save_now());
  await page.waitForSelector('#notice:not([hidden])');
  assert.match(await page.textContent('#notice'), /^The game could not be saved: the browser's storage for this site is full/);
  await page.keyboard.press('Tab');  // to the title
  await page.waitForFunction(continueShown);
  await page.keyboard.press('Tab');  // quit, which saves
  await page.waitForFunction(() => /could not be saved/.test(document.getElementById('messages').textContent),
                             null, { timeout: 10000 });
  const shown = await page.textContent('#messages');
  assert.match(shown, /the game could not be saved: .*(quota|Quota)/, shown);
  assert.doesNotMatch(shown, /has ended\. Reload/, shown);
  await context.close();
});

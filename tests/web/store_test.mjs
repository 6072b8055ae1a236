// The saved game in the browser's storage: what the page reads back, what it writes, and
// what it says when it cannot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { atOrigin, browser, click, continueShown, desktopFrames, frames, legacyStore, openPage,
         origin, playSessionTo, putStoredState, readSession, savedPendingGame, seed,
         showsContinue, stateFile, storedState, waitForFrames } from './harness.mjs';

test('a saved game stored without permission bits (the first web build\'s) comes back as CONTINUE', async () => {
  const saved = await savedPendingGame();
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await atOrigin(page);
  await putStoredState(page, saved, { mode: 0o100000 });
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

test('the saved game has a store of its own: the first builds\' save is carried over, and emptying emscripten\'s shared home loses nothing', async () => {
  const saved = await savedPendingGame();
  const databases = page => page.evaluate(async () => (await indexedDB.databases()).map(db => db.name).sort());
  const fresh = await browser.newContext();
  const look = await openPage(fresh, '');
  await waitForFrames(look, 3);
  assert.deepEqual(await databases(look), ['shardfield'], 'none is made in the shared home');
  await fresh.close();

  // A save where the first builds kept it comes back, and moves.
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await atOrigin(page);
  await putStoredState(page, saved, { store: legacyStore });
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 3);
  assert.equal(await showsContinue(page), true);
  assert.deepEqual((await storedState(page))?.contents, saved, 'carried over');
  assert.equal(await storedState(page, legacyStore), null, 'and gone from the shared home');

  // Another emscripten page of the site syncs its own files into the shared home, which
  // drops whatever it does not have.
  await page.evaluate(() => Module._shardfield_save_now());
  await page.evaluate(() => Shardfield.store.saving());
  await atOrigin(page);
  await page.evaluate(() => new Promise(resolve => {
    const request = indexedDB.open('/home/web_user', 21);
    request.onupgradeneeded = () => {
      if (request.result.objectStoreNames.contains('FILE_DATA'))
        request.result.deleteObjectStore('FILE_DATA');
      request.result.createObjectStore('FILE_DATA');
    };
    request.onsuccess = () => {
      request.result.close();
      resolve();
    };
  }));
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 3);
  assert.equal(await showsContinue(page), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The little-endian high score of a state file's bytes.
const highOf = bytes => new DataView(Uint8Array.from(bytes).buffer).getInt32(42, true);

test('two tabs on one saved game: the second says so, saves no game, and only its higher high score is kept', async () => {
  const { dumps } = desktopFrames();
  const hitScore = dumps['game-hit'].score;
  assert.ok(hitScore > 0);
  const context = await browser.newContext();
  const first = await openPage(context, '');
  await waitForFrames(first, 5);
  assert.equal(await first.isHidden('#notice'), true, 'the first tab holds the game');

  // The second tab, started while the first runs, plays the session up to its first hit.
  const second = await openPage(context, `?seed=${seed}&test`);
  await second.waitForSelector('#notice:not([hidden])');
  assert.match(await second.textContent('#notice'), /open in another tab.*saves no game/);
  await playSessionTo(second, readSession(), dumps['game-hit'].frame);

  // The first tab starts a game and saves it (a hidden page does), then the second saves.
  await first.bringToFront();
  await click(first, 240, 188);  // START
  await waitForFrames(first, (await frames(first)) + 30);
  await first.evaluate(() => Module._shardfield_save_now());
  await first.evaluate(() => Shardfield.store.saving());
  const firstGame = await stateFile(first);
  assert.equal(firstGame[33], 1);
  assert.equal(highOf(firstGame), 0);
  await second.evaluate(() => Module._shardfield_save_now());
  assert.equal(await second.evaluate(() => Shardfield.store.saving()), null);
  assert.deepEqual((await storedState(first)).contents, firstGame, 'the first tab\'s game is kept');

  // The first tab quits with its lower high score, after the second's save.
  await first.locator('#canvas').focus();
  await first.keyboard.press('Tab');
  await first.waitForFunction(continueShown);
  await first.keyboard.press('Tab');
  await first.waitForSelector('#messages:not([hidden])');
  const quitGame = await stateFile(first);
  await first.close();

  // A new tab holds the game now: the first tab's game, with the second's high score.
  const third = await openPage(context, '');
  await waitForFrames(third, 3);
  assert.equal(await third.isHidden('#notice'), true);
  const loaded = await stateFile(third);
  assert.equal(highOf(loaded), hitScore);
  assert.deepEqual([...loaded.slice(0, 42), ...loaded.slice(46)], [...quitGame.slice(0, 42), ...quitGame.slice(46)]);
  assert.equal(await showsContinue(third), true);

  // The second tab ends: it says it saved no game.
  const frame = await second.evaluate(() => shardfieldDriver.frame());
  await second.keyboard.press('Escape');
  await second.evaluate(n => shardfieldDriver.runTo(n), frame + 5);
  await second.keyboard.press('Tab');
  await second.evaluate(n => shardfieldDriver.runTo(n), frame + 10);
  await second.waitForSelector('#messages:not([hidden])');
  assert.match(await second.textContent('#messages'), /This tab saved no game/);
  assert.equal(highOf(await stateFile(third)), hitScore, 'the third tab keeps what it loaded');

  assert.deepEqual([first.errors, second.errors, third.errors].flat(), []);
  await context.close();
});

test('a tab that asks while the tab holding the game is going (a reload on a busy machine) gets the game once it has gone', async () => {
  const context = await browser.newContext();
  const first = await openPage(context, '');
  await waitForFrames(first, 5);
  const second = await openPage(context, '');  // asks for the game at once, while the first holds it
  await first.close();
  await waitForFrames(second, 3);
  assert.equal(await second.evaluate(() => Shardfield.store.claimed()), true);
  assert.equal(await second.isHidden('#notice'), true);

  await click(second, 240, 188);  // START
  await waitForFrames(second, (await frames(second)) + 20);
  await second.evaluate(() => Module._shardfield_save_now());
  assert.equal(await second.evaluate(() => Shardfield.store.saving()), null);
  const game = await stateFile(second);
  assert.equal(game[33], 1);
  assert.deepEqual((await storedState(second)).contents, game, 'the game this tab saved is stored');
  assert.deepEqual(second.errors, []);
  await context.close();
});

test('without Web Locks (plain HTTP from another machine) the tabs settle it among themselves', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(navigator, 'locks', { value: undefined }));
  const first = await openPage(context, '');
  await waitForFrames(first, 3);
  const second = await openPage(context, '');
  await waitForFrames(second, 3);
  assert.equal(await first.isHidden('#notice'), true);
  assert.equal(await second.isHidden('#notice'), false);
  assert.deepEqual([first.errors, second.errors].flat(), []);
  await context.close();
});

// A tab that opens while another is still asking never hears that first question: the
// one asking must answer a later tab's question with its own, or both would hold the game.
test('without Web Locks a tab still asking answers a tab that asks after it', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(navigator, 'locks', { value: undefined }));
  // The later tab, as bare messages: it asks as soon as it hears the page ask, with an id
  // larger than any page's, and counts the questions that come after its own.
  const later = await context.newPage();
  await later.goto(`${origin}/manifest.json`);
  await later.evaluate(() => {
    const channel = new BroadcastChannel('shardfield saved game');
    window.asked = false;
    window.answers = 0;
    channel.onmessage = ({ data }) => {
      if (data.ask && window.asked)
        ++window.answers;
      else if (data.ask) {
        window.asked = true;
        channel.postMessage({ ask: 'zzzz' });
      }
    };
  });
  const page = await openPage(context, '');
  await waitForFrames(page, 3);
  assert.equal(await later.evaluate(() => window.asked), true, 'the page asked');
  assert.equal(await later.evaluate(() => window.answers), 1, 'the asking tab answered');
  assert.equal(await page.isHidden('#notice'), true, 'and holds the game');
  assert.deepEqual(page.errors, []);
  await context.close();
});

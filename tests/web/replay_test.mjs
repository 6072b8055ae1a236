// Replays on the page: the kept replays and one recorded on the desktop play back verified
// there, a run recorded on the page plays back verified on the desktop (and saving it
// changes nothing of the game), damaged and changed replays are reported as the desktop
// reports them, a playback leaves the saved game alone, the viewer's keys, and what the
// page refuses to fetch or waits for no longer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { addTestPad, assertFrameMatches, atOrigin, browser, controlled, desktopFrames, desktopGame, frames,
         here, openPage, origin, pageDir, playStep, putStoredState, readSession, savedPendingGame, scratch,
         serve, stateFile, storedState, waitForFrames } from './harness.mjs';

const keptReplays = join(here, '..', 'replays');
const maxSize = 16 * 1024 * 1024;

// The files of dir, as this site's /replays/NAME.
async function serveReplays(context, dir) {
  await context.route(`${origin}/replays/*`, route => {
    let path = null;
    try {
      path = join(dir, decodeURIComponent(new URL(route.request().url()).pathname.split('/').pop()));
    } catch {
      // no such name
    }
    if (path && existsSync(path))
      route.fulfill({ body: readFileSync(path), contentType: 'application/octet-stream' });
    else
      route.fulfill({ status: 404, body: '' });
  });
}

// The desktop game's playback of dir/name on the dummy driver (--timedemo: the same checks
// as --replay's, unpaced), named as the page names it; verified is the line --replay
// prints for it, or null.
function desktopReplay(dir, name) {
  const home = mkdtempSync(join(scratch, 'home-'));
  const run = spawnSync(desktopGame, ['--timedemo', name], {
    cwd: dir, env: { ...process.env, HOME: home, SDL_VIDEODRIVER: 'dummy' }, encoding: 'utf8' });
  const lines = text => text.split('\n').filter(line => line && !line.startsWith('Warning: No joysticks'));
  const out = lines(run.stdout);
  const verified = out.length === 1 && out[0].match(/^(.*: \d+ frames) in [0-9.]+ seconds, [0-9.]+ frames per second, verified$/);
  return { status: run.status, out, errors: lines(run.stderr), verified: verified ? `${verified[1]}, verified` : null };
}

// What the page printed once the game has ended, run as fast as it goes (a page in the
// test mode).
async function playedOut(page) {
  await page.waitForFunction(() => typeof shardfieldDriver !== 'undefined');
  await page.evaluate(() => shardfieldDriver.runTo(1e9));
  await page.waitForSelector('#messages:not([hidden])');
  return (await page.textContent('#texts')).split('\n');
}

async function watchInPage(page, name) {
  await page.goto(`${origin}/index.html?test&replay=replays/${encodeURIComponent(name)}`);
  return playedOut(page);
}

test('the kept replays, and a session recorded on the desktop with keys, mouse and gamepad, play back verified in the page', async () => {
  const dir = mkdtempSync(join(scratch, 'replays-'));
  for (const name of readdirSync(keptReplays).filter(name => name.endsWith('.sfr')))
    copyFileSync(join(keptReplays, name), join(dir, name));
  desktopFrames('session.txt', join(dir, 'desktop-session.sfr'));
  const context = await browser.newContext();
  await serveReplays(context, dir);
  const page = await openPage(context, null);
  const names = readdirSync(dir);
  assert.ok(names.length >= 5, names.join(' '));
  for (const name of names) {
    const desktop = desktopReplay(dir, name);
    assert.equal(desktop.status, 0, desktop.errors.join('\n'));
    assert.match(desktop.verified, new RegExp(`^${name}: \\d+ frames, verified$`));
    const shown = await watchInPage(page, name);
    assert.ok(shown.includes(desktop.verified), `${name} in the page: ${shown.join(' | ')}`);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a run recorded in the page plays back verified on the desktop, saved mid-game and at the end, and saving changes no frame and no saved byte', async () => {
  const { out, dumps, home } = desktopFrames();
  const context = await browser.newContext({ acceptDownloads: true });
  await addTestPad(context);
  const page = await openPage(context, `?seed=42&test`);
  // The session, with saves by the key and by the button between its steps.
  const saves = [{ frame: 100, by: 'key' }, { frame: 1000, by: 'button' }, { frame: 2600, by: 'key' }];
  const steps = [...readSession(), ...saves.map(save => ({ ...save, action: 'save' }))]
    .sort((a, b) => a.frame - b.frame);
  const downloads = [];
  for (const step of steps) {
    await page.evaluate(n => shardfieldDriver.runTo(n), step.frame);
    if (step.action === 'dump') {
      await assertFrameMatches(assert, page, out, step.args[0]);
    } else if (step.action === 'save') {
      downloads.push({ frame: step.frame, file: page.waitForEvent('download') });
      if (step.by === 'key')
        await page.keyboard.press('r');
      else
        await page.click('#save-replay');
    } else {
      await playStep(page, step);
    }
  }
  // The state file as the desktop saved it after the last step, without any recording.
  await page.evaluate(() => Module._shardfield_save_now());
  assert.deepEqual(await stateFile(page), Array.from(readFileSync(join(home, '.shardfield-state'))),
                   'the same saved bytes as the desktop game');
  await page.keyboard.press('Tab');  // quit on the title: the whole run's replay
  await page.evaluate(() => shardfieldDriver.runTo(1e9));
  await page.waitForSelector('#save-replay-end');
  downloads.push({ frame: null, file: page.waitForEvent('download') });
  await page.click('#save-replay-end');

  const dir = mkdtempSync(join(scratch, 'page-replays-'));
  const names = new Set();
  for (const [i, { frame, file }] of downloads.entries()) {
    const download = await file;
    // Each save a file of its own: the moment of the save, and a number within a second.
    assert.match(download.suggestedFilename(), /^shardfield-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.sfr$/);
    names.add(download.suggestedFilename());
    const name = `page-${i}.sfr`;
    await download.saveAs(join(dir, name));
    const desktop = desktopReplay(dir, name);
    assert.equal(desktop.status, 0, `${name}: ${desktop.errors.join('\n')}`);
    // A copy holds every frame shown before the save; the whole run's, all of them.
    assert.equal(desktop.verified, `${name}: ${frame ?? 3761} frames, verified`);
  }
  assert.equal(names.size, downloads.length, `the saves' names: ${[...names]}`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a damaged replay gets the desktop\'s error on the page, and a changed seed byte is found at the desktop\'s frame', async () => {
  const kept = readFileSync(join(keptReplays, 'play.sfr'));
  const seedAt = 11 + kept[10];  // after the magic, the format and the version text
  const changed = (at, value) => {
    const bytes = Buffer.from(kept);
    bytes[at] = value;
    return bytes;
  };
  const cases = {
    'seed.sfr': changed(seedAt, kept[seedAt] ^ 1),
    'later-format.sfr': changed(8, 4),
    'cut.sfr': kept.subarray(0, kept.length - 40),
    'trailing.sfr': Buffer.concat([kept, Buffer.from([0])]),
    'not-a-replay.sfr': Buffer.from('Shardfield State File\n2001.12.01\n'),
    'too-large.sfr': Buffer.concat([kept, Buffer.alloc(maxSize + 1 - kept.length)]),
    // As large as a replay may be, read whole before it is found wrong.
    'longest.sfr': Buffer.concat([kept, Buffer.alloc(maxSize - kept.length)]),
  };
  const dir = mkdtempSync(join(scratch, 'damaged-'));
  for (const [name, bytes] of Object.entries(cases))
    writeFileSync(join(dir, name), bytes);
  const context = await browser.newContext();
  await serveReplays(context, dir);
  const page = await openPage(context, null);
  for (const name of Object.keys(cases)) {
    const desktop = desktopReplay(dir, name);
    assert.equal(desktop.status, 1, name);
    assert.equal(desktop.errors.length, 1, desktop.errors.join('\n'));
    const [error] = desktop.errors;
    assert.match(error, new RegExp(`^Error: ${name}: `));
    if (name === 'seed.sfr')
      assert.match(error, /the replay differs from the recorded game at frame \d+$/);
    page.errors = [];
    const shown = await watchInPage(page, name);
    assert.ok(shown.includes(error), `${name} in the page: ${shown.join(' | ')}`);
    assert.deepEqual(page.errors, ['Shardfield ended with status 1']);
  }
  await context.close();
});

test('a replay named in the address, dropped on the page or chosen with Watch plays back, and never touches the saved game', async () => {
  const context = await browser.newContext();
  await serveReplays(context, keptReplays);
  const page = await openPage(context, null);
  await atOrigin(page);
  await putStoredState(page, await savedPendingGame());
  const stored = await storedState(page);

  // ?replay=: the store is not read (no state file in the game's home), the saved game is
  // not claimed from other tabs, and nothing is written.
  await page.goto(`${origin}/index.html?test&replay=replays/game-over.sfr`);
  await page.evaluate(() => shardfieldDriver.runTo(20));
  assert.equal(await stateFile(page), null, 'the saved game is not read');
  const locks = await page.evaluate(() => navigator.locks.query().then(state => state.held.map(lock => lock.name)));
  assert.deepEqual(locks, [], 'nor claimed');
  assert.ok((await playedOut(page)).includes('game-over.sfr: 456 frames, verified'));
  await atOrigin(page);
  assert.deepEqual(await storedState(page), stored, 'the saved game is as it was, to its time stamp');

  // Dropped on a game in progress, which is saved as the page goes, as at any reload; a
  // reload of the playback watches it again.
  await page.goto(`${origin}/index.html?test`);
  await page.evaluate(() => shardfieldDriver.runTo(20));
  const level = readFileSync(join(keptReplays, 'level.sfr')).toString('base64');
  await Promise.all([page.waitForNavigation(), page.evaluate(base64 => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const carried = new DataTransfer();
    carried.items.add(new File([bytes], 'level.sfr'));
    for (const type of ['dragenter', 'dragover', 'drop'])
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: carried, bubbles: true, cancelable: true }));
  }, level)]);
  assert.ok((await playedOut(page)).includes('level.sfr: 288 frames, verified'));
  await page.reload();
  assert.ok((await playedOut(page)).includes('level.sfr: 288 frames, verified'), 'watched again');

  // Chosen with the Watch button.
  const chooser = page.waitForEvent('filechooser');
  await page.evaluate(() => document.getElementById('watch-replay').click());  // over the messages
  await Promise.all([page.waitForNavigation(), (await chooser).setFiles(join(keptReplays, 'title.sfr'))]);
  assert.ok((await playedOut(page)).includes('title.sfr: 179 frames, verified'));
  await page.click('#again');  // a game again, and the game's own save is still there
  await page.waitForFunction(() => typeof shardfieldDriver !== 'undefined');
  await page.evaluate(() => shardfieldDriver.runTo(5));
  assert.equal((await stateFile(page))?.[33], 1, 'the game saved before the drop is pending');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('?replay= fetches from this site only, and says so on the page when it cannot', async () => {
  const context = await browser.newContext();
  await serveReplays(context, keptReplays);
  const page = await openPage(context, null);
  // [the address's ?replay=, what the page says]
  const cases = [['http://example.com/a.sfr', /takes the address of a replay file on this site/],
                 ['//example.com/a.sfr', /takes the address of a replay file on this site/],
                 ['data:application/octet-stream;base64,U0ZSRVBMQVk=', /takes the address of a replay file on this site/],
                 // Nothing given names no file, none the player never gave.
                 ['', /^\?replay= is empty: it takes the address of a replay file on this site \(http:[^)]*\)\.$/],
                 ['replays/', /^\?replay= takes the address of a replay file on this site, not "replays\/", which names no file\.$/],
                 ['replays/missing.sfr', /^Error: missing\.sfr: the replay could not be fetched from .* \(the server answered 404/],
                 // A name that is no escaped text is shown as it is.
                 ['replays/%E0%A4%A.sfr', /^Error: %E0%A4%A\.sfr: the replay could not be fetched from .* \(the server answered 404/]];
  for (const [given, said] of cases) {
    page.errors = [];
    await page.goto(`${origin}/index.html?replay=${encodeURIComponent(given)}`);
    await page.waitForSelector('#messages:not([hidden])');
    assert.match(await page.textContent('#texts'), said, given);
    assert.equal(await page.isVisible('#again'), true, `${given}: a game is offered instead`);
    assert.equal(await frames(page), 0, `${given}: nothing is played`);
    // Nothing but the browser's own word on the missing file.
    assert.ok(page.errors.every(error => /status of 404/.test(error)) && page.errors.length === (given.startsWith('replays/') && given !== 'replays/' ? 1 : 0),
              page.errors.join('\n'));
  }
  await context.close();
});

test('the viewer\'s keys on the page: P pauses, F11 switches full screen, R saves nothing, Escape stops', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  await serveReplays(context, keptReplays);
  const page = await openPage(context, '?replay=replays/game-over.sfr');
  let downloads = 0;
  page.on('download', () => downloads++);
  await waitForFrames(page, 40);
  const yellow = () => page.evaluate(() => shardfieldDriver.pixels().filter(p => p === 0xff94).length);

  await page.keyboard.press('p');
  await page.waitForFunction(() => shardfieldDriver.pixels().filter(p => p === 0xff94).length > 100);
  const held = await frames(page);
  await page.waitForTimeout(400);
  assert.equal(await frames(page), held, 'nothing moves while the viewer holds it');
  await page.keyboard.press('p');
  await waitForFrames(page, held + 10);
  assert.equal(await yellow(), 0, 'PAUSED is gone');

  for (const want of [true, false]) {
    await page.keyboard.press('F11');
    await page.waitForFunction(want => (document.fullscreenElement !== null) === want, want);
  }
  await page.keyboard.press('r');
  await page.waitForTimeout(300);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#messages:not([hidden])');
  assert.match(await page.textContent('#texts'), /^game-over\.sfr: stopped at frame \d+ of 456$/m);
  assert.equal(downloads, 0, 'nothing recorded, nothing saved');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('?replay= with the service worker in control: an answer sent on to another site is refused and that site hears nothing, a blob: address is refused, and an answer that never ends is given up', async () => {
  const kept = readFileSync(join(keptReplays, 'title.sfr'));
  // Another site, which counts what reaches it and would give a replay.
  let reached = 0;
  const other = await serve(scratch, 0, (request, response) => {
    reached++;
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Access-Control-Allow-Origin': '*' });
    response.end(kept);
    return true;
  });
  const held = [];  // answers kept open
  const site = await serve(pageDir, 0, (request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    if (path === '/sent-on.sfr') {
      response.writeHead(302, { Location: `${other.origin}/title.sfr` });
      response.end();
    } else if (path === '/endless.sfr') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      response.write(kept.subarray(0, 100));
      held.push(response);
    } else if (path === '/silent.sfr') {
      held.push(response);
    } else {
      return false;
    }
    return true;
  });
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await page.goto(`${site.origin}/index.html`);
  await waitForFrames(page, 3);
  await controlled(page);

  const refusal = async given => {
    await page.waitForSelector('#messages:not([hidden])');
    assert.equal(await page.textContent('#again'), 'Play a game', given);
    assert.equal(await frames(page), 0, `${given}: nothing is played`);
    return page.textContent('#texts');
  };
  await page.goto(`${site.origin}/index.html?replay=/sent-on.sfr`);
  assert.match(await refusal('sent on'), /^Error: sent-on\.sfr: the replay could not be fetched from /);
  assert.equal(reached, 0, 'the other site was asked for the replay');

  const blob = await page.evaluate(() => URL.createObjectURL(new Blob(['SFREPLAY'])));
  assert.ok(blob.startsWith(`blob:${site.origin}/`), blob);
  await page.goto(`${site.origin}/index.html?replay=${encodeURIComponent(blob)}`);
  assert.match(await refusal('blob'), /^\?replay= takes the address of a replay file on this site/);

  // The limits, on the page's own clock run on: 15 seconds of nothing, before the answer or
  // within it.
  for (const [name, said] of [['endless.sfr', /\(nothing more came for 15 seconds\)$/m],
                              ['silent.sfr', /\(nothing came for 15 seconds\)$/m]]) {
    const late = await context.newPage();
    late.errors = [];
    await late.clock.install();
    const asked = held.length;
    await late.goto(`${site.origin}/index.html?replay=/${name}`);
    while (held.length === asked)
      await late.waitForTimeout(20);
    await late.waitForTimeout(200);  // the part sent so far has come
    await late.clock.runFor(14000);
    assert.equal(await late.isVisible('#messages'), false, `${name}: given up early`);
    await late.clock.runFor(2000);
    await late.waitForSelector('#messages:not([hidden])');
    assert.match(await late.textContent('#texts'), new RegExp(`^Error: ${name.replace('.', '\\.')}: the replay could not be fetched from `));
    assert.match(await late.textContent('#texts'), said);
    assert.equal(await late.textContent('#again'), 'Play a game');
    await late.close();
  }
  for (const response of held)
    response.destroy();
  await context.close();
  await site.close();
  await other.close();
});

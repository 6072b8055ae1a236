// The score table on the page: a game over goes in with its replay and the player's name,
// the Scores panel lists it beside the game (legible on a phone) and asks once for the
// name, Watch plays that game of its replay verified and comes back to the table, Download
// gives the replay, which the desktop plays back verified too; two tabs ending games
// together keep both.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { atOrigin, browser, desktopGame, lastLifeState, openPage, origin, putStoredState, scratch,
         storedKeys, storedValue, waitForFrames } from './harness.mjs';

// A page holding a game on its last life, continued: its game over is in the table once
// the page has stored it.
async function gameOver(context, viewport) {
  const page = await openPage(context, null, viewport);
  await atOrigin(page);
  await putStoredState(page, lastLifeState());
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 5);
  await page.locator('#canvas').focus();
  await page.keyboard.press('Enter');  // CONTINUE
  // Stored, and with its replay (written as the frame after the game's last begins).
  const deadline = Date.now() + 30000;
  const kept = () => page.evaluate(async () => {
    for (const entry of await Shardfield.store.scores())
      if (entry.replay !== null && (await Shardfield.store.replayBytes(entry.replay))?.length > 0)
        return true;
    return false;
  });
  while (!(await kept()))
    if (Date.now() > deadline)
      throw new Error('no game over in the table');
    else
      await page.waitForTimeout(200);
  return page;
}

const tableLines = contents => new TextDecoder().decode(Uint8Array.from(contents)).split('\n');

test('a game over on the page goes into the score table, with its replay, watched and downloaded from the panel', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await gameOver(context);
  const table = await storedValue(page, 'scores');
  const lines = tableLines(table.contents);
  assert.equal(lines[0], 'Shardfield score table');
  const [score, level, ended, , replay, first, last, begun, name] = lines[2].split('\t');
  assert.deepEqual([score, level, begun, name], ['550', '2', 'continued', 'PLAYER']);
  assert.match(ended, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  assert.ok(Number(first) > 1 && Number(last) > Number(first), `${first} ${last}`);
  assert.ok((await storedKeys(page)).includes(`replay ${replay}`));

  // The panel: the name asked for first, then kept; the entry with its buttons.
  await page.click('#scores-button');
  await page.waitForSelector('#scores-list li');
  assert.equal(await page.isVisible('#scores-name'), true, 'the name is asked for');
  await page.fill('#scores-name-input', 'ada lo');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#scores-playing-as:not([hidden])');
  assert.equal(await page.textContent('#scores-playing-as strong'), 'ADA LO');
  assert.equal((await storedValue(page, 'name')).name, 'ADA LO');
  // Typing the name reached the page, not the game: the title is still the title.
  assert.match(await page.textContent('#scores-list li .score-line'), /1\s*550\s*PLAYER/);

  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click('#scores-list li button:has-text("Download")')]);
  assert.equal(download.suggestedFilename(), replay);
  const dir = mkdtempSync(join(scratch, 'kept-'));
  await download.saveAs(join(dir, replay));
  const home = mkdtempSync(join(scratch, 'home-'));
  const desktop = spawnSync(desktopGame, ['--timedemo', replay, '--frames', `${first}-${last}`],
                            { cwd: dir, env: { ...process.env, HOME: home, SDL_VIDEODRIVER: 'dummy' },
                              encoding: 'utf8' });
  assert.equal(desktop.status, 0, desktop.stderr);
  assert.equal(desktop.stdout, `${replay}: frames ${first} to ${last}, verified\n`);

  // Watch: a fresh load of the page plays that game, verified, and shows the table again.
  await page.click('#scores-list li button:has-text("Watch")');
  await page.waitForSelector('#messages:not([hidden])', { timeout: 30000 });
  assert.match(await page.textContent('#texts'), new RegExp(`${replay}: frames ${first} to ${last}, verified`));
  await page.waitForSelector('#scores:not([hidden]) #scores-list li');
  assert.equal(await page.textContent('#again'), 'Play a game');

  // The next run gives its games the name.
  await page.click('#again');
  await waitForFrames(page, 3);
  assert.equal(await page.evaluate(() => FS.readFile('/home/shardfield/.config/shardfield/settings.ini',
                                                     { encoding: 'utf8' })), 'name = ADA LO\n');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the Scores panel is legible and within reach on a phone held upright', async () => {
  const context = await browser.newContext({ hasTouch: true, isMobile: true, deviceScaleFactor: 3,
                                             viewport: { width: 390, height: 844 } });
  const page = await gameOver(context, { width: 390, height: 844 });
  await page.tap('#touch .scores-below');
  await page.waitForSelector('#scores-list li');
  const looks = await page.evaluate(() => {
    const panel = document.getElementById('scores').getBoundingClientRect();
    const buttons = [...document.querySelectorAll('#scores button')].filter(b => b.offsetParent)
      .map(b => b.getBoundingClientRect());
    const text = [...document.querySelectorAll('#scores .score, #scores .name, #scores .about, #scores label')]
      .map(e => parseFloat(getComputedStyle(e).fontSize));
    return { panel: { left: panel.left, right: panel.right }, width: innerWidth,
             overflow: document.getElementById('scores').scrollWidth > document.getElementById('scores').clientWidth,
             buttons: buttons.map(b => ({ height: b.height, right: b.right })), smallest: Math.min(...text) };
  });
  assert.ok(looks.panel.left >= 0 && looks.panel.right <= looks.width, JSON.stringify(looks.panel));
  assert.equal(looks.overflow, false, 'nothing reaches past the panel sideways');
  assert.ok(looks.smallest >= 14, `text of ${looks.smallest}px`);
  for (const b of looks.buttons) {
    assert.ok(b.height >= 44, `a button ${b.height}px high`);
    assert.ok(b.right <= looks.width, 'a button past the edge');
  }
  await page.screenshot({ path: join(scratch, 'scores-phone.png') });
  await page.tap('#scores-close');
  assert.equal(await page.isHidden('#scores'), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('two tabs whose games end together both get into the table', async () => {
  const context = await browser.newContext();
  const [first, second] = await Promise.all([gameOver(context), gameOver(context)]);
  // Either may have seen the other's entry first: until both are in, or long enough.
  const entered = () => first.evaluate(async () => (await Shardfield.store.scores()).length);
  for (const deadline = Date.now() + 20000; (await entered()) < 2 && Date.now() < deadline;)
    await first.waitForTimeout(200);
  const lines = tableLines((await storedValue(first, 'scores')).contents);
  const entries = lines.slice(2, lines.indexOf('end'));
  assert.equal(entries.length, 2, lines.join('\n'));
  const replays = entries.map(line => line.split('\t')[4]);
  const keys = await storedKeys(first);
  for (const replay of replays)
    assert.ok(keys.includes(`replay ${replay}`), `${replay} kept`);
  // Each tab's game knows the other's entry now.
  assert.equal((await first.evaluate(() => Shardfield.store.scores())).length, 2);
  assert.deepEqual([first.errors, second.errors].flat(), []);
  await context.close();
});

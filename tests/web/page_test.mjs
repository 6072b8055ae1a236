// The page's own texts and options: what the page shows when the game ends, and the
// address's ?seed=.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, click, compareFrame, frameDumper, frames, openPage, origin, scratch,
         waitForFrames } from './harness.mjs';

test('after Tab on the title the page shows only the game\'s own texts', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await page.locator('#canvas').focus();
  await page.keyboard.press('Tab');
  await page.waitForSelector('#messages:not([hidden])');
  const shown = await page.textContent('#messages');
  // The game printed nothing (a gamepad is shown to a page only once it is used: none at
  // the start is no news), then the page's own closing words.
  assert.match(shown, /^Shardfield has ended/, shown);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the page\'s texts speak of the page: --help names no file of the desktop\'s, and a wrong option or seed offers a game', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  await page.goto(`${origin}/index.html?arg=--help`);
  await page.waitForSelector('#messages:not([hidden])');
  const help = await page.textContent('#messages');
  assert.ok(help.includes('Keyboard controls:') && help.includes('Controls in play:\n  turn left:'), help);
  assert.ok(help.includes('  quit:               tab\n'), help);
  for (const desktopWord of ['settings.ini', 'man 6', '--settings'])
    assert.ok(!help.includes(desktopWord), `--help on the page: ${desktopWord}`);

  // Each ends with the game's own words, and a way on: a game without what was wrong.
  const cases = [['?arg=--bogus', /^Usage: shardfield [^]*\nError: "--bogus" is not an option of the game\.$/],
                 ['?seed=abc', /^Error: --seed takes a number from 0 to 4294967295, not "abc"/],
                 ['?seed=4294967296', /^Error: --seed takes a number from 0 to 4294967295, not "4294967296"/]];
  for (const [address, words] of cases) {
    page.errors = [];
    await page.goto(`${origin}/index.html${address}&test`);
    await page.waitForSelector('#again:not([hidden])');
    assert.match(await page.textContent('#texts'), words, address);
    assert.equal(await page.textContent('#again'), 'Play a game', address);
    assert.deepEqual(page.errors, ['Shardfield ended with status 1']);
    await page.click('#again');
    await page.waitForURL(url => !url.search.includes('seed') && !url.search.includes('arg'));
    await page.evaluate(() => shardfieldDriver.runTo(5));
    assert.equal(await page.isVisible('#messages'), false, `${address}: the game after it plays`);
  }
  await context.close();
});

// The title's frame 30 of the desktop game seeded with seed.
function desktopTitle(seed) {
  const out = mkdtempSync(join(scratch, 'seed-'));
  const script = join(out, 'script.txt');
  writeFileSync(script, '30 dump title\n');
  execFileSync(frameDumper, [String(seed), script, out],
               { env: { ...process.env, HOME: out, SDL_VIDEODRIVER: 'dummy' }, stdio: 'pipe' });
  return readFileSync(join(out, 'title.raw'));
}

test('?seed= takes what the desktop\'s --seed takes, and refuses what it refuses, with its words', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  // [what the address says, the seed it stands for]
  const cases = [['42', 42], ['0042', 42], ['4294967295', 4294967295], ['0', 0]];
  for (const [given, seed] of cases) {
    const expected = desktopTitle(seed);
    await page.goto(`${origin}/index.html?test&seed=${given}`);
    await page.evaluate(() => shardfieldDriver.runTo(30));
    const result = await compareFrame(page, expected);
    assert.equal(result.surfaceDiffers, 0, `?seed=${given} plays seed ${seed}`);
  }

  // Not a seed: said on the page, and no game is played with some other seed.
  for (const given of ['abc', '-1', '12x', '', '4294967296', '99999999999', '1' + '0'.repeat(400)]) {
    page.errors = [];
    await page.goto(`${origin}/index.html?seed=${encodeURIComponent(given)}`);
    await page.waitForSelector('#messages:not([hidden])');
    assert.match(await page.textContent('#messages'), /seed/i, `?seed=${given}`);
    assert.equal(await page.evaluate(() => typeof Module._shardfield_flips === 'function' ? Module._shardfield_flips() : 0), 0,
                 `?seed=${given}: no game runs`);
  }
  await context.close();
});

test('a strict Content-Security-Policy: scripts only from the page\'s folder, and the game plays under it', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', event =>
      window.violations.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await click(page, 240, 188);  // START: into play
  await waitForFrames(page, (await frames(page)) + 20);
  assert.deepEqual(await page.evaluate(() => window.violations), [], 'nothing the page does is refused');

  // What the policy refuses: an inline script, an inline handler, code from a string (a
  // string timer: the page's own eval, which the test driver's calls would not meet), and
  // a script from elsewhere.
  const refused = await page.evaluate(async () => {
    window.ran = [];
    const inline = document.createElement('script');
    inline.textContent = 'window.ran.push("inline")';
    document.body.append(inline);
    const handler = document.createElement('div');
    handler.setAttribute('onclick', 'window.ran.push("handler")');
    document.body.append(handler);
    handler.click();
    setTimeout('window.ran.push("string")', 0);
    await new Promise(resolve => setTimeout(resolve, 50));
    const foreign = document.createElement('script');
    foreign.src = 'http://localhost:9/elsewhere.js';
    const gone = new Promise(resolve => { foreign.onerror = resolve; });
    document.body.append(foreign);
    await gone;
    return { ran: window.ran, violations: window.violations.map(v => v.split(' ')[0]) };
  });
  assert.deepEqual(refused.ran, []);
  assert.deepEqual(refused.violations.sort(), ['script-src', 'script-src-attr', 'script-src-elem', 'script-src-elem']);
  await context.close();
});

test('no warning of the browser\'s own while the page starts and plays (a canvas read back often)', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  const warnings = [];
  page.on('console', message => {
    if (message.type() === 'warning' && !/^(\s*|Warning: No joysticks available\.)$/.test(message.text()))
      warnings.push(message.text());
  });
  await page.goto(`${origin}/index.html`);
  await waitForFrames(page, 5);
  await click(page, 240, 188);  // START
  await waitForFrames(page, (await frames(page)) + 30);
  assert.deepEqual(warnings, []);
  await context.close();
});

test('the controls card on the page: F1 and Escape on the title, F1 and the Keys button in play; the next key or a tap goes back', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '');
  await waitForFrames(page, 5);
  await page.locator('#canvas').focus();
  const card = () => page.isVisible('#card');
  const line = what => page.evaluate(what => {
    const term = Array.from(document.querySelectorAll('#card dt')).find(dt => dt.textContent === what);
    return term ? term.nextElementSibling.textContent : null;
  }, what);

  await page.keyboard.press('Escape');  // on the title, where it did nothing
  await page.waitForSelector('#card:not([hidden])');
  assert.equal(await line('fire'), 'return, space, button 1');
  assert.equal(await line('quit'), 'tab');
  assert.equal(await line('save the replay'), 'r');
  await page.keyboard.press('Tab');  // goes back, and quits nothing
  await page.waitForSelector('#card', { state: 'hidden' });
  await waitForFrames(page, (await frames(page)) + 3);
  assert.equal(await page.isVisible('#messages'), false, 'Tab only closed the card');

  await page.keyboard.press('Backspace');  // a game
  await waitForFrames(page, (await frames(page)) + 5);
  await page.keyboard.press('F1');
  await page.waitForSelector('#card:not([hidden])');
  assert.equal(await page.evaluate(() => Module._shardfield_paused()), 1, 'play waits under the card');
  await page.keyboard.press('Escape');  // goes back, and leaves nothing
  await page.waitForSelector('#card', { state: 'hidden' });
  assert.equal(await page.evaluate(() => Module._shardfield_paused()), 0);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('in-play')), true);

  await page.click('#keys');
  await page.waitForSelector('#card:not([hidden])');
  await page.click('#card');
  await page.waitForSelector('#card', { state: 'hidden' });
  assert.equal(await page.evaluate(() => Module._shardfield_paused()), 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

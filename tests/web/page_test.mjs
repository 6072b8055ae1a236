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
  // What the game printed (it finds no joystick here), then the page's own closing words.
  const [printed] = shown.split('\n\nShardfield has ended');
  assert.equal(printed, 'Warning: No joysticks available.', shown);
  assert.deepEqual(page.errors, []);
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

test('?seed= takes every digit, modulo 2^32 as the desktop does, and refuses what is not one', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, null);
  // [what the address says, the seed it stands for]
  const cases = [['42', 42], ['4294967338', 42], ['99999999999999999999', 1661992959],
                 ['0042', 42], ['1' + '0'.repeat(400), Number((10n ** 400n) % (2n ** 32n))]];
  for (const [given, seed] of cases) {
    const expected = desktopTitle(seed);
    await page.goto(`${origin}/index.html?test&seed=${given}`);
    await page.evaluate(() => shardfieldDriver.runTo(30));
    const result = await compareFrame(page, expected);
    assert.equal(result.surfaceDiffers, 0, `?seed=${given} plays seed ${seed}`);
  }

  // Not a seed: said on the page, and no game is played with some other seed.
  for (const given of ['abc', '-1', '12x', '']) {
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

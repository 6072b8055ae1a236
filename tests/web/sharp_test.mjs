// The sharp picture, the page's default where the browser draws with a GPU: as large as
// fits with its shape kept, made from the game's canvas at the whole number of device
// pixels per game pixel above that size and smoothed down by the browser; the whole width
// upright on a phone, with a word on turning it; the corner's button to choose whole
// numbers instead, remembered. This Chromium draws without one (SwiftShader): ?scale=sharp.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browser, origin, seed, waitForFrames } from './harness.mjs';

// The page without the harness's choice of whole numbers.
async function sharpPage(contextOptions, query = `?seed=${seed}&scale=sharp`) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', error => page.errors.push(String(error)));
  await page.goto(`${origin}/index.html${query}`);
  await waitForFrames(page, 30);
  return { context, page };
}

// Where the sharp picture lies, and whether it holds the game's canvas with each pixel a
// square of its scale (every fifth game pixel looked at).
const look = page => page.evaluate(() => {
  const sharp = document.getElementById('sharp');
  const box = sharp.getBoundingClientRect();
  const shown = getComputedStyle(sharp).display !== 'none';
  const scale = sharp.width / 480;
  const game = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 480, 272).data;
  const big = sharp.getContext('2d').getImageData(0, 0, sharp.width, sharp.height).data;
  let differs = 0;
  for (let y = 0; y < 272; y += 5)
    for (let x = 0; x < 480; x += 5)
      for (const [dx, dy] of [[0, 0], [scale - 1, scale - 1]]) {
        const at = 4 * ((y * scale + dy) * sharp.width + x * scale + dx);
        for (let c = 0; c < 3; c++)
          differs += big[at + c] !== game[4 * (y * 480 + x) + c];
      }
  const turn = document.getElementById('turn');
  return { shown, box: [box.x, box.y, box.width, box.height], scale, differs,
           height: sharp.height, turnShown: getComputedStyle(turn).display !== 'none',
           gameOpacity: getComputedStyle(document.getElementById('canvas')).opacity };
});

test('the sharp picture fills a 1366 x 768 page with its shape kept, from three device pixels per game pixel', async () => {
  const { context, page } = await sharpPage({ viewport: { width: 1366, height: 768 } });
  await page.keyboard.press('Backspace');  // into play: the frames change
  await waitForFrames(page, 60);
  const seen = await look(page);
  assert.equal(seen.shown, true);
  assert.equal(seen.scale, 3);
  assert.equal(seen.box[2], 1355, 'as wide as 768 x 480 / 272 allows');
  assert.ok(Math.abs(seen.box[3] - 1355 * 272 / 480) < 0.01);
  assert.equal(seen.box[0], (1366 - 1355) / 2);
  assert.equal(seen.differs, 0, 'the sharp canvas holds the game\'s frame');
  assert.equal(seen.gameOpacity, '0', 'the game\'s canvas stays for the keys, unseen');
  assert.deepEqual(page.errors, []);

  // The button chooses whole numbers, for the next visit too, and sharp again.
  const visit = async () => {
    await page.goto(`${origin}/index.html?seed=${seed}`);
    await waitForFrames(page, 5);
    return (await look(page)).shown;
  };
  await page.click('#scale');
  assert.equal((await look(page)).shown, false);
  assert.equal(await visit(), false, 'whole numbers remembered');
  await page.click('#scale');
  assert.equal((await look(page)).shown, true);
  assert.equal(await visit(), true, 'sharp remembered');
  await context.close();

  // Without a GPU and with no choice made, whole numbers, which cost such a browser least.
  const fresh = await sharpPage({ viewport: { width: 1366, height: 768 } }, `?seed=${seed}`);
  assert.equal((await look(fresh.page)).shown, false);
  await fresh.context.close();
});

test('upright on a phone the sharp picture takes the whole width, and the page suggests turning it', async () => {
  const phone = { deviceScaleFactor: 3, hasTouch: true, isMobile: true };
  const { context, page } = await sharpPage({ ...phone, viewport: { width: 390, height: 844 } });
  const upright = await look(page);
  assert.equal(upright.shown, true);
  assert.equal(upright.box[2], 390);
  assert.equal(upright.box[1], 0, 'at the top');
  assert.equal(upright.differs, 0);
  assert.equal(upright.turnShown, true);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => !document.documentElement.classList.contains('portrait'));
  const across = await look(page);
  assert.equal(across.turnShown, false);
  assert.ok(Math.abs(across.box[3] - 390) < 1, `as tall as the screen: ${across.box}`);
  await context.close();
});

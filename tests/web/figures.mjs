// Figures of the web build, beside an earlier build's page when one is given and beside the
// desktop game: the page's download size (raw, gzip, brotli), the time from navigation to
// the first title frame (a first visit and a visit again), the CPU taken while playing at
// 50 frames a second (Chromium headless, every process of it; the desktop game under
// Xvfb), all at scale 1, the builds measured in turn in one run; and the touch latency,
// from a finger on the thrust button to the game taking the key's event.
//
//   node tests/web/figures.mjs BUILD_WEB_DIR DESKTOP_GAME [SECONDS [EARLIER_PAGE_DIR]]
//
// EARLIER_PAGE_DIR is the folder of another build's page (a checkout's build-web/ before
// the page had a folder of its own, or its build-web/page/).
import { existsSync, readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { spawn, execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { createRequire } from 'node:module';
import { watchThrustLatency } from './probes.mjs';
import { serve } from './serve.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('./node_modules/playwright-core');
const [webDir, desktopGame, secondsArg, earlierDir] = process.argv.slice(2);
if (!webDir || !desktopGame) {
  console.error('usage: node figures.mjs BUILD_WEB_DIR DESKTOP_GAME [SECONDS [EARLIER_PAGE_DIR]]');
  process.exit(2);
}
const seconds = Number(secondsArg || 10);
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const launch = () => chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                       args: ['--no-sandbox', '--disable-gpu'] });
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// utime + stime of these processes, in seconds.
function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch { /* gone */ }
  }
  return ticks / hz;
}

function descendants(root) {
  const children = {};
  for (const entry of readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const parent = readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1];
      (children[parent] ||= []).push(entry);
    } catch { /* gone */ }
  }
  const all = [String(root)];
  for (let i = 0; i < all.length; i++)
    all.push(...(children[all[i]] || []));
  return all;
}

async function measure(pids, ms) {
  const start = cpuSeconds(pids()), begun = Date.now();
  await sleep(ms);
  return 100 * (cpuSeconds(pids()) - start) / ((Date.now() - begun) / 1000);
}

// The builds: this one, and the earlier one when given. A page of the earlier layout is
// every file beside index.html that it loads; this one's folder holds only the page.
const builds = [{ name: 'this build', dir: join(webDir, 'page') }];
if (earlierDir)
  builds.unshift({ name: 'earlier build', dir: earlierDir });
const pageFiles = dir => existsSync(join(dir, 'sw.js')) ? readdirSync(dir).sort()
  : ['index.html', 'shardfield-page.js', 'shardfield.js', 'shardfield.wasm', 'shardfield.data', 'icon.png'];

for (const build of builds) {
  console.log(`\nDownload size of the page, ${build.name} (${build.dir}):`);
  console.log('file                 bytes   gzip -9    brotli');
  let totals = [0, 0, 0];
  for (const file of pageFiles(build.dir)) {
    const body = readFileSync(join(build.dir, file));
    const sizes = [body.length, gzipSync(body, { level: 9 }).length,
                   brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length];
    totals = totals.map((t, i) => t + sizes[i]);
    console.log(file.padEnd(18), ...sizes.map(s => String(s).padStart(9)));
  }
  console.log('total'.padEnd(18), ...totals.map(s => String(s).padStart(9)));
}

for (const build of builds)
  build.server = await serve(build.dir);

// Time to the first title frame: a fresh browser profile each time (a first visit), then
// the same page loaded again (through the service worker where there is one), the builds
// taking turns.
const firstFrame = page => page.waitForFunction(() => {
  try {
    return Module._shardfield_flips() > 0;
  } catch {
    return false;
  }
}, null, { polling: 'raf' }).then(() => page.evaluate(() => performance.now()));
const browser = await launch();
for (const build of builds)
  build.first = [], build.again = [];
for (let round = 0; round < 7; round++) {
  for (const build of builds) {
    const context = await browser.newContext({ viewport: { width: 640, height: 480 } });
    const page = await context.newPage();
    await page.goto(`${build.server.origin}/index.html`);
    build.first.push(await firstFrame(page));
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.getRegistration()
      .then(registration => registration && navigator.serviceWorker.ready));
    await page.reload();
    build.again.push(await firstFrame(page));
    await context.close();
  }
}
console.log('\nTime to the first title frame (local server, median of 7, ms):');
for (const build of builds)
  console.log(`${build.name.padEnd(14)} first visit ${median(build.first).toFixed(0).padStart(4)}, ` +
              `again ${median(build.again).toFixed(0).padStart(4)}   ` +
              `(all: ${build.first.map(t => t.toFixed(0)).join(' ')} / ${build.again.map(t => t.toFixed(0)).join(' ')})`);

// Touch latency: the finger's event as the browser stamped it, to the moment the game's
// SDL hands the key's event to the game (when its next frame asks for events); the
// keyboard's beside it.
{
  const build = builds.at(-1);
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(`${build.server.origin}/index.html?seed=1`);
  await firstFrame(page);
  await page.keyboard.press('Backspace');  // a game
  await page.evaluate(watchThrustLatency);
  const box = await page.locator('#touch button[data-key="ArrowUp"]').boundingBox();
  const cdp = await context.newCDPSession(page);
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
  for (let tap = 0; tap < 40; tap++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await sleep(60 + 7 * (tap % 5));  // at every phase of the 20 ms frame
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
    await sleep(40);
  }
  const touched = await page.evaluate(() => window.latencies.splice(0));
  // The Up key of a keyboard beside it, pressed the same way.
  for (let press = 0; press < 40; press++) {
    await page.keyboard.down('ArrowUp');
    await sleep(60 + 7 * (press % 5));
    await page.keyboard.up('ArrowUp');
    await sleep(40);
  }
  const pressed = await page.evaluate(() => window.latencies);
  console.log('\nLatency to the game taking the thrust key (40 presses each, ms):');
  for (const [how, latencies] of [['finger on the thrust button', touched], ['Up key', pressed]])
    console.log(`${how.padEnd(28)} median ${median(latencies).toFixed(1)}, least ${Math.min(...latencies).toFixed(1)}, ` +
                `most ${Math.max(...latencies).toFixed(1)} (${latencies.length} seen)`);
  await context.close();
}
await browser.close();

// CPU while playing: into play, turning, so that every frame differs; a browser of its own
// for each build, in turn, twice.
async function playingCpu(build) {
  const measured = await launch();
  const page = await measured.newPage({ viewport: { width: 640, height: 480 } });
  await page.goto(`${build.server.origin}/index.html`);
  await firstFrame(page);
  // Once the service worker, where there is one, has its files: playing, not installing.
  await page.evaluate(() => navigator.serviceWorker && new Promise(resolve => setTimeout(resolve, 1500))
    .then(() => navigator.serviceWorker.getRegistration())
    .then(registration => registration && navigator.serviceWorker.ready));
  await page.keyboard.press('Backspace');
  await page.keyboard.down('ArrowRight');
  await sleep(1000);
  const framesBefore = await page.evaluate(() => Module._shardfield_flips());
  const begun = Date.now();
  // Every process Chromium runs is a child of this one.
  const cpu = await measure(() => descendants(process.pid).filter(pid => pid !== String(process.pid)), seconds * 1000);
  const rate = (await page.evaluate(() => Module._shardfield_flips()) - framesBefore) / ((Date.now() - begun) / 1000);
  await measured.close();
  return { cpu, rate };
}

// The desktop game under Xvfb, entered into play the same way.
async function desktopCpu() {
  const home = mkdtempSync(join(tmpdir(), 'shardfield-figures-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '640x480x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = ':' + (await new Promise(resolve => xvfb.stdio[3].once('data', data => resolve(String(data).trim()))));
  const env = { ...process.env, DISPLAY: display, HOME: home, SDL_AUDIODRIVER: 'dummy' };
  const game = spawn(desktopGame, [], { env, stdio: 'ignore' });
  try {
    const window = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Shardfield$'],
                                { env, timeout: 10000 }).toString().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', window], { env });
    await sleep(500);
    execFileSync('xdotool', ['key', 'BackSpace'], { env });
    execFileSync('xdotool', ['keydown', 'Right'], { env });
    await sleep(1000);
    return await measure(() => [game.pid], seconds * 1000);
  } finally {
    // The game saves as it ends: its home goes once it has.
    const ended = child => child.exitCode !== null || child.signalCode !== null ? Promise.resolve()
      : new Promise(resolve => child.once('exit', resolve));
    game.kill();
    await ended(game);
    xvfb.kill();
    await ended(xvfb);
    rmSync(home, { recursive: true, force: true });
  }
}

console.log(`\nCPU while playing, per cent of one core (${seconds} s each, in turn):`);
for (let round = 0; round < 2; round++) {
  for (const build of builds) {
    const { cpu, rate } = await playingCpu(build);
    console.log(`${build.name}, Chromium headless, all processes: ${cpu.toFixed(1)} % at ${rate.toFixed(1)} frames a second`);
  }
  console.log(`desktop game under Xvfb: ${(await desktopCpu()).toFixed(1)} %`);
}
for (const build of builds)
  await build.server.close();

// Figures of the web build beside the desktop game's: the page's download size (raw,
// gzip, brotli), the time from navigation to the first title frame, and the CPU taken
// while playing at 50 frames a second (Chromium headless, every process of it; the
// desktop game under Xvfb), both at scale 1.
//
//   node tests/web/figures.mjs BUILD_WEB_DIR DESKTOP_GAME [SECONDS]
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, extname } from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('./node_modules/playwright-core');
const [webDir, desktopGame, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());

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

console.log('Download size of the page:');
console.log('file              bytes     gzip -9    brotli');
let totals = [0, 0, 0];
for (const file of ['index.html', 'shardfield-page.js', 'shardfield.js', 'shardfield.wasm', 'shardfield.data']) {
  const body = readFileSync(join(webDir, file));
  const sizes = [body.length, gzipSync(body, { level: 9 }).length,
                 brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length];
  totals = totals.map((t, i) => t + sizes[i]);
  console.log(file.padEnd(16), ...sizes.map(s => String(s).padStart(9)));
}
console.log('total'.padEnd(16), ...totals.map(s => String(s).padStart(9)));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  try {
    const body = readFileSync(join(webDir, path));
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 640, height: 480 } });
const firstFrame = [];
for (let i = 0; i < 5; i++) {
  await page.goto(url);
  // The exports' wrappers exist before the runtime is up, and throw until it is.
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._shardfield_flips() > 0,
                             null, { polling: 'raf' });
  firstFrame.push(await page.evaluate(() => performance.now()));
}
firstFrame.sort((a, b) => a - b);
console.log(`\nTime to the first title frame (local server, median of 5): ${firstFrame[2].toFixed(0)} ms`);

// Into play, turning, so that every frame differs.
await page.keyboard.press('Backspace');
await page.keyboard.down('ArrowRight');
await sleep(1000);
const framesBefore = await page.evaluate(() => Module._shardfield_flips());
const begun = Date.now();
// Every process Chromium runs is a child of this one.
const browserCpu = await measure(() => descendants(process.pid).filter(pid => pid !== String(process.pid)), seconds * 1000);
const rate = (await page.evaluate(() => Module._shardfield_flips()) - framesBefore) / ((Date.now() - begun) / 1000);
console.log(`\nCPU while playing, per cent of one core (${seconds} s):`);
console.log(`Chromium headless, all processes: ${browserCpu.toFixed(1)} % at ${rate.toFixed(1)} frames a second`);
await browser.close();
server.close();

// The desktop game under Xvfb, entered into play the same way.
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
  const desktopCpu = await measure(() => [game.pid], seconds * 1000);
  console.log(`desktop game under Xvfb:          ${desktopCpu.toFixed(1)} %`);
} finally {
  game.kill();
  xvfb.kill();
  rmSync(home, { recursive: true, force: true });
}

// Makes a script of the page smaller in place with Debian's terser (node-terser): its local
// names shortened and its code compacted. Names at the top of a script, which the page's
// scripts and emscripten's share through the window, and every property name are kept as
// they are, so nothing outside the file can tell. Run by the build:
//   node web/minify.mjs FILE.js
import { createRequire } from 'node:module';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';

const require = createRequire('/usr/share/nodejs/');
const { minify } = require('terser');

const [file] = process.argv.slice(2);
if (!file) {
  console.error('usage: node minify.mjs FILE.js');
  process.exit(2);
}
try {
  const result = await minify(readFileSync(file, 'utf8'), {
    ecma: 2020,
    compress: { passes: 2 },
    mangle: true,       // the names inside functions only: toplevel stays off
    format: { comments: 'some' },  // a licence's comment, if any, stays
  });
  writeFileSync(file, result.code + '\n');
} catch (error) {
  // The file goes, so that the build that made it makes it again rather than taking a
  // file never made smaller for done.
  console.error(`${file}: ${error.message || error}`);
  rmSync(file, { force: true });
  process.exit(1);
}

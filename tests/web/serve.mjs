// The page's files over HTTP on 127.0.0.1, for the browser tests and the figures (wasm is
// not loaded from file: URLs).
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png', '.css': 'text/css',
                '.json': 'application/json' };

// Serves the files of dir (on the given port, or any free one); resolves with the origin,
// the port and a close() that also drops every open connection, as a network gone would.
// answer(request, response), when given, sees each request first and returns true for one
// it has taken (a test's redirect, or an answer that never ends).
export async function serve(dir, port = 0, answer = null) {
  const server = createServer((request, response) => {
    if (answer && answer(request, response))
      return;
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (path === '/favicon.ico') {
      // What a browser asks for on its own on a page that names no icon (a picture's).
      response.writeHead(204);
      response.end();
      return;
    }
    try {
      const body = readFileSync(join(dir, path === '/' ? 'index.html' : path));
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise(resolve => server.listen(port, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    port: server.address().port,
    close: () => new Promise(resolve => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

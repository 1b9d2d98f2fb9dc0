// Serves a built front end on loopback the way the window's asset table does:
// one trailing "/" dropped, percent-decoded, leading "/" dropped, empty means
// "index.html"; tried in order: the path, + ".html", + "/index.html", then
// "index.html". Every answer carries the window's content security policy.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

// Kept equal to the shell's policy (common/shell/page_policy.hpp).
export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; frame-src 'none'; " +
  "object-src 'none'";

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
  '.ogg': 'audio/ogg',
};

function decode(text) {
  // Like the shell: a "%" not followed by two hex digits stays as it is.
  return text.replace(/%([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
}

async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

// The file under `root` answering `requestPath`, or null.
export async function resolveAsset(root, requestPath) {
  let p = requestPath.split('?')[0].split('#')[0];
  if (p.endsWith('/')) p = p.slice(0, -1);
  p = Buffer.from(decode(p), 'latin1').toString('utf8');
  if (p.startsWith('/')) p = p.slice(1);
  if (p === '') p = 'index.html';
  const base = path.resolve(root);
  for (const candidate of [p, `${p}.html`, `${p}/index.html`, 'index.html']) {
    const file = path.resolve(base, candidate);
    if (file !== base && !file.startsWith(base + path.sep)) continue; // no way out of the folder
    if (await isFile(file)) return file;
  }
  return null;
}

// Starts the server on 127.0.0.1 with a free port; resolves to
// { origin, close() }.
export async function serveDist(root) {
  if (!(await isFile(path.join(root, 'index.html')))) {
    throw new Error(`no built front end in ${root} (index.html missing)`);
  }
  const server = createServer(async (req, res) => {
    const file = await resolveAsset(root, req.url ?? '/');
    if (!file) {
      res.writeHead(404, { 'Content-Security-Policy': CONTENT_SECURITY_POLICY });
      res.end('not found');
      return;
    }
    const body = await readFile(file);
    res.writeHead(200, {
      'Content-Type': CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
      'Content-Security-Policy': CONTENT_SECURITY_POLICY,
      'Cache-Control': 'no-store',
    });
    res.end(body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

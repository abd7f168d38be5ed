// A folder served on 127.0.0.1 at a free port, as scripts/serve_site.py
// serves it: files only, nothing outside the folder, a file's compressed
// copy (NAME.gz) to a browser that accepts it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.png': 'image/png', '.data': 'application/octet-stream',
                '.webmanifest': 'application/manifest+json' };

export function serve(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const file = path.join(root, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    // The build's compressed copy, as scripts/serve_site.py sends it.
    const packed = file + '.gz';
    const type = types[path.extname(file)] || 'application/octet-stream';
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(packed) &&
        fs.statSync(packed).mtimeMs >= fs.statSync(file).mtimeMs) {
      res.writeHead(200, { 'Content-Type': type, 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding' });
      fs.createReadStream(packed).pipe(res);
      return;
    }
    res.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

#!/usr/bin/env python3
"""Serves the browser site (build/web/site/) on 127.0.0.1, as scripts/web.sh does.

    scripts/serve_site.py [--port N] [--bind ADDRESS] DIR

Files only, nothing outside DIR. A file that has a compressed copy beside
it (NAME.gz, made by the build, no older than NAME) goes out as that copy
with "Content-Encoding: gzip" to a browser that accepts it; .wasm as
application/wasm, which the browser compiles while it downloads.
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.data': 'application/octet-stream'}

    def send_head(self):
        path = self.translate_path(self.path)
        packed = path + '.gz'
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if (not accepts or os.path.isdir(path) or not os.path.isfile(path) or not os.path.isfile(packed)
                or os.path.getmtime(packed) < os.path.getmtime(path)):
            return super().send_head()
        f = open(packed, 'rb')
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(size))
            self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Last-Modified', self.date_time_string(int(os.path.getmtime(path))))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise


def main():
    parser = argparse.ArgumentParser(description='Serves the browser site.')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('dir')
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=os.path.abspath(args.dir))
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())

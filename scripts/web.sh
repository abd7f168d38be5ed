#!/usr/bin/env bash
# Builds Vardanex for the browser into build/web/site/ and serves it on
# http://127.0.0.1:8000/ (the game: vardan.html; the demos: plasma.html ...).
#
#   scripts/web.sh                 set up, build, serve (Ctrl+C stops the server)
#   scripts/web.sh --no-serve      set up and build only
#   scripts/web.sh --port N        serve on another port
#
# The site is a static folder: copy build/web/site/ to any web server (the
# programs' .wasm, .js and .data have gzip copies beside them, NAME.gz, which
# the server here sends to browsers that take them; see the README).
# It is an Emscripten build of the same sources (a CMake configure of its own,
# without the SDL and headless backends and without the native tools).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=true
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=false; shift ;;
    --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }; port=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

scripts/setup.sh --web

# Emscripten's optimiser runs JavaScript tools that Debian installs as node
# modules of its own.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# Emscripten keeps its system libraries in a cache, the package's own folder
# by default; a user who may not write there gets a copy of it to work in.
cache=$(em-config CACHE 2>/dev/null || echo /usr/share/emscripten/cache)
if [ -z "${EM_CACHE:-}" ] && [ ! -w "$cache" ]; then
  export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/vardan-emscripten"
  if [ ! -f "$EM_CACHE/sysroot_install.stamp" ]; then
    mkdir -p "$EM_CACHE"
    cp -r "$cache/." "$EM_CACHE/"
  fi
fi

# CMake runs the build-time generators of the web build under node.
cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
cmake --build build/web -j "$(nproc)"
echo "web.sh: the site is in build/web/site/"

if $serve; then
  echo "web.sh: serving on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 scripts/serve_site.py --port "$port" build/web/site
fi

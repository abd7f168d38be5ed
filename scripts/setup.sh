#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, when it is missing.
# As root it runs apt-get; otherwise it prints the command to run and stops.
#
#   scripts/setup.sh          the desktop build and its tests
#   scripts/setup.sh --web    also the browser build and its tests (scripts/web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config   # compiler and build
  libsdl2-dev                        # window, keyboard, audio of vardan and the demos
  libpng-dev                         # PNG screenshots (F12, vardan-replay --shots)
  unifont                            # the 8 x 16 font, converted into a table at build time
  libgtest-dev libgmock-dev          # unit, screen and replay tests
  libbenchmark-dev                   # bench/
  clang libclang-rt-14-dev           # fuzz targets (libFuzzer)
  xvfb xauth                         # running the real program without a display
)

# The browser build (scripts/web.sh) and its tests in a real browser
# (tests/web: playwright-core from npm, pinned by its package-lock.json).
web_packages=(
  emscripten nodejs                  # the WebAssembly build of the same sources
  chromium                           # the browser the tests drive
)
web=false
if [ "${1:-}" = "--web" ]; then
  web=true
  packages+=("${web_packages[@]}")
  # Debian's npm, unless the installed node brings its own (as other builds
  # of the nodejs package do, which then conflict with Debian's npm).
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

# playwright-core for the browser tests, exactly as locked (no browser
# download: the tests use Debian's chromium).
web_modules() {
  if $web && [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  web_modules
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  web_modules
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

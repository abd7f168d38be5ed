#!/usr/bin/env bash
# Installs what building and playing need from Debian's packages, when it is
# missing; --dev adds the tools of the test suite, the benchmarks, the fuzz
# targets and the package check (scripts/test.sh uses it); --web adds the
# browser build and its tests (scripts/web.sh).
# As root it runs apt-get; otherwise it prints the command to run and stops.
#
#   scripts/setup.sh [--dev] [--web] [--quiet]
set -euo pipefail
cd "$(dirname "$0")/.."

dev=false
web=false
quiet=false
for a in "$@"; do
  case "$a" in
    --dev) dev=true ;;
    --web) web=true ;;
    --quiet) quiet=true ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup.sh: unknown option '$a'" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config   # compiler and build
  libsdl2-dev                        # window, keyboard, audio of vardan and the demos
  libx11-dev libxext-dev             # the picture on X servers without a GPU (libsdl2-dev brings them too)
  libpng-dev                         # PNG screenshots (F12, vardan-replay --shots)
  unifont                            # the 8 x 16 font, converted into a table at build time
  libboost-dev                       # network play: Boost.Beast WebSocket over Asio (header-only)
  zlib1g-dev                         # network play: the frames sent deflated
)
if $dev; then
  packages+=(
    libgtest-dev libgmock-dev        # unit, screen and replay tests
    libbenchmark-dev                 # bench/
    time                             # bench/: GNU time's peak memory of a program alone
    clang libclang-rt-dev            # fuzz targets (libFuzzer)
    xvfb xauth                       # running the real program without a display
    libxtst6                         # typing on it (bench/xkeys.py: XTest), as the network browser test does
    dpkg-dev lintian appstream       # the .deb: its dependencies, its check, the metainfo check
  )
fi

# The browser build (scripts/web.sh) and its tests in a real browser
# (tests/web: playwright-core from npm, pinned by its package-lock.json).
if $web; then
  packages+=(
    emscripten nodejs                # the WebAssembly build of the same sources
    chromium                         # the browser the tests drive
  )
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
  if $quiet; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 \
      || { cat "$log" >&2; exit 1; }
  else
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  web_modules
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

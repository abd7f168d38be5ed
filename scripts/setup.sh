#!/usr/bin/env bash
# Installs what building and playing need from Debian's packages, when it is
# missing; --dev adds the tools of the test suite, the benchmarks, the fuzz
# targets and the package check (scripts/test.sh uses it).
# As root it runs apt-get; otherwise it prints the command to run and stops.
#
#   scripts/setup.sh [--dev] [--quiet]
set -euo pipefail

dev=false
quiet=false
for a in "$@"; do
  case "$a" in
    --dev) dev=true ;;
    --quiet) quiet=true ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup.sh: unknown option '$a'" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config   # compiler and build
  libsdl2-dev                        # window, keyboard, audio of vardan and the demos
  libpng-dev                         # PNG screenshots (F12, vardan-replay --shots)
  unifont                            # the 8 x 16 font, converted into a table at build time
)
if $dev; then
  packages+=(
    libgtest-dev libgmock-dev        # unit, screen and replay tests
    libbenchmark-dev                 # bench/
    clang libclang-rt-dev            # fuzz targets (libFuzzer)
    xvfb xauth                       # running the real program without a display
    dpkg-dev lintian appstream       # the .deb: its dependencies, its check, the metainfo check
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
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
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

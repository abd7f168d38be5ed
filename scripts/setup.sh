#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, when it is missing.
# As root it runs apt-get; otherwise it prints the command to run and stops.
set -euo pipefail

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
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Sets up, builds and plays: prepares the play folder (default ./play in the
# source tree; a folder given as the argument is taken from where you stand)
# with every shipped data file that is missing there, never overwriting saves,
# best results or files you edited, and starts vardan in it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
play="${1:-$repo/play}"
mkdir -p "$play"
play="$(cd "$play" && pwd)"
cd "$repo"
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vardan
# The same preparation as the installed game's launcher, with the source tree's
# data and build.
exec scripts/vardan-play --data "$repo/data" --program "$repo/build/release/apps/vardan" "$play"

#!/usr/bin/env bash
# Sets up, builds and plays: prepares the play folder (default ./play in the
# source tree; a folder given as the argument is taken from where you stand)
# with the shipped data files, as the installed game's launcher does (saves,
# best results and files you edited are kept), and starts vardan in it.
# Quiet unless something fails: then the build's output is shown.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
play="${1:-$repo/play}"
mkdir -p "$play"
play="$(cd "$play" && pwd)"
cd "$repo"
scripts/setup.sh --quiet
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build/release -j "$(nproc)" --target vardan; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (output above)" >&2
  exit 1
fi
rm -f "$log"
# The launcher the build made beside the game, with the source tree's data.
exec build/release/apps/vardan-play --program "$repo/build/release/apps/vardan" "$play"

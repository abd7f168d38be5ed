#!/usr/bin/env bash
# Sets up, builds and plays: prepares the play folder (default ./play) with every
# shipped data file that is missing there, never overwriting saves, best
# results or files you edited, and starts vardan in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vardan
play="${1:-play}"
mkdir -p "$play"
for f in data/*; do
  [ -f "$f" ] || continue
  [ -e "$play/$(basename "$f")" ] || cp "$f" "$play/"
done
cd "$play"
exec ../build/release/apps/vardan

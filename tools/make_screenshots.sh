#!/usr/bin/env bash
# Redraws the README's screenshots in docs/images/ with vardan-replay --shots,
# from the key files beside them, in a scratch copy of the shipped data.
#
#   tools/make_screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
replay="$build/apps/vardan-replay"
images="$repo/docs/images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shots() {  # key file, then pairs of (shot number, picture name)
  local keys=$1; shift
  rm -rf "$work/play" && mkdir -p "$work/play/shots"
  cp "$repo"/data/* "$work/play/"
  (cd "$work/play" && "$replay" --clock 3600 --date 03-15-2026 --shots shots "$images/$keys" >/dev/null)
  while [ $# -gt 0 ]; do
    cp "$work/play/shots/$1.png" "$images/$2.png"
    shift 2
  done
}

# A shot shows the screen just before its key is taken.
shots game.keys 00002 title 00017 map 00006 treasury 00009 diplomacy 00019 battle
shots ai_combat.keys 00109 ai_combat
echo "docs/images: title map treasury diplomacy battle spectator"

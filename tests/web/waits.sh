#!/usr/bin/env bash
# The browser programs' waits: the analysis on a small module, then every
# built program of the site (scripts/web.sh --no-serve) against it: each
# function that can be on the stack while the program waits is instrumented
# by Asyncify. Fails when a wait escapes the program's list.
#
#   tests/web/waits.sh [SITE]        default build/web/site
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
site="${1:-$root/build/web/site}"
python3 "$root/tests/web/wait_paths_test.py"
found=0
for js in "$site"/*.js; do
  wasm="${js%.js}.wasm"
  [ -f "$wasm" ] || continue
  python3 "$root/apps/web/wait_paths.py" check "$wasm" "$js"
  found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "waits.sh: no programs in $site" >&2; exit 1; }

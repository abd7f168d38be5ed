#!/usr/bin/env bash
# The browser build's speed against the native one, in Chromium: the
# all-computer nine-empire game (empire-turns per second, counted as
# bench/game_speed.sh counts them) and the plasma page's frame rate.
#
#   bench/web_speed.sh            defaults: ROUNDS=1000 RUNS=3 (environment)
#
# Needs scripts/web.sh --no-serve and a native build/release (vardan-replay).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
replay="$root/build/release/apps/vardan-replay"
[ -x "$replay" ] || { echo "web_speed: build vardan-replay first ($replay)" >&2; exit 2; }
[ -f "$root/build/web/site/vardan.js" ] || { echo "web_speed: build the site first (scripts/web.sh --no-serve)" >&2; exit 2; }
exec node "$root/tests/web/run.mjs" --bench --site "$root/build/web/site" --replay "$replay" --data "$root/data"

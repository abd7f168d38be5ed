#!/usr/bin/env bash
# The browser build's speed against the native one, in Chromium: the
# all-computer nine-empire game of clock 43200, ROUNDS rounds then "s" (it
# ends before its victory, so no tune is timed), native and browser runs
# interleaved, the browser cold (the first game after the page loads) and
# warm (the same game again in the same page), every save compared with the
# native one, the empire-turns played counted; the plasma page's frame rate.
#
#   bench/web_speed.sh            defaults: ROUNDS=200 RUNS=5 (environment)
#   PROFILE=30 bench/web_speed.sh also Chromium's CPU profile of the first
#                                 cold and warm games (names: link with
#                                 --profiling-funcs)
#   TRACE=12 bench/web_speed.sh   instead Chromium's trace of those games, the
#                                 12 events with most time on each thread
#   CPU=1 bench/web_speed.sh      also the page's main-thread CPU time of each
#                                 game (steadier than the clock on a busy machine)
#   COMPARE=DIR,... bench/web_speed.sh
#                                 other builds of the site (their site/ folder),
#                                 their games interleaved with this build's
#
# Needs scripts/web.sh --no-serve and a native build/release (vardan-replay).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
replay="$root/build/release/apps/vardan-replay"
[ -x "$replay" ] || { echo "web_speed: build vardan-replay first ($replay)" >&2; exit 2; }
[ -f "$root/build/web/site/vardan.js" ] || { echo "web_speed: build the site first (scripts/web.sh --no-serve)" >&2; exit 2; }
exec node "$root/tests/web/run.mjs" --bench --site "$root/build/web/site" --replay "$replay" --data "$root/data"

#!/usr/bin/env bash
# The league report of the shipped data: every profile against every other on
# every scenario, and every scenario with its own controllers, measured by
# vardan-league --tournament and written to docs/league/ (the report, the
# chart of a typical game, the figures as tab-separated rows).
#
#   bench/league.sh [BUILD_DIR]     default: build/release
#
# Plays in data/ (the tool only reads it), on 8 threads; the figures do not
# depend on the number of threads, only the time does (about two minutes).
# The win rates and game lengths are measured here, not in the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
cmake --build "$build" --target vardan-league -j 8 >/dev/null
league="$(cd "$build/tools" && pwd)/vardan-league"
cd data
# The report quotes the command it was made by; keep it the one docs/modding.md shows.
"$league" --tournament --games 200 --rounds 1000 --threads 8 --report ../docs/league >/dev/null
echo "docs/league/league-report.md, league-land.svg, league-results.tsv rewritten"

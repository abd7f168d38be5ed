#!/usr/bin/env bash
# The league report of the shipped data: every profile against every other on
# every scenario, and every scenario with its own controllers, measured by
# vardan-league --tournament and written to docs/league/ (the report, the
# chart of a typical game, the figures as tab-separated rows).
#
#   bench/league.sh [BUILD_DIR]     default: build/release
#
# Plays in data/ (the tool only reads it), on THREADS threads (8), at a
# lower priority; the figures do not depend on the number of threads, only
# the time does (some ten minutes).
# The win rates and game lengths are measured here, not in the test suite.
# The report's clocks (90000 + g) are not those the profiles were tuned or
# checked on (30000 + g and 60000 + g, see docs/league/tuning-notes.md), nor
# those of any earlier report or measure: a report on the tuning clocks
# would flatter the search. The reference player's games are fewer (40 a
# profile and scenario): an undecided duel of 1000 rounds played through its
# keys takes it 10 to 40 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
cmake --build "$build" --target vardan-league -j 8 >/dev/null
league="$(cd "$build/tools" && pwd)/vardan-league"
cd data
# The report quotes the command it was made by; keep it the one docs/modding.md shows.
nice -n 5 "$league" --tournament --games 200 --rounds 1000 --clock 90000 --reference-games 40 --threads "${THREADS:-8}" \
    --report ../docs/league >/dev/null
echo "docs/league/league-report.md, league-land.svg, league-results.tsv rewritten"

#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address + undefined sanitizers) in
# build/fuzz and runs them all at once, each for a bounded time, from a corpus
# kept in tests/fixtures/fuzz/<target>/corpus/ (plus the shipped data as seeds
# and the regression inputs in tests/fixtures/fuzz/<target>/).
#
#   tools/fuzz.sh [--minutes N] [--workers N] [TARGET...]   (default 1 minute, all)
#   tools/fuzz.sh SECONDS [TARGET...]                       (the same in seconds)
#
# --workers: how many processes fuzz the scenario target (libFuzzer -fork),
# the slowest of them since every input that reads is played for a turn. It
# is built apart (build/fuzz-scenario) without libFuzzer's tracing of every
# comparison: that tracing cost it two thirds of its time in reading numbers
# and found no more in the same minutes (measured: 1 600 executions a
# core-second instead of 600, with more coverage reached).
# At the end the corpus of each target is minimised (libFuzzer -merge: the
# smallest set of inputs that reaches everything the run reached) back into
# tests/fixtures/fuzz/<target>/corpus/; commit it, and ctest replays it in every
# build. A crash leaves its input as build/fuzz/findings/<target>/crash-*; once
# the fault is fixed, copy it into tests/fixtures/fuzz/<target>/. Prints the
# executions of each target at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The targets chdir into a scratch directory: every path given them is absolute.
# Their files are small and rewritten at every execution: keep them in memory.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
seconds=60
workers=2
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    [0-9]*) seconds=$1; shift ;;
    -*) echo "usage: tools/fuzz.sh [--minutes N] [--workers N] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=(scenario ai_profile best_results help keyfile music net_message)

configure() {  # DIR [EXTRA CXX FLAGS]
  CC=clang CXX=clang++ cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDAN_FUZZ=ON \
    -DVARDAN_TESTS=OFF -DVARDAN_BENCH=OFF -DVARDAN_SDL=OFF -DCMAKE_CXX_FLAGS="${2:-}" >/dev/null
}
others=()
for t in "${targets[@]}"; do [ "$t" = scenario ] || others+=("$t"); done
if [ ${#others[@]} -gt 0 ]; then
  configure build/fuzz
  cmake --build build/fuzz -j "$(nproc)" --target $(printf 'fuzz-%s ' "${others[@]}") >/dev/null
fi
if [ ${#others[@]} -lt ${#targets[@]} ]; then
  configure build/fuzz-scenario -fno-sanitize-coverage=trace-cmp
  cmake --build build/fuzz-scenario -j "$(nproc)" --target fuzz-scenario >/dev/null
fi
binary_of() { [ "$1" = scenario ] && echo build/fuzz-scenario/fuzz/fuzz-scenario || echo build/fuzz/fuzz/fuzz-"$1"; }

seeds_of() {
  case $1 in
    scenario) echo data/default.scn data/duel.scn data/nine.scn data/terrain.typ ;;
    ai_profile) echo data/*.ai ;;
    best_results) echo data/bestturn.txt ;;
    help) echo data/*.hlp ;;
    keyfile|music|net_message) ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
run_target() {
  local t=$1 corpus=$root/build/fuzz/corpus/$1 findings=$root/build/fuzz/findings/$1
  local log=$root/build/fuzz/$1.log kept=$root/tests/fixtures/fuzz/$1/corpus
  rm -rf "$corpus"
  mkdir -p "$corpus" "$findings" "$kept"
  for f in $(seeds_of "$t"); do cp -f "$f" "$corpus/"; done
  find "tests/fixtures/fuzz/$t" -type f -exec cp -f {} "$corpus/" \; 2>/dev/null || true
  local fork=()
  [ "$t" = scenario ] && [ "$workers" -gt 1 ] && fork=(-fork="$workers" -ignore_crashes=0)
  # A player sizes nothing past one message (2 MB) and one screen: any
  # larger allocation a host's bytes cause is a fault the fuzzer must see.
  local limits=()
  [ "$t" = net_message ] && limits=(-malloc_limit_mb=16)
  if "$(binary_of "$t")" "${fork[@]}" "${limits[@]}" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
       -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    echo clean >"$log.result"
  else
    echo "FAULT (see $log and $findings)" >"$log.result"
  fi
  # The smallest set of inputs reaching all the run reached, back into the tree.
  local fresh=$root/build/fuzz/merged/$t
  rm -rf "$fresh" && mkdir -p "$fresh"
  if "$(binary_of "$t")" -merge=1 -max_len=65536 -timeout=20 "$fresh" "$corpus" >"$log.merge" 2>&1; then
    rm -rf "$kept" && mv "$fresh" "$kept"
  fi
}

for t in "${targets[@]}"; do run_target "$t" & done
wait

status=0
for t in "${targets[@]}"; do
  log=build/fuzz/$t.log
  result=$(cat "$log.result" 2>/dev/null || echo "no result")
  [ "$result" = clean ] || status=1
  # One process: its final count; several (-fork): the last progress line's.
  if [ "$t" = scenario ] && [ "$workers" -gt 1 ]; then
    execs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  else
    execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1 || true)
    [ -z "$execs" ] && execs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  fi
  kept=$(find "tests/fixtures/fuzz/$t/corpus" -type f 2>/dev/null | wc -l)
  printf '%-13s %10s executions  %4s inputs kept  %s\n' "$t" "${execs:-?}" "$kept" "$result"
done
exit $status

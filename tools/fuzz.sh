#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address + undefined sanitizers) in
# build/fuzz and runs each for a bounded time, seeded from data/ and from the
# regression inputs in tests/fixtures/fuzz/<target>/.
#
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 s, all targets)
#
# A crash leaves its input as build/fuzz/findings/<target>/crash-*; once the
# fault is fixed, copy the input into tests/fixtures/fuzz/<target>/ so every
# build keeps testing it. Prints the executions of each target at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The targets chdir into a scratch directory: every path given them is absolute.
# Their files are small and rewritten at every execution: keep them in memory.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scenario ai_profile best_results help keyfile music net_message)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDAN_FUZZ=ON \
  -DVARDAN_TESTS=OFF -DVARDAN_BENCH=OFF -DVARDAN_SDL=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target $(printf 'fuzz-%s ' "${targets[@]}") >/dev/null

seeds_of() {
  case $1 in
    scenario) echo data/default.scn data/duel.scn data/nine.scn data/terrain.typ ;;
    ai_profile) echo data/*.ai ;;
    best_results) echo data/bestturn.txt ;;
    help) echo data/*.hlp ;;
    keyfile|music|net_message) ;;
  esac
}

status=0
summary=()
for t in "${targets[@]}"; do
  corpus=$root/build/fuzz/corpus/$t
  findings=$root/build/fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  for f in $(seeds_of "$t"); do cp -f "$f" "$corpus/"; done
  [ -d "tests/fixtures/fuzz/$t" ] && cp -f tests/fixtures/fuzz/"$t"/* "$corpus/" 2>/dev/null || true
  log=build/fuzz/$t.log
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     build/fuzz/fuzz/fuzz-"$t" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    result=clean
  else
    result="FAULT (see $log and $findings)"
    status=1
  fi
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  [ -z "$execs" ] && execs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  summary+=("$(printf '%-13s %10s executions  %s' "$t" "${execs:-?}" "$result")")
done
printf '%s\n' "${summary[@]}"
exit $status

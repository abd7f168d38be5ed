#!/usr/bin/env bash
# How fast computer turns fly by: an all-computer game on the nine-empire
# scenario through vardan-replay, one spectator "N" (a whole round) per key.
#
#   bench/game_speed.sh [ROUNDS [CLOCK]]     defaults: 1000 rounds, clock 43200
#
# Runs in a scratch copy of data/, times the run (the program never waits on
# the headless backend) and prints rounds, empire-turns and empire-turns per
# second. The empire-turns are counted exactly: the same game
# is replayed with lower-case "n" keys (one empire's turn each) until the state
# it ends in is the "N" run's, byte for byte. The game may end before ROUNDS
# with a victory; the figures then cover the rounds played. Also prints the
# run's peak memory (with GNU time installed).
# Exit status 1 below 10 000 empire-turns per second (our budget).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-1000}"
clock="${2:-43200}"
replay="$root/build/apps/vardan-replay"
[ -x "$replay" ] || { echo "game_speed: build vardan-replay first ($replay)" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp -r "$root"/data/. "$scratch"/
cd "$scratch"

# Motto, title, the scenario, empire 1 to the computer too, then the keys.
opening='\s\nt\ntype nine.scn\n\\r\n1\n0\n'
printf "${opening}repeat %d N\n" "$rounds" >rounds.keys

# The fastest of RUNS runs (default 3): on a busy machine the others lose
# time to other programs. With GNU time installed, the run's CPU time (user +
# system) is taken rather than the wall clock, and its peak memory (maximum
# RSS) is reported.
best=""; peak="unknown"
for _ in $(seq "${RUNS:-3}"); do
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%U %S %M" -o usage.txt "$replay" --clock "$clock" --final-save rounds.scn rounds.keys
    seconds=$(awk '{ print $1 + $2 }' usage.txt)
    peak="$(awk '{ printf "%.1f MB", $3 / 1024 }' usage.txt)"
  else
    "$replay" --clock "$clock" --final-save rounds.scn rounds.keys
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  fi
  if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
done

# Where a game stands: the empire whose turn it is and the round (lines 2, 3).
position() { sed -n '2p;3p' "$1" | tr -d ' \r' | paste -sd' '; }
target="$(position rounds.scn)"
empires=$(sed -n 1p rounds.scn | tr -d ' \r')
played=$(( $(echo "$target" | cut -d' ' -f2) - 1 ))

# K "n" keys play K empire-turns; find the K that ends where the N run ended.
run_n() {
  printf "${opening}repeat %d n\n" "$1" >turns.keys
  "$replay" --clock "$clock" --final-save turns.scn turns.keys
}
before() {  # is position $1 ("empire round") before position $2?
  local e1 r1 e2 r2
  read -r e1 r1 <<<"$1"; read -r e2 r2 <<<"$2"
  [ "$r1" -lt "$r2" ] || { [ "$r1" -eq "$r2" ] && [ "$e1" -lt "$e2" ]; }
}
low=0; high=$(( empires * (played + 1) ))
turns=$(( empires * played ))  # every empire alive all game: the first guess
run_n "$turns"
if ! cmp -s turns.scn rounds.scn; then
  while [ $(( high - low )) -gt 1 ]; do
    mid=$(( (low + high) / 2 ))
    run_n "$mid"
    if before "$(position turns.scn)" "$target"; then low=$mid; else high=$mid; fi
  done
  turns=$high
  run_n "$turns"
  cmp -s turns.scn rounds.scn || { echo "game_speed: the n and N runs did not meet" >&2; exit 2; }
fi

awk -v t="$turns" -v r="$played" -v s="$best" -v peak="$peak" 'BEGIN {
  printf "game_speed: %d rounds, %d empire-turns in %.3f s: %.0f empire-turns per second; peak memory %s\n", r, t, s, t / s, peak
  exit !(t / s >= 10000)
}'

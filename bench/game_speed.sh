#!/usr/bin/env bash
# How fast computer turns fly by: all-computer games on the nine-empire
# scenario through vardan-replay, one spectator "N" (a whole round) per key.
#
#   bench/game_speed.sh [ROUNDS [CLOCK]]     defaults: 1000 rounds, clock 43200
#
# Runs in a scratch copy of data/ and prints games, rounds, empire-turns and
# empire-turns per second of CPU (user + system, the whole process, start-up
# included). One game is over in a twentieth of a second, so one run says
# little: the games of clocks CLOCK, CLOCK+1, ... are played back to back
# until they make at least MIN_TURNS empire-turns (default 20 000; 0: the
# one game of CLOCK), each the fastest of RUNS runs (default 10), its CPU
# time taken to the microsecond (bench/cpu_time.py). The empire-turns are
# counted exactly: the same game is replayed with lower-case "n" keys (one
# empire's turn each) until the state it ends in is the "N" run's, byte for
# byte. A game may end before ROUNDS with a victory; the figures then cover
# the rounds played. Also prints the largest peak memory of the games (GNU time, bench/cpu_time.py).
# Exit status 1 below 10 000 empire-turns per second.
set -euo pipefail
. "$(dirname "$0")/common.sh"
rounds="${1:-1000}"
clock="${2:-43200}"
replay="$root/build/apps/vardan-replay"
need "$replay"
enter_scratch

opening=$spectator_opening
printf "${opening}repeat %d N\n" "$rounds" >rounds.keys

# Where a game stands: the empire whose turn it is and the round (lines 2, 3).
position() { sed -n '2p;3p' "$1" | tr -d ' \r' | paste -sd' '; }
before() {  # is position $1 ("empire round") before position $2?
  local e1 r1 e2 r2
  read -r e1 r1 <<<"$1"; read -r e2 r2 <<<"$2"
  [ "$r1" -lt "$r2" ] || { [ "$r1" -eq "$r2" ] && [ "$e1" -lt "$e2" ]; }
}

# One game, clock $1: sets game_turns, game_rounds, game_seconds, game_peak.
play() {
  local clock=$1 result
  result=$(python3 "$root/bench/cpu_time.py" "${RUNS:-10}" "$replay" --clock "$clock" --final-save rounds.scn rounds.keys)
  game_seconds=${result% *}; game_peak=${result#* }
  local target empires
  target="$(position rounds.scn)"
  empires=$(sed -n 1p rounds.scn | tr -d ' \r')
  game_rounds=$(( $(echo "$target" | cut -d' ' -f2) - 1 ))
  # K "n" keys play K empire-turns; find the K that ends where the N run ended.
  run_n() {
    printf "${opening}repeat %d n\n" "$1" >turns.keys
    "$replay" --clock "$clock" --final-save turns.scn turns.keys
  }
  local low=0 high=$(( empires * (game_rounds + 1) )) mid
  game_turns=$(( empires * game_rounds ))  # every empire alive all game: the first guess
  run_n "$game_turns"
  if ! cmp -s turns.scn rounds.scn; then
    while [ $(( high - low )) -gt 1 ]; do
      mid=$(( (low + high) / 2 ))
      run_n "$mid"
      if before "$(position turns.scn)" "$target"; then low=$mid; else high=$mid; fi
    done
    game_turns=$high
    run_n "$game_turns"
    cmp -s turns.scn rounds.scn || { echo "game_speed: the n and N runs did not meet (clock $clock)" >&2; exit 2; }
  fi
}

games=0; turns=0; played=0; seconds=0; peak=0
while :; do
  play $(( clock + games ))
  games=$(( games + 1 )); turns=$(( turns + game_turns )); played=$(( played + game_rounds ))
  seconds=$(awk -v a="$seconds" -v b="$game_seconds" 'BEGIN { printf "%.6f", a + b }')
  [ "$game_peak" -gt "$peak" ] && peak=$game_peak
  [ "$turns" -ge "${MIN_TURNS:-20000}" ] && break
done

awk -v g="$games" -v c="$clock" -v t="$turns" -v r="$played" -v s="$seconds" -v peak="$peak" 'BEGIN {
  printf "game_speed: %d games (clocks %d to %d), %d rounds, %d empire-turns in %.4f s: %.0f empire-turns per second; peak memory %.1f MB\n", g, c, c + g - 1, r, t, s, t / s, peak / 1024
  exit !(t / s >= 10000)
}'

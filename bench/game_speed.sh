#!/usr/bin/env bash
# How fast computer turns fly by: all-computer games on the nine-empire
# scenario through vardan-replay, one spectator "N" (a whole round) per key.
#
#   bench/game_speed.sh [ROUNDS [CLOCK]]     defaults: 1000 rounds, clock 43200
#   REPLAY=PROGRAM bench/game_speed.sh ...  another build's vardan-replay
#
# Runs in a scratch copy of data/ and prints games, rounds, empire-turns and
# empire-turns per second of CPU (user + system, the whole process, start-up
# included). One game is over in a twentieth of a second, so one run says
# little: the GAMES games (default 13) of clocks CLOCK, CLOCK+1, ... are
# played back to back, each the fastest of RUNS runs (default 10), its CPU
# time taken to the microsecond (bench/cpu_time.py). The empire-turns are
# those the game played, as vardan-replay counts them (--turns): a game won
# before ROUNDS plays no turn for the keys left over, and the figures cover
# the turns played. Also prints the largest peak memory of the games (GNU
# time, bench/cpu_time.py).
# Exit status 1 below 10 000 empire-turns per second.
set -euo pipefail
. "$(dirname "$0")/common.sh"
rounds="${1:-1000}"
clock="${2:-43200}"
replay="${REPLAY:-$root/build/apps/vardan-replay}"
need "$replay"
enter_scratch

opening=$spectator_opening
printf "${opening}repeat %d N\n" "$rounds" >rounds.keys

# The round a game stands in (line 3 of its save).
round_of() { sed -n 3p "$1" | tr -d ' \r'; }

# One game, clock $1: sets game_turns, game_rounds, game_seconds, game_peak.
play() {
  local clock=$1 result
  result=$(python3 "$root/bench/cpu_time.py" "${RUNS:-10}" "$replay" --clock "$clock" rounds.keys)
  game_seconds=${result% *}; game_peak=${result#* }
  # Once more, to count what the timed runs played (the same clock and keys
  # give the same game).
  "$replay" --clock "$clock" --turns --final-save rounds.scn rounds.keys 2>turns.txt
  game_turns=$(sed -n 's/^vardan-replay: \([0-9]*\) empire-turns played.*/\1/p' turns.txt)
  [ -n "$game_turns" ] || { echo "game_speed: vardan-replay did not count the turns (clock $clock)" >&2; exit 2; }
  game_rounds=$(( $(round_of rounds.scn) - 1 ))
}

games=0; turns=0; played=0; seconds=0; peak=0
while :; do
  play $(( clock + games ))
  games=$(( games + 1 )); turns=$(( turns + game_turns )); played=$(( played + game_rounds ))
  seconds=$(awk -v a="$seconds" -v b="$game_seconds" 'BEGIN { printf "%.6f", a + b }')
  [ "$game_peak" -gt "$peak" ] && peak=$game_peak
  [ "$games" -ge "${GAMES:-13}" ] && break
done

awk -v g="$games" -v c="$clock" -v t="$turns" -v r="$played" -v s="$seconds" -v peak="$peak" 'BEGIN {
  printf "game_speed: %d games (clocks %d to %d), %d rounds, %d empire-turns in %.4f s: %.0f empire-turns per second; peak memory %.1f MB\n", g, c, c + g - 1, r, t, s, t / s, peak / 1024
  exit !(t / s >= 10000)
}'

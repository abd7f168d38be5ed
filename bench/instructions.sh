#!/usr/bin/env bash
# Instructions per empire-turn, counted by callgrind: the same all-computer
# game as bench/game_speed.sh (nine empires, spectator "N" keys, one round
# each), repeatable to the instruction on a busy machine where wall time is
# not.
#
#   bench/instructions.sh [ROUNDS [CLOCK]]     defaults: 1000 rounds, clock 43200
#
# Counts the whole process twice, with ROUNDS rounds and with none (the
# start-up: motto, title, scenario, control selection), and divides the
# difference by the empire-turns the game played (vardan-replay --turns, in
# the counted run itself: keys left over after a victory play none). Also prints, per empire-turn, the spectator screen (its drawing
# and bringing its picture up to date), the computer player and the
# resolution, from callgrind's inclusive counts. Needs valgrind.
# Exit status 1 above 110 000 instructions per empire-turn (our budget).
set -euo pipefail
. "$(dirname "$0")/common.sh"
rounds="${1:-1000}"
clock="${2:-43200}"
replay="${REPLAY:-$root/build/apps/vardan-replay}"
need "$replay"
command -v valgrind >/dev/null || { echo "instructions: valgrind is missing (apt-get install valgrind)" >&2; exit 2; }

enter_scratch
opening=$spectator_opening
printf "${opening}" >none.keys
printf "${opening}repeat %d N\n" "$rounds" >rounds.keys

count() {  # total instructions of a run; its callgrind file in $2, what it told in $2.txt
  valgrind --tool=callgrind --callgrind-out-file="$2" "$replay" --clock "$clock" --turns "$1" >"$2.txt" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$2.txt"
}
base=$(count none.keys none.out)
total=$(count rounds.keys rounds.out)
turns=$(sed -n 's/^vardan-replay: \([0-9]*\) empire-turns played.*/\1/p' rounds.out.txt)
[ -n "$turns" ] && [ "$turns" -gt 0 ] || { echo "instructions: vardan-replay did not count the empire-turns" >&2; exit 2; }
inclusive() {  # inclusive instructions of the functions matching $1
  callgrind_annotate --inclusive=yes rounds.out 2>/dev/null | { grep -E "$1" || true; } | head -1 | awk '{ gsub(",", "", $1); print $1 }'
}
ai=$(inclusive ':playComputerTurn\(')
resolution=$(inclusive ':resolveTurn\(')
ending=$(inclusive ':endTurn\(')
spectator=$(inclusive ':runSpectatorMode\(')

awk -v t="$turns" -v r="$rounds" -v a="$total" -v b="$base" -v ai="${ai:-0}" -v res="${resolution:-0}" \
    -v end="${ending:-0}" -v sp="${spectator:-0}" 'BEGIN {
  per = (a - b) / t
  printf "instructions: %d empire-turns (%d rounds): %.0f instructions per empire-turn\n", t, r, per
  printf "  computer player %.0f, resolution %.0f, end of turn %.0f, spectator screen and its loop %.0f\n",
         ai / t, res / t, end / t, (sp - ai - res - end) / t
  exit !(per <= 110000)
}'

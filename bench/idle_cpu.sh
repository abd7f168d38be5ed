#!/usr/bin/env bash
# CPU use of a program that waits for a key, under a virtual X server.
#
#   bench/idle_cpu.sh                    vardan (build/apps/vardan) in a scratch
#                                        copy of data/, waiting at its first screen
#   bench/idle_cpu.sh PROGRAM [ARGS...]  any program, in the current folder, e.g.
#       bench/idle_cpu.sh build/apps/platform-idle          waiting in waitKey()
#       bench/idle_cpu.sh build/apps/platform-idle --poll   spinning on readKey()
#
# Starts Xvfb on a free display, starts the program on it, lets it settle for
# two seconds, then reads the program's user + system time (all its threads)
# from /proc/PID/stat over IDLE_SECONDS (default 10) and prints the share of
# one core. Exit status 1 when it is 2 % or more (our budget), 0 otherwise.
# Audio goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail
. "$(dirname "$0")/common.sh"
seconds="${IDLE_SECONDS:-10}"

if [ $# -eq 0 ]; then
  program="$root/build/apps/vardan"
  need "$program"
  enter_scratch
  set -- "$program"
fi
start_xvfb

"$@" >/dev/null 2>&1 &
program_pid=$!
sleep 2
kill -0 "$program_pid" 2>/dev/null || { echo "idle_cpu: $1 ended before it could be measured" >&2; exit 2; }

# Fields 14 and 15 of /proc/PID/stat (after the command name in parentheses,
# which may hold blanks): user and system time in clock ticks.
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
percent=$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }')
echo "idle_cpu: $(basename "$1") used $percent % of one core while waiting ($seconds s)"
awk -v p="$percent" 'BEGIN { exit !(p < 2) }'

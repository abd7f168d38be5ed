#!/usr/bin/env bash
# CPU use of vardan waiting for a key at each of its screens, under a virtual
# X server: the motto, the title, the scenario prompt, the control table, the
# map screen, the information, treasury, science and diplomacy screens, the
# help menu and a help page, the closing question,
# and the spectator screen of a fresh start (keys typed through
# XTest by bench/xkeys.py).
#
#   bench/idle_screens.sh          (IDLE_SECONDS=30 per screen by default)
#
# CPU use is the program's user + system time from /proc/PID/stat over
# IDLE_SECONDS, as a share of one core, 1/100 s resolution. SHOTS=DIR keeps
# a screenshot of each screen there. Exit status 1
# when any screen used any (our budget: 0.0 %).
set -euo pipefail
. "$(dirname "$0")/common.sh"
seconds="${IDLE_SECONDS:-30}"
program="${APPS:-$root/build/apps}/vardan"
need "$program"
enter_scratch
start_xvfb
"$program" >/dev/null 2>&1 &
program_pid=$!
sleep 2

failed=0
# measure LABEL KEYS...: types the keys, lets the screen settle, measures.
measure() {
  local label="$1"; shift
  [ $# -gt 0 ] && "$root/bench/xkeys.py" "$@"
  sleep 1.5
  kill -0 "$program_pid" 2>/dev/null || { echo "idle_screens: vardan ended before $label" >&2; exit 2; }
  local before after
  before=$(ticks); sleep "$seconds"; after=$(ticks)
  local percent
  percent=$(awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }')
  printf "idle_screens: %-20s %s %% of one core (%s s)\n" "$label" "$percent" "$seconds"
  # SHOTS=DIR: a screenshot of each screen (F12) into DIR, to check the way.
  if [ -n "${SHOTS:-}" ]; then
    "$root/bench/xkeys.py" F12; sleep 0.5
    mkdir -p "$SHOTS"; for f in *.png; do [ -e "$f" ] && mv "$f" "$SHOTS/$(echo "$label" | tr ' ' _).png"; done
  fi
  awk -v p="$percent" 'BEGIN { exit !(p == 0) }' || failed=1
}
measure "motto"
measure "title" space
measure "scenario prompt" t
measure "control table" Return
measure "map screen" 0
measure "information" i
measure "treasury" Escape t
measure "science" Escape s
measure "diplomacy" Escape d
measure "help menu" Escape h
measure "help page" 1
measure "closing question" Escape 9 Q
# A game of computer players only, from a fresh start: the spectator screen.
kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true
"$program" >/dev/null 2>&1 &
program_pid=$!
sleep 2
for k in space t Return 1; do "$root/bench/xkeys.py" "$k"; sleep 1; done
measure "spectator" 0
exit "$failed"

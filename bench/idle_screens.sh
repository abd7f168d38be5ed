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
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${IDLE_SECONDS:-30}"
program="${APPS:-$root/build/apps}/vardan"
[ -x "$program" ] || { echo "idle_screens: build vardan first ($program)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "idle_screens: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }

display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "idle_screens: no free X display" >&2; exit 2; }
scratch="$(mktemp -d)"
xvfb_pid=""; program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cp -r "$root"/data/. "$scratch"/
cd "$scratch"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$program" >/dev/null 2>&1 &
program_pid=$!
sleep 2

ticks() { sed 's/^.*) //' "/proc/$program_pid/stat" | awk '{ print $12 + $13 }'; }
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

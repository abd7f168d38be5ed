#!/usr/bin/env bash
# The real programs under a virtual X server (Xvfb), measured from outside:
#
#   vardan  start to its first presented frame; CPU use while it waits at the
#           map screen (keys typed through XTest by bench/xkeys.py); peak memory
#   plasma  start to its first frame; CPU use while it animates (paced by the
#           display, not spinning); peak memory
#
#   bench/whole_program.sh            (IDLE_SECONDS=10 by default)
#
# CPU use is the program's user + system time (all threads) from
# /proc/PID/stat over IDLE_SECONDS, as a share of one core; peak memory is
# VmHWM from /proc/PID/status. Audio goes to SDL's dummy driver.
# Exit status 1 when a budget is missed: vardan waiting under 1 % of a core,
# plasma under 25 %, start to first frame under 150 ms, vardan under 64 MB.
set -euo pipefail
. "$(dirname "$0")/common.sh"
seconds="${IDLE_SECONDS:-10}"
apps="${APPS:-$root/build/apps}"  # APPS=folder: other builds, for comparisons
for p in vardan plasma; do need "$apps/$p"; done
enter_scratch
start_xvfb

failed=0

# Starts program $1 (in the scratch folder), waits for its first frame.
start() {
  rm -f first.txt
  local begin
  begin=$(date +%s.%N)
  VARDAN_FIRST_FRAME=1 "$apps/$1" 2>first.txt >/dev/null &
  program_pid=$!
  for _ in $(seq 100); do grep -q '^first frame' first.txt 2>/dev/null && break; sleep 0.05; done
  local at
  at=$(sed -n 's/^first frame at //p' first.txt | head -1)
  [ -n "$at" ] || { echo "whole_program: $1 showed no frame" >&2; exit 2; }
  startup_ms=$(awk -v a="$begin" -v b="$at" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
}

# CPU share of one core over the next $seconds seconds.
measure() {
  local before after hz
  before=$(ticks); sleep "$seconds"; after=$(ticks); hz=$(getconf CLK_TCK)
  percent=$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }')
  peak_mb=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$program_pid/status")
}

stop() { kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; program_pid=""; }

check() {  # label value budget: value < budget or the run fails
  if awk -v v="$2" -v b="$3" 'BEGIN { exit !(v < b) }'; then :; else echo "  ^ over budget: $1 (budget $3)"; failed=1; fi
}

# vardan: the motto, the title, Enter for the default scenario, 0 to keep the
# control table: the map screen of the first human empire.
start vardan
vardan_start=$startup_ms
sleep 0.5
"$root/bench/xkeys.py" space t Return 0
sleep 2
kill -0 "$program_pid" 2>/dev/null || { echo "whole_program: vardan ended early" >&2; exit 2; }
measure
echo "vardan: first frame ${vardan_start} ms after start; waiting at the map screen ${percent} % of one core (${seconds} s); peak ${peak_mb} MB"
check "vardan start" "$vardan_start" 150
check "vardan waiting" "$percent" 1
check "vardan memory" "$peak_mb" 64
stop

start plasma
plasma_start=$startup_ms
sleep 2
measure
echo "plasma: first frame ${plasma_start} ms after start; animating ${percent} % of one core (${seconds} s); peak ${peak_mb} MB"
check "plasma start" "$plasma_start" 150
check "plasma animating" "$percent" 25
stop

exit "$failed"

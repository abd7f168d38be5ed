# What the bench scripts share; each sources it after `set -euo pipefail`:
#   . "$(dirname "$0")/common.sh"
# It sets root (the project), removes what they start and make when they end
# (scratch, xvfb_pid, program_pid), and gives:
#   need PROGRAM        ends with a hint unless PROGRAM is built
#   enter_scratch       a scratch copy of the game's data, entered
#   start_xvfb          Xvfb on a free display, exported as DISPLAY (sound: dummy)
#   ticks               the CPU ticks of $program_pid so far (user + system)
#   spectator_opening   printf keys: motto, title, the nine-empire scenario,
#                       empire 1 to the computer too, the game begins
root="$(cd "$(dirname "$0")/.." && pwd)"
bench_name="$(basename "$0" .sh)"
scratch=""; xvfb_pid=""; program_pid=""
bench_cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$scratch" ] && rm -rf "$scratch"
  return 0
}
trap bench_cleanup EXIT

need() { [ -x "$1" ] || { echo "$bench_name: build $(basename "$1") first ($1)" >&2; exit 2; }; }

enter_scratch() {
  scratch="$(mktemp -d)"
  cp -r "$root"/data/. "$scratch"/
  cd "$scratch"
}

start_xvfb() {
  command -v Xvfb >/dev/null || { echo "$bench_name: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }
  local display="" n
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "$bench_name: no free X display" >&2; exit 2; }
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
}

ticks() { sed 's/^.*) //' "/proc/$program_pid/stat" | awk '{ print $12 + $13 }'; }

spectator_opening='\s\nt\ntype nine.scn\n\\r\n1\n0\n'

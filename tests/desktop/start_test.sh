#!/usr/bin/env bash
# Starts the real programs as a player would: their command lines, no
# display, no audio device, a start outside any game folder, a bad settings
# line. The programs that do start are stopped again with SIGTERM (what
# closing the window does) once they have shown what is checked.
#
#   start_test.sh BUILD_DIR
set -uo pipefail
build=$1
apps="$build/apps"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER

# --- Command lines ------------------------------------------------------------------
version=$(cat "$build/version.txt")
for p in vardan plasma fluxa fluxe demo zumfa vardan-check vardan-replay; do
  # The demos speak of themselves by the names they are installed under.
  case $p in vardan*) name=$p ;; *) name=vardan-$p ;; esac
  out=$("$apps/$p" --version) || fail "$p --version: status $?"
  [ "$out" = "$name (Vardanex) $version" ] || fail "$p --version said: $out"
  "$apps/$p" --help >"$work/help" || fail "$p --help: status $?"
  grep -q '^usage: ' "$work/help" || fail "$p --help has no usage line"
  for bad in --bogus "stray arg"; do
    "$apps/$p" "$bad" >"$work/out" 2>"$work/err"
    rc=$?
    # vardan-check and vardan-replay take files: a stray name is theirs to read.
    if [ "$bad" = "stray arg" ] && { [ "$p" = vardan-check ] || [ "$p" = vardan-replay ]; }; then continue; fi
    [ "$rc" -eq 2 ] || fail "$p $bad: status $rc"
    [ "$(wc -l <"$work/err")" -eq 2 ] && grep -q "^Try '$name --help' for more information.$" "$work/err" \
      || fail "$p $bad said: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$p $bad wrote to stdout"
  done
done
grep -q -- '--fullscreen' <("$apps/vardan" --help) || fail "vardan --help names no options"
# What ends each demo, as its help says it.
grep -q '^After its title page, Esc ends it\.$' <("$apps/zumfa" --help) || fail "zumfa --help: $("$apps/zumfa" --help)"
grep -q '^Any key ends it\.$' <("$apps/plasma" --help) || fail "plasma --help: $("$apps/plasma" --help)"
"$apps/vardan" --scale 9 2>/dev/null; [ $? -eq 2 ] || fail "vardan --scale 9 was taken"
"$apps/vardan" foo.scn 2>"$work/err"; [ $? -eq 2 ] || fail "vardan foo.scn started"
grep -q "unexpected argument 'foo.scn'" "$work/err" || fail "vardan foo.scn said: $(cat "$work/err")"
# Network play: what the command line refuses, and a host that is not there.
for bad in "--join 127.0.0.1:7531" "--join nohost CODE" "--join 127.0.0.1:0 CODE" "--host --join 127.0.0.1:7531 CODE" \
           "--host --listen 127.0.0.1" "--join 127.0.0.1:7531 CODE --seat 10" "--host CODE"; do
  "$apps/vardan" $bad 2>/dev/null; [ $? -eq 2 ] || fail "vardan $bad was taken"
done
# Options of one side only, without that side: refused, each with its reason.
for case in "--seat 2|--seat goes with --join" "--name Anna|--name goes with --join" \
            "--host --seat 2|--seat goes with --join" "--listen 127.0.0.1:7531|--listen goes with --host" \
            "--record x.keys|--record goes with --host" "--pace 5|--pace goes with --host" \
            "--join 127.0.0.1:7531 CODE --pace 5|--pace goes with --host" "--host --pace 3601|--pace needs" \
            "--host --pace soon|--pace needs" "--join 127.0.0.1:7531 CODE --name Zoë|--name: plain letters only"; do
  "$apps/vardan" ${case%%|*} 2>"$work/err"; rc=$?
  [ "$rc" -eq 2 ] && grep -q -- "${case#*|}" "$work/err" || fail "vardan ${case%%|*}: $rc $(cat "$work/err")"
done
SDL_VIDEODRIVER=offscreen timeout 30 "$apps/vardan" --join 127.0.0.1:1 CODE 2>"$work/err"; rc=$?
[ "$rc" -eq 1 ] && grep -q "^vardan: cannot connect to 127.0.0.1:1" "$work/err" || fail "a join to nobody: $rc $(cat "$work/err")"

# A game folder to start in.
game="$work/game"
mkdir -p "$game"
cp "${VARDAN_DATA:?the shipped data folder}"/* "$game/"

# --- No display -----------------------------------------------------------------------
for p in vardan plasma zumfa; do
  (cd "$game" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$apps/$p" >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 1 ] || fail "$p without a display: status $rc (124: it ran on unseen)"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$p without a display said more than one line: $(cat "$work/err")"
  grep -q "^$p: cannot open a window, there is no display (.*); start it in a desktop session" "$work/err" \
    || fail "$p without a display said: $(cat "$work/err")"
done
# An invisible driver asked for by name is taken (the tests run so).
(cd "$game" && SDL_VIDEODRIVER=nosuch timeout 30 "$apps/vardan" 2>"$work/err"); rc=$?
[ "$rc" -eq 1 ] && grep -q "SDL_VIDEODRIVER=nosuch" "$work/err" || fail "SDL_VIDEODRIVER=nosuch: $rc $(cat "$work/err")"

# Starts a program in the background under the offscreen driver; stop() ends it.
started() {
  local dir=$1; shift
  # Drawn in software: the GPU drivers the offscreen driver would load (Mesa's,
  # through EGL) leak at exit, which the sanitizer build reports as ours.
  (cd "$dir" && exec env SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
     "$@" >"$work/out" 2>"$work/err") &
  pid=$!
}
# Waits (at most 20 s) until the program's stderr matches, or the file exists.
waitfor() {
  for _ in $(seq 200); do
    case "$1" in
      file:*) [ -e "${1#file:}" ] && return 0 ;;
      *) grep -q -- "$1" "$work/err" && return 0 ;;
    esac
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop() {
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# --- No audio device --------------------------------------------------------------------
started "$game" env SDL_AUDIODRIVER=nosuch "$apps/vardan"
waitfor "no sound" || { stop; fail "no audio: nothing said: $(cat "$work/err")"; }
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "no audio: the game did not go on"
stop
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no audio: more than one line: $(cat "$work/err")"
grep -q "^vardan: no sound (.*); playing on in silence$" "$work/err" || fail "no audio said: $(cat "$work/err")"
started "$game" env SDL_AUDIODRIVER=dummy "$apps/vardan" --nosound
sleep 1
stop
[ -s "$work/err" ] && fail "--nosound said: $(cat "$work/err")"

# --- Where the game plays ---------------------------------------------------------------
empty="$work/empty"
mkdir -p "$empty"
started "$empty" env SDL_AUDIODRIVER=dummy "$apps/vardan"
waitfor "file:$XDG_DATA_HOME/vardan/shipped.sha256" || { stop; fail "no game folder was set up: $(cat "$work/err")"; }
stop
[ -f "$XDG_DATA_HOME/vardan/default.scn" ] || fail "the game folder has no scenario"
[ -z "$(ls -A "$empty")" ] || fail "the game wrote into the folder it was started in"
named="$work/named"
started "$empty" env SDL_AUDIODRIVER=dummy "$apps/vardan" --folder "$named"
waitfor "file:$named/shipped.sha256" || { stop; fail "--folder was not set up: $(cat "$work/err")"; }
stop

# --- Settings -----------------------------------------------------------------------------
mkdir -p "$XDG_CONFIG_HOME/vardan"
printf 'sound = off\nvolume = loud\n' >"$XDG_CONFIG_HOME/vardan/vardan.cfg"
started "$game" env SDL_AUDIODRIVER=nosuch "$apps/vardan"
waitfor "vardan.cfg:2" || { stop; fail "a bad settings line was not named: $(cat "$work/err")"; }
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game did not start after a bad settings line"
stop
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "settings: more than the one warning (sound off: no audio message): $(cat "$work/err")"
# A FIFO in its place: said in one line, the game starts at once, never waits
# for a writer.
rm -f "$XDG_CONFIG_HOME/vardan/vardan.cfg"
mkfifo "$XDG_CONFIG_HOME/vardan/vardan.cfg"
started "$game" env SDL_AUDIODRIVER=dummy "$apps/vardan" --nosound
waitfor "vardan.cfg: not a regular file; default settings used" || { stop; fail "a FIFO at vardan.cfg: $(cat "$work/err")"; }
stop
[ -p "$XDG_CONFIG_HOME/vardan/vardan.cfg" ] || fail "the FIFO at vardan.cfg was replaced"
rm -f "$XDG_CONFIG_HOME/vardan/vardan.cfg"
echo "start: good"

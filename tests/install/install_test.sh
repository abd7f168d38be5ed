#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what a player
# gets: every program, the data files, the launcher, desktop entry, icons and
# man pages; then the launcher itself: where it makes the game folder, that it
# fills in what is missing and never replaces a file that is there, and that
# the installed game plays from that folder.
#
#   install_test.sh BUILD_DIR DATA_DIR SDL(ON|OFF)
set -euo pipefail
build=$1
data=$2
sdl=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >"$work/install.log" \
  || { cat "$work/install.log"; fail "cmake --install"; }
root="$work/stage/usr/local"

programs=(vardan-play vardan-check vardan-replay vardan-league)
[ "$sdl" = ON ] && programs+=(vardan vardan-plasma vardan-fluxa vardan-fluxb vardan-fluxc vardan-fluxd vardan-fluxe
                              vardan-demo vardan-zumfa)
for p in "${programs[@]}"; do
  [ -x "$root/bin/$p" ] || fail "bin/$p is not installed"
done
for f in "$data"/*; do
  cmp -s "$f" "$root/share/vardan/$(basename "$f")" || fail "share/vardan/$(basename "$f") is not the shipped file"
done
[ "$(ls -A "$root/share/vardan" | wc -l)" -eq "$(ls "$data" | wc -l)" ] || fail "share/vardan holds other files"
grep -qx 'Exec=vardan-play' "$root/share/applications/vardanex.desktop" || fail "desktop entry"
grep -qx 'Icon=vardanex' "$root/share/applications/vardanex.desktop" || fail "desktop entry icon"
for size in 64 128; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/vardanex.png"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon $size is not a PNG"
done
for page in vardan vardan-play vardan-check vardan-replay vardan-league vardan-plasma vardan-fluxa vardan-fluxb \
            vardan-fluxc vardan-fluxd vardan-fluxe vardan-demo vardan-zumfa; do
  [ -s "$root/share/man/man6/$page.6.gz" ] || fail "man page $page(6)"
done
# Every installed program has its page; the pages name this prefix's paths and one version.
for p in "$root"/bin/*; do
  [ -s "$root/share/man/man6/$(basename "$p").6.gz" ] || fail "no man page for bin/$(basename "$p")"
done
zgrep -q '/usr/local/share/vardan' "$root/share/man/man6/vardan.6.gz" || fail "vardan(6) does not name the installed data"
zgrep -q '/usr/share/vardan' "$root/share/man/man6/vardan.6.gz" && fail "vardan(6) names another prefix"
for page in vardan vardan-check vardan-replay vardan-league vardan-plasma; do
  zgrep -q "\"Vardanex $(cat "$build/version.txt")\"" "$root/share/man/man6/$page.6.gz" || fail "$page(6): not this version"
done
grep -qx 'StartupWMClass=vardanex' "$root/share/applications/vardanex.desktop" || fail "desktop entry window class"
[ -s "$root/share/metainfo/io.github.vardanex.Vardanex.metainfo.xml" ] || fail "no AppStream metainfo"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/io.github.vardanex.Vardanex.metainfo.xml" >"$work/as.log" 2>&1 \
    || { cat "$work/as.log"; fail "the metainfo does not validate"; }
fi
if command -v man >/dev/null; then
  (cd "$root/share/man" && MANWIDTH=80 man -l man6/vardan.6.gz 2>&1 | grep -q 'vardan-play') || fail "vardan(6) does not render"
fi

# --- The launcher -------------------------------------------------------------
home="$work/home"
mkdir -p "$home"
play() { env -u XDG_DATA_HOME HOME="$home" "$@"; }

# The default game folder, the program found beside the launcher.
out=$(play "$root/bin/vardan-play" --dry-run)
folder="$home/.local/share/vardan"
[ "$out" = "would run $root/bin/vardan in $folder" ] || fail "launcher said: $out"
for f in "$data"/*; do
  cmp -s "$f" "$folder/$(basename "$f")" || fail "$(basename "$f") was not copied into the game folder"
done

# Saves, best results and edited files stay; what was deleted comes back.
printf 'my save\r\n' >"$folder/save1.scn"
{ printf '"Me",3,"human","01-01-2026"\r\n'; tail -n +2 "$data/bestturn.txt"; } >"$work/best"
cp "$work/best" "$folder/bestturn.txt"
printf 'my profile\r\n' >"$folder/default.ai"
rm "$folder/how.hlp"
play "$root/bin/vardan-play" --dry-run >/dev/null
[ "$(cat "$folder/save1.scn")" = $'my save\r' ] || fail "a save was touched"
cmp -s "$work/best" "$folder/bestturn.txt" || fail "the best results were replaced"
[ "$(cat "$folder/default.ai")" = $'my profile\r' ] || fail "an edited file was replaced"
cmp -s "$data/how.hlp" "$folder/how.hlp" || fail "a deleted file did not come back"
[ -z "$(ls -A "$folder" | grep '^\.')" ] || fail "temporary files were left in the game folder"

# XDG_DATA_HOME when it is absolute; a relative one is ignored.
out=$(HOME="$home" XDG_DATA_HOME="$work/xdg" "$root/bin/vardan-play" --dry-run)
[ "$out" = "would run $root/bin/vardan in $work/xdg/vardan" ] || fail "XDG_DATA_HOME: $out"
out=$(cd "$work" && HOME="$home" XDG_DATA_HOME="rel" "$root/bin/vardan-play" --dry-run)
[ "$out" = "would run $root/bin/vardan in $folder" ] || fail "relative XDG_DATA_HOME: $out"

# The installed tree works wherever it is moved to.
mv "$work/stage/usr/local" "$work/moved"
root="$work/moved"
out=$(play "$root/bin/vardan-play" --dry-run "$work/elsewhere")
[ "$out" = "would run $root/bin/vardan in $work/elsewhere" ] || fail "moved tree: $out"
[ -f "$work/elsewhere/default.scn" ] || fail "moved tree: no data copied"

# Installed with --prefix ~/.local the data folder is the default game folder:
# the launcher refuses to play among the installed files.
DESTDIR="" cmake --install "$build" --prefix "$work/userhome/.local" >/dev/null
if out=$(env -u XDG_DATA_HOME HOME="$work/userhome" "$work/userhome/.local/bin/vardan-play" --dry-run 2>&1); then
  fail "the launcher played in the installed data folder: $out"
fi
case "$out" in *"holds the installed data files"*) ;; *) fail "no clear refusal: $out" ;; esac
out=$(env -u XDG_DATA_HOME HOME="$work/userhome" "$work/userhome/.local/bin/vardan-play" --dry-run "$work/userhome/games")
[ "$out" = "would run $work/userhome/.local/bin/vardan in $work/userhome/games" ] || fail "user install: $out"

# It starts the program inside the folder.
printf '#!/bin/sh\npwd >"%s/ran"\n' "$work" >"$work/fake"
chmod +x "$work/fake"
play "$root/bin/vardan-play" --program "$work/fake" "$work/elsewhere"
[ "$(cat "$work/ran")" = "$work/elsewhere" ] || fail "the program did not run in the game folder"

# A folder the launcher made is enough to play: the installed replay tool runs
# a game there from the title to a save.
printf '\\s\nt\n\\r\n0\ng\n' >"$work/keys.txt"
(cd "$folder" && "$root/bin/vardan-replay" --clock 3600 "$work/keys.txt" >/dev/null) || fail "the game did not run"
[ -f "$folder/save2.scn" ] || fail "the game did not save (save1.scn was there: save2.scn was due)"
# An upgrade: shipped files nobody changed are replaced by the new ones, the
# player's changes are kept; --reset brings a shipped file back.
new="$work/newdata"
cp -r "$data" "$new"
printf 'New help\r\n' >"$new/how.hlp"
printf 'New profile\r\n' >"$new/default.ai"
printf 'A new scenario\r\n' >"$new/extra.scn"
up="$work/upgraded"
play "$root/bin/vardan-play" --dry-run "$up" >/dev/null
[ -f "$up/shipped.sha256" ] || fail "no manifest of the shipped files"
(cd "$up" && sha256sum --quiet -c shipped.sha256) || fail "the manifest does not match the copied files"
printf 'my profile\r\n' >"$up/default.ai"
play "$root/bin/vardan-play" --dry-run --data "$new" "$up" >/dev/null
cmp -s "$new/how.hlp" "$up/how.hlp" || fail "an unchanged shipped file was not upgraded"
[ "$(cat "$up/default.ai")" = $'my profile\r' ] || fail "an edited shipped file was replaced at the upgrade"
cmp -s "$new/extra.scn" "$up/extra.scn" || fail "a newly shipped file was not copied"
# Still the player's after another start.
play "$root/bin/vardan-play" --dry-run --data "$new" "$up" >/dev/null
[ "$(cat "$up/default.ai")" = $'my profile\r' ] || fail "an edited file was replaced at the next start"
out=$(play "$root/bin/vardan-play" --data "$new" --reset default.ai --folder "$up")
cmp -s "$new/default.ai" "$up/default.ai" || fail "--reset did not bring the shipped file back: $out"
printf 'New help again\r\n' >"$new/how.hlp"
play "$root/bin/vardan-play" --dry-run --data "$new" "$up" >/dev/null
cmp -s "$new/how.hlp" "$up/how.hlp" || fail "a file brought back is not upgraded later"
if play "$root/bin/vardan-play" --data "$new" --reset ../etc/passwd --folder "$up" 2>/dev/null; then
  fail "--reset took a path"
fi
[ -z "$(ls -A "$up" | grep '^\.')" ] || fail "temporary files were left in the game folder"
# Names taken as they are written: no splitting, no pattern, none empty; only
# shipped files. Nothing is reset when one of them is not.
printf 'mine again\r\n' >"$up/default.ai"
for name in '*' 'default.ai how.hlp' '' 'default.a?' 'x
default.ai'; do
  if out=$(cd "$up" && play "$root/bin/vardan-play" --data "$new" --reset "$name" --folder "$up" 2>&1); then
    fail "--reset '$name' was taken: $out"
  fi
  case "$out" in *"'$name'"*) ;; *) fail "--reset '$name' said: $out" ;; esac
done
[ "$(cat "$up/default.ai")" = $'mine again\r' ] || fail "a refused --reset changed a file"
touch "$up/a b"
play "$root/bin/vardan-play" --data "$new" --reset "a b" --folder "$up" 2>/dev/null && fail "--reset 'a b' was taken"
[ -e "$up/a b" ] || fail "--reset 'a b' touched a file of that name"
rm -f "$up/a b"
# Links planted where a careless launcher would put its temporaries are
# never written through: the file outside the folder keeps its bytes.
printf 'outside\n' >"$work/outside"
for name in .default.ai.vardan-play.1 .shipped.sha256.vardan-play.1; do ln -s "$work/outside" "$up/$name"; done
for pid in $(seq 2 400); do ln -sf "$work/outside" "$up/.how.hlp.vardan-play.$pid" 2>/dev/null; done
play "$root/bin/vardan-play" --data "$new" --reset default.ai how.hlp --folder "$up" >/dev/null
[ "$(cat "$work/outside")" = outside ] || fail "the launcher wrote through a planted link"
cmp -s "$new/default.ai" "$up/default.ai" || fail "--reset with links planted did not reset"
find "$up" -maxdepth 1 -name '.*.vardan-play.*' -delete
[ -z "$(ls -A "$up" | grep '^\.')" ] || fail "temporary files were left in the game folder: $(ls -A "$up")"
[ "$(stat -c %a "$up/default.ai")" = "$(printf '%o' $(( 0666 & ~0$(umask) )))" ] \
  || fail "a file put in place has mode $(stat -c %a "$up/default.ai")"
# Something not a file where the list of shipped files goes: said, kept as it was.
mv "$up/shipped.sha256" "$work/manifest"
mkdir "$up/shipped.sha256"
if out=$(play "$root/bin/vardan-play" --dry-run --data "$new" "$up" 2>&1); then fail "a folder at shipped.sha256 was taken"; fi
case "$out" in *"shipped.sha256 is not a file"*) ;; *) fail "a folder at shipped.sha256: $out" ;; esac
[ -z "$(ls -A "$up/shipped.sha256")" ] || fail "the list was written into the folder at its name"
rmdir "$up/shipped.sha256"
mv "$work/manifest" "$up/shipped.sha256"

# Command line: version, help, a bad option.
[ "$("$root/bin/vardan-play" --version)" = "vardan-play (Vardanex) $(cat "$build/version.txt")" ] \
  || fail "vardan-play --version: $("$root/bin/vardan-play" --version)"
"$root/bin/vardan-play" --help | grep -q -- '--reset FILE' || fail "vardan-play --help"
"$root/bin/vardan-play" --help | grep -q 'run.sh' && fail "vardan-play --help speaks to developers"
set +e
"$root/bin/vardan-play" --bogus 2>"$work/err"; rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "Try 'vardan-play --help'" "$work/err" || fail "vardan-play --bogus: status $rc"
more=()
[ "$sdl" = ON ] && more=(vardan-plasma vardan-fluxe vardan-demo vardan-zumfa)
for p in vardan-check vardan-replay "${more[@]}"; do
  [ "$("$root/bin/$p" --version)" = "$p (Vardanex) $(cat "$build/version.txt")" ] || fail "$p --version"
done

echo "install and launcher: good"

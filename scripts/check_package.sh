#!/usr/bin/env bash
# Builds the Debian package and checks it as a player would get it: lintian
# finds no errors, and unpacked into a scratch folder its vardan answers and
# its vardan-replay plays a game from the title to a save with its own data.
#
#   scripts/check_package.sh [BUILD_DIR]     (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
      -DVARDAN_TESTS=OFF -DVARDAN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/vardanex_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/vardanex_*.deb)
echo "package: $deb"

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "FAIL: lintian found errors" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"
version=$(cat "$build/version.txt")
[ "$("$root/games/vardan" --version)" = "vardan (Vardanex) $version" ] || { echo "FAIL: vardan --version" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || { echo "FAIL: no SDL2 in the dependencies" >&2; exit 1; }
mkdir "$work/game"
cp "$root/share/vardan/"* "$work/game/"
printf '\\s\nt\n\\r\n0\ng\n' >"$work/keys.txt"
(cd "$work/game" && "$root/games/vardan-replay" --clock 3600 "$work/keys.txt" >/dev/null) \
  || { echo "FAIL: the packaged vardan-replay did not play" >&2; exit 1; }
[ -f "$work/game/save1.scn" ] || { echo "FAIL: the packaged game did not save" >&2; exit 1; }
# The first game: its scenario and the easy opponent's profile are shipped and play.
printf '\\s\nt\ntype first.scn\n\\r\n0\nE\nrepeat 60 \\s\ng\n' >"$work/first.txt"
(cd "$work/game" && "$root/games/vardan-replay" --clock 3600 "$work/first.txt" >/dev/null) \
  || { echo "FAIL: the packaged first game did not play" >&2; exit 1; }
[ -f "$work/game/save2.scn" ] || { echo "FAIL: the packaged first game did not save" >&2; exit 1; }
appstreamcli validate --no-net "$root/share/metainfo/"*.metainfo.xml >/dev/null \
  || { echo "FAIL: the AppStream metainfo does not validate" >&2; exit 1; }
echo "package: good"

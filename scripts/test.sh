#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: once in a Release build, then
# again with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

# The browser build and its tests in Chromium against this vardan-replay:
# wherever the web toolchain is installed, and as root (CI), which installs it
# (scripts/setup.sh --web).
if [ "$(id -u)" -eq 0 ] || { command -v emcc && command -v chromium && command -v node; } >/dev/null 2>&1; then
  scripts/web.sh --no-serve
  tests/web/waits.sh build/web/site
  node tests/web/run.mjs --site build/web/site --replay build/release/apps/vardan-replay
  node tests/web/net.mjs --vardan build/release/apps/vardan --replay build/release/apps/vardan-replay --site build/web/site
else
  echo "test.sh: no web toolchain (scripts/setup.sh --web): the browser tests are skipped"
fi

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDAN_SANITIZE=ON -DVARDAN_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

# The Debian package, built and checked as a player gets it.
scripts/check_package.sh build/package

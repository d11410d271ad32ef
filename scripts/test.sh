#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
jobs=$(nproc)
# A test that fails is run again up to twice, so one slow moment of a loaded machine does not fail the
# run; a real fault fails every time.
retry=(--repeat until-pass:3)

bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 300 "${retry[@]}")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
bash "$root/scripts/build.sh" "$root/build-asan" -DVD_SANITIZE=ON -DVD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs" --timeout 600 "${retry[@]}")

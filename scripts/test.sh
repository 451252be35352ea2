#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh             the ordinary build, in build/
#   scripts/test.sh --sanitize  the same tests with AddressSanitizer and
#                               UndefinedBehaviorSanitizer, in build-sanitize/
# Compiler warnings are errors in both.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DTITLELIST_SANITIZE=ON -DTITLELIST_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi

scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DTITLELIST_WERROR=ON "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

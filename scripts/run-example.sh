#!/usr/bin/env bash
# Builds titlelist (preset release, in build/release/) and starts it in
# examples/, on the example data set. Press Enter to print: the list goes
# into examples/LPT1.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target titlelist
cd examples
exec ../build/release/app/titlelist

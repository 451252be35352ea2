#!/usr/bin/env bash
# Builds titlelist and starts it in examples/, on the example data set.
# Press Enter to print: the list goes into examples/LPT1.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target titlelist
cd examples
exec ../build/app/titlelist

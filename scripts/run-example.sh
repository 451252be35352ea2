#!/usr/bin/env bash
# Builds titlelist and zkt (preset release: build/release/app/titlelist and
# build/release/zkt/zkt) and starts titlelist in examples/, on the example
# data set. Press Enter to print: the list goes into examples/LPT1.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --run
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target titlelist zkt
cd examples
exec ../build/release/app/titlelist

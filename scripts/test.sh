#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh             the development build (preset dev, in build/dev/)
#   scripts/test.sh --sanitize  the same tests built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer (preset sanitize,
#                               in build/sanitize/)
# Compiler warnings are errors in both. Each build has a folder of its own,
# so no build disturbs another. Part of the tests, once built:
#   ctest --preset dev -L unit      (or -L pty, -L spooler)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
}

preset=dev
if [ $# -gt 1 ]; then
  usage >&2
  exit 2
fi
case ${1:-} in
  '') ;;
  --sanitize) preset=sanitize ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    echo "test.sh: unknown argument: $1" >&2
    usage >&2
    exit 2
    ;;
esac

scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"

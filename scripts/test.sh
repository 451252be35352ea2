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

# The whole output of the tests goes into a log; the terminal gets a line of
# progress now and then, every failure with its output, and the summary.
log=build/$preset/ctest.log
echo "test.sh: running the tests; their whole output is in $log"
set +e
ctest --preset "$preset" -j "$(nproc)" 2>&1 | tee "$log" | awk '
  /^ *[0-9]+\/[0-9]+ Test +#/ {
    done++
    failing = $0 ~ /\*\*\*(Failed|Exception|Timeout|Not Run)/
    if (failing) { sub(/  # GetParam\(\) = [^.]*/, ""); print; next }
    if (done % 50 == 0) printf "  %d tests done\n", done
    next
  }
  /^ *Start +[0-9]+:/ { failing = 0; next }
  /^[0-9]+% tests passed/ { summary = 1 }
  failing || summary { print }
'
status=${PIPESTATUS[0]}
set -e
exit "$status"

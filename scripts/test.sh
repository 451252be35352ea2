#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh             the Windows build (preset windows, in
#                               build/windows/) and the development build
#                               (preset dev, in build/dev/), and all their
#                               tests: the Windows unit tests under wine, then
#                               every test of the development build, among
#                               them those that drive titlelist.exe and
#                               zkt.exe under wine
#   scripts/test.sh --sanitize  the development build's tests built with
#                               AddressSanitizer and UndefinedBehaviorSanitizer
#                               (preset sanitize, in build/sanitize/), but
#                               those under wine, which check the Windows build
#   scripts/test.sh --windows   the Windows build with its unit tests, and the
#                               development build's tests under wine alone
# Compiler warnings are errors in all. Each build has a folder of its own,
# so no build disturbs another. Part of the tests, once built:
#   ctest --preset dev -L unit      (or -L pty, -L spooler, -L wine)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
}

preset=dev
if [ $# -gt 1 ]; then
  usage >&2
  exit 2
fi
case ${1:-} in
  '') ;;
  --sanitize) preset=sanitize ;;
  --windows) preset=windows ;;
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

# Runs ctest with the preset $1 and the further arguments. The whole output
# goes into the log $2; the terminal gets a line of progress now and then,
# every failure with its output, and the summary.
run_tests() {
  local test_preset=$1 log=$2
  shift 2
  echo "test.sh: running the tests; their whole output is in $log"
  set +e
  ctest --preset "$test_preset" -j "$(nproc)" "$@" 2>&1 | tee "$log" | awk '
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
  local status=${PIPESTATUS[0]}
  set -e
  report_skipped "build/$test_preset/Testing/Temporary/LastTest.log"
  return "$status"
}

# Names each test that was skipped, with the reason it gave, from the whole
# output of the last run: a summary of "100% passed" alone would hide them.
report_skipped() {
  [ -f "$1" ] || return 0
  awk '
    /: Skipped$/ { want_reason = 1; reason = ""; next }
    want_reason && /^\[  SKIPPED \] / {
      name = $0
      sub(/^\[  SKIPPED \] /, "", name)
      sub(/ \([0-9]+ ms\)$/, "", name)
      printf "test.sh: skipped %s: %s\n", name, (reason == "" ? "no reason given" : reason)
      want_reason = 0
      next
    }
    want_reason { reason = (reason == "" ? $0 : reason " " $0) }
  ' "$1"
}

scripts/deps.sh

if [ "$preset" = sanitize ]; then
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j "$(nproc)"
  # The tests under wine check the Windows build, which no sanitizer
  # builds; they ran with the development build.
  run_tests sanitize build/sanitize/ctest.log -LE wine
  exit
fi

# The Windows build's unit tests run under wine as .exe files; then the
# development build's tests, among them those that drive titlelist.exe on
# the terminal harness under wine. Both make a wine prefix of their own for
# the run. Skipping the wine tests for want of the Windows build or of wine
# would hide what they are for, so here they must run.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
cmake --preset dev >/dev/null
if [ "$preset" = windows ]; then
  cmake --build --preset dev -j "$(nproc)" --target wine_console_test zkt_wine_test
else
  cmake --build --preset dev -j "$(nproc)"
fi
status=0
run_tests windows build/windows/ctest.log || status=$?
if [ "$preset" = windows ]; then
  TITLELIST_WINDOWS_REQUIRED=1 run_tests dev build/dev/ctest-wine.log -L wine || status=$?
else
  TITLELIST_WINDOWS_REQUIRED=1 run_tests dev build/dev/ctest.log || status=$?
fi
exit "$status"

#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; preset fuzz, in build/fuzz/) and runs each for
# a bounded time, starting from a fresh copy of its seed corpus in
# fuzz/corpus/<target>/. A crash, a sanitizer report, a failed check, an
# input that runs longer than 10 s or too much memory is a finding: the input
# is kept in build/fuzz/findings/ and the script fails.
#   fuzz/run.sh [total seconds]      default 60, shared among the targets
#                                    (one second each at least)
# Reproduce a finding: build/fuzz/fuzz/<target> build/fuzz/findings/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-60}
# libFuzzer reads a time of 0 as "no limit".
if ! [[ $total =~ ^[1-9][0-9]*$ ]] || [ $# -gt 1 ]; then
  echo "usage: fuzz/run.sh [total seconds, 1 or more]" >&2
  exit 2
fi
build=build/fuzz
# target, its share of the time in parts, extra libFuzzer options
targets=(
  "key_decoder_fuzz 1"
  "tables_join_fuzz 2 -max_len=1400 -len_control=0"  # all 1400 bytes from the start
  "csv_fuzz 1"
)

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
names=()
parts=0
for entry in "${targets[@]}"; do
  read -r name share _ <<<"$entry"
  names+=("$name")
  parts=$((parts + share))
done
cmake --build --preset fuzz -j "$(nproc)" --target "${names[@]}"

mkdir -p "$build/findings"
failed=()
for entry in "${targets[@]}"; do
  read -r name share options <<<"$entry"
  seconds=$((total * share / parts))
  if [ "$seconds" -lt 1 ]; then seconds=1; fi
  corpus="$build/corpus/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$name"/* "$corpus"/
  echo "== $name: ${seconds}s"
  # shellcheck disable=SC2086  # the options are words
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name-" $options "$corpus" \
    >"$build/$name.log" 2>&1; then
    failed+=("$name")
    grep -E '^FINDING|ERROR: |^SUMMARY|Test unit written|^Base64' "$build/$name.log" >&2 || tail -n 40 "$build/$name.log" >&2
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$build/$name.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz/run.sh: findings in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi

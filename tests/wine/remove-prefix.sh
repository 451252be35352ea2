#!/usr/bin/env bash
# Ends the wineserver of a prefix made by make-prefix.sh, with every program
# still running in it, and removes the prefix:
#   remove-prefix.sh PREFIX
# (make-prefix.sh, which holds the lock file beside the prefix, says
# --keep-lock.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/wine/wine-env.sh
. "$here/wine-env.sh"

keep_lock=false
if [ "${1:-}" = --keep-lock ]; then
  keep_lock=true
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: remove-prefix.sh PREFIX" >&2
  exit 2
fi
prefix=$1
$keep_lock || rm -f "$prefix.lock"
[ -e "$prefix" ] || exit 0
# Only what make-prefix.sh made, never a folder that merely has the name.
if [ ! -e "$prefix/.titlelist-prefix" ]; then
  echo "remove-prefix.sh: $prefix is not a prefix made by make-prefix.sh; not removed" >&2
  exit 1
fi
if command -v wineserver >/dev/null; then
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  # -k sends the signal; -w returns once that wineserver has gone.
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
fi
rm -rf "$prefix"

#!/usr/bin/env bash
# Makes a fresh wine prefix for one test run, or for the programs of the
# build (--if-missing), and leaves its wineserver running:
#   make-prefix.sh [--if-missing] PREFIX [PROGRAM]
# With PROGRAM (the program under test), nothing is made when that program
# has not been built; nor when wine is missing. The tests say what is
# missing, and skip or fail.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/wine/wine-env.sh
. "$here/wine-env.sh"

if_missing=false
if [ "${1:-}" = --if-missing ]; then
  if_missing=true
  shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: make-prefix.sh [--if-missing] PREFIX [PROGRAM]" >&2
  exit 2
fi
prefix=$1
program=${2:-}

if [ -n "$program" ] && [ ! -e "$program" ]; then
  echo "make-prefix.sh: $program has not been built; no wine prefix made"
  exit 0
fi
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "make-prefix.sh: wine is not installed; no wine prefix made"
  exit 0
fi
export WINEPREFIX=$prefix

# One maker at a time: programs of the build may ask for the user's prefix
# at the same moment. The lock's descriptor is closed for every program
# started below: the wineserver and the services outlive this script and
# would hold the lock for as long.
exec 8>"$prefix.lock"
flock 8
if $if_missing && [ -e "$prefix/.titlelist-ready" ]; then
  exit 0
fi

# Whatever an earlier run left behind, its wineserver first.
if [ -e "$prefix/.titlelist-prefix" ]; then
  "$here/remove-prefix.sh" --keep-lock "$prefix" 8>&-
elif [ -e "$prefix" ]; then
  echo "make-prefix.sh: $prefix is there and not a prefix of ours; not touched" >&2
  exit 1
fi
mkdir -p "$prefix"
touch "$prefix/.titlelist-prefix"

# wineboot writes only its progress and that 32-bit wine is missing, which
# the tests never need; a failure shows in its status and the log. The
# services it starts keep its standard output and error, so they go to
# /dev/null and the log, never to the caller.
started=$(date +%s%N)
wineserver "-p$TITLELIST_WINE_PERSIST" </dev/null >/dev/null 2>&1 8>&- || true
if ! wineboot -i </dev/null >/dev/null 2>"$prefix/.titlelist-wineboot.log" 8>&-; then
  cat "$prefix/.titlelist-wineboot.log" >&2
  echo "make-prefix.sh: wineboot failed in $prefix" >&2
  exit 1
fi
# No display: the desktop gets wine's null graphics driver. Without it the
# desktop fails to start for each new console, and the failed start asks
# for a service that is now and then ten seconds in coming, which holds up
# the console's keys as long.
if ! wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
  </dev/null >/dev/null 2>>"$prefix/.titlelist-wineboot.log" 8>&-; then
  cat "$prefix/.titlelist-wineboot.log" >&2
  echo "make-prefix.sh: the prefix's graphics driver could not be set in $prefix" >&2
  exit 1
fi
# The desktop took its driver when wineboot started it: the wineserver and
# its services start again, and so does the desktop, the next time with the
# null driver.
wineserver -k 8>&- 2>/dev/null || true
wineserver -w 8>&- 2>/dev/null || true
# LPT1 is a device, as a printer port is, whenever no test maps it elsewhere
# (and a test that does gives it back).
ln -sfn /dev/null "$prefix/dosdevices/lpt1"
titlelist_start_wineserver "$prefix" 8>&-
touch "$prefix/.titlelist-ready"
echo "make-prefix.sh: wine prefix $prefix made in $((($(date +%s%N) - started) / 1000000)) ms"

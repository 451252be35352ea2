# shellcheck shell=bash
# Sourced by the scripts of this folder: wine quiet and without windows, and
# the prefix's wineserver started so that nothing it leaves running holds the
# caller's output open.

# No debug channels, no offer to install Mono or Gecko, no window: without a
# display wine's programs run on the console alone and no dialog can wait
# for a click.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The prefix of a run that names none: one per user, for the programs the
# build itself starts and for trying things by hand.
titlelist_default_prefix() {
  echo "${TMPDIR:-/tmp}/titlelist-wine-$(id -u)"
}

# How long the wineserver waits for the next program before it ends, with
# its services. Long enough for the gaps between the tests of one run, and
# short enough that a run that was killed leaves nothing for long.
TITLELIST_WINE_PERSIST=60

# Starts the prefix's wineserver and its services unless they are running.
# The services (services.exe, winedevice.exe, explorer.exe, ...) are started
# by the first program of a fresh wineserver and inherit its standard output
# and error; were that the program of a test, ctest (or ninja) would wait for
# those pipes until the wineserver ends. So a program of our own starts them,
# on /dev/null. The lock keeps a second caller from starting its program
# before they run; what outlives the lock must not have its descriptor.
titlelist_start_wineserver() {
  local prefix=$1
  (
    flock 9
    if wineserver "-p$TITLELIST_WINE_PERSIST" </dev/null >/dev/null 2>&1 9>&-; then
      wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-
    fi
  ) 9>"$prefix/.titlelist-lock"
}

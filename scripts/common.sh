# shellcheck shell=bash disable=SC2034  # (root and jobs are for the scripts that source this)
# Sourced by every script in scripts/ (never run): the shared prologue, the
# messages and the Wine environment, defined once.
#   root    the repository (the scripts do not change folder by sourcing this)
#   jobs    build and test parallelism: $JOBS, else the number of CPUs
#   say / fail    a message on stderr naming the script; fail exits 1
#   timed NAME COMMAND...   a step: "-- NAME" before it starts, "-- NAME
#           done in N s" or "-- NAME FAILED after N s" when it ends
#   wine_environment / wine_prefix_ready    Wine for the Windows leg
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}

say() { echo "scripts/$(basename "$0"): $*" >&2; }
fail() {
  say "$*"
  exit 1
}

# A step's lines go where APPDETAIL_STEP_FD (a file descriptor number) points
# when a caller set it: scripts/test sends every step's output to a log and
# shows the steps of the scripts it runs, nested ones included, on the
# terminal as they happen. Otherwise to stderr, so that a script's standard
# output stays its own (scripts/run: the program's).
announce() {
  if [ -n "${APPDETAIL_STEP_FD:-}" ]; then echo "$*" >&"$APPDETAIL_STEP_FD"; else echo "$*" >&2; fi
}
timed() {
  local name=$1 started=$SECONDS status=0
  shift
  announce "-- $name"
  "$@" || status=$?
  if [ $status -eq 0 ]; then
    announce "-- $name done in $((SECONDS - started)) s"
  else
    announce "-- $name FAILED after $((SECONDS - started)) s"
  fi
  return $status
}

# Wine for the 32-bit Windows leg: quiet, without the .NET and HTML engines
# (which would ask to be downloaded), in the repository's own prefix unless
# the caller chose one.
wine_environment() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix}
}
# The prefix made (or updated to the installed Wine) and settled before any
# program runs in it: wineboot creates it; it returns before its server has
# written the registry, which wineserver -w waits for (the server ends once
# Wine's own services have). Returns 1 (never exits) when that fails.
wine_prefix_ready() {
  wine_environment
  mkdir -p "$WINEPREFIX"
  if ! wineboot -i; then
    say "wineboot could not prepare the Wine prefix $WINEPREFIX"
    return 1
  fi
  wineserver -w
  if [ ! -s "$WINEPREFIX/system.reg" ]; then
    say "the Wine prefix $WINEPREFIX has no registry after wineboot"
    return 1
  fi
}
# For many programs started at once (ctest -j): the prefix ready, and a
# server with Wine's own services (services.exe, explorer.exe, ...) running
# before the first of them, kept until wine_session_end. Otherwise the first
# test program to start starts them as its children: they hold its output
# pipes, so that ctest waits for that test until the server ends after the
# last one (the first test "ran" as long as the whole suite), and its end
# depends on the server's own shutdown. Started here, they hold /dev/null.
wine_session_start() {
  wine_prefix_ready || return 1
  wineserver -p || { say "could not start a wineserver for $WINEPREFIX"; return 1; }
  wine_session=1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || { say "Wine could not start a program in $WINEPREFIX"; return 1; }
}
wine_session_end() {
  [ -n "${wine_session:-}" ] || return 0
  wineserver -k || true
  wineserver -w || true
  wine_session=
}

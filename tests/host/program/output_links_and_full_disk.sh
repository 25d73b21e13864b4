#!/usr/bin/env bash
# Output names as a Unix shell leaves them, on both legs: a symbolic link to
# nothing and a loop are refused before the run (exit 2; under Wine, which
# neither opens nor lists such a link, the program once said "appeared
# during the run", exit 1), and a file that cannot grow (a file size limit
# with its signal ignored, as a full disk) fails with the system's reason
# (under Wine once "Invalid argument") and leaves no temporary file.
# Usage: output_links_and_full_disk.sh PROGRAM [WINE]
set -euo pipefail
program=$1 wine=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { ${wine:+"$wine"} "$program" "$@"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
ln -s absent.bin dangling.bin
ln -s loop.bin loop.bin
for name in dangling.bin loop.bin; do
  for force in "" --force; do
    status=0
    err=$(run query --save-report "$name" $force 9999 2>&1 >/dev/null) || status=$?
    [ "$status" = 2 ] || fail "$name $force: exit code $status, not 2: $err"
    [[ $err == "appdetail-host: the report file '$name' is a "*"; it is never replaced" ]] ||
      fail "$name $force: $err"
    [ -L "$name" ] || fail "$name is no longer a link"
  done
done

run catalogue create c.db >/dev/null
status=0
err=$( (trap '' XFSZ && ulimit -f 8 && run catalogue export c.db --to e.json) 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "export into a file that cannot grow: exit code $status, not 1: $err"
case $err in
  "appdetail-host: cannot write the document 'e.json': No space left on device" | \
  "appdetail-host: cannot write the document 'e.json': File too large") ;;
  *) fail "export into a file that cannot grow: $err" ;;
esac
left=$(ls -A | grep -v -x -e c.db -e dangling.bin -e loop.bin || true)
[ -z "$left" ] || fail "files left: $left"
echo "refused the links and named the full file: $err"

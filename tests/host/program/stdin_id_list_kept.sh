#!/usr/bin/env bash
# `--ids - --save-report FILE --force < FILE` must never overwrite the ID
# list it reads, however standard input reaches the program: here a Unix
# shell redirects it from the file (under Wine, a handle that tells nothing
# about its file; the program once replaced the list with the report).
# Usage: stdin_id_list_kept.sh PROGRAM [WINE]
set -euo pipefail
program=$1 wine=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '9999\n3001\n' >ids.txt
cp ids.txt expected.txt
status=0
err=$(${wine:+"$wine"} "$program" query --ids - --save-report ids.txt --force <ids.txt 2>&1 >/dev/null) || status=$?
cmp -s ids.txt expected.txt || fail "the ID list was overwritten (exit $status): $err"
[ "$status" = 2 ] || fail "exit code $status, not 2 (a refused output file): $err"
grep -q "ids.txt" <<<"$err" || fail "the message does not name the file: $err"
echo "kept the ID list: $err"

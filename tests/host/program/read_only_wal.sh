#!/usr/bin/env bash
# A WAL catalogue on a read-only medium cannot be read (SQLite must make its
# -shm file beside it): the message says so and what to do, not only
# "unable to open database file". The medium is a read-only bind mount in a
# private mount namespace; where the system allows none, the test is skipped.
# Usage: read_only_wal.sh PROGRAM PYTHON
set -euo pipefail
program=$1 python=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/medium"
"$program" catalogue create "$scratch/medium/wal.db" >/dev/null
"$python" -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("PRAGMA journal_mode=WAL").fetchall()' \
  "$scratch/medium/wal.db"
unshare -rm true 2>/dev/null || { echo "no private mount namespace here: skipped"; exit 77; }
status=0
err=$(unshare -rm sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh \
  "$scratch/medium" "$program" query --db "$scratch/medium/wal.db" 3001 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "exit code $status, not 1: $err"
grep -q "WAL mode" <<<"$err" || fail "the message does not say what is wrong: $err"
grep -q "journal_mode=DELETE" <<<"$err" || fail "the message does not say what to do: $err"
echo "$err"

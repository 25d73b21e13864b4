#!/usr/bin/env bash
# A copy of the program in a folder whose path is past Windows' MAX_PATH
# (260) still finds the module beside it: a marker module there and another
# in the current folder say which one loaded. (A name cut short at MAX_PATH
# once made the program load the module from the current folder.)
# Usage: long_program_path.sh PROGRAM MARKER MODULE_NAME [WINE]
set -euo pipefail
program=$1 marker=$2 module=$3 wine=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder=$scratch/$(printf 'p%.0s' {1..120})/$(printf 'q%.0s' {1..120})/program
mkdir -p "$folder" "$scratch/current"
cp "$program" "$folder/"
cp "$marker" "$folder/$module"
cp "$marker" "$scratch/current/$module"
copy=$folder/$(basename "$program")
[ ${#copy} -gt 260 ] || fail "the path is only ${#copy} characters long"

cd "$scratch/current"
status=0
err=$(${wine:+"$wine"} "$copy" query 3001 2>&1 >/dev/null) || status=$?
line=$(grep -m1 '^marker module: ' <<<"$err" || true)
[ -n "$line" ] || fail "no module said where it was loaded from: $err"
# The marker names its file as the system does: a Windows path under Wine.
loaded=$(tr '\\' / <<<"${line#marker module: }")
case "$loaded" in
  */qqqqqqqqqq*/program/"$module") ;;
  *) fail "loaded $loaded, not the module beside the program" ;;
esac
[ "$status" = 1 ] || fail "exit code $status, not 1 (the marker makes no service)"
echo "loaded the module beside the program (${#copy} characters): ${#loaded} characters"

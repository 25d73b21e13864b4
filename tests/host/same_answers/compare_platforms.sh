#!/usr/bin/env bash
# The same answers on both platforms: runs the native appdetail-host and
# appdetail-host.exe under Wine on one catalogue file with the same ID lists
# and requires byte-identical output (the request GUID masked) and
# byte-identical saved reports (each message's 16 GUID bytes masked). The
# catalogue, the ID list and the report have names outside ASCII, which the
# Windows program must pass to the system whole. The output-file rules that
# both legs can see the same way (existing, read or read-only files, a long
# name) give the same refusals.
#   compare_platforms.sh NATIVE_HOST WINDOWS_HOST WINE SQLITE3 ROWS_SQL WORK_DIR
set -euo pipefail
native=$1 windows=$2 wine=$3 sqlite=$4 rows=$5 work=$6

fail() { echo "compare_platforms: $*" >&2; exit 1; }
[ -x "$native" ] || fail "no native program at $native: build the native leg first (build/native), or set APPDETAIL_NATIVE_HOST"
[ -f "$windows" ] || fail "no Windows program at $windows"

rm -rf "$work"
mkdir -p "$work"
cd "$work"
catalogue='Käse-日本.db'
ids='IDs-äöü-日本.txt'
"$native" catalogue create "$catalogue" >/dev/null
"$sqlite" "$catalogue" <"$rows"

# Found and missing IDs, one asked twice, a line with a Windows line end,
# and 20000 missing IDs: a report too large for one message.
{ printf '%s\n' 4001 4002 4003 4004 4005 4006 4007 3001 3004 3012 4001 9999 -1 0; printf '3003\r\n'
  seq 5000000 5019999; } >"$ids"

# GUIDs as the programs print them, in text and JSON.
mask_guids() { sed -E 's/\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}/{GUID}/g' "$1"; }

# The report file's bytes, one decimal value a line, with bytes 0-15 of each
# message (its request GUID) set to 0. A message is a 24-byte header, whose
# last four bytes give the length of what follows, little-endian.
mask_report() {
  od -An -v -tu1 "$1" | tr -s ' ' '\n' | sed '/^$/d' | awk '
    { b[n++] = $1 }
    END {
      for (at = 0; at + 24 <= n; at += 24 + size) {
        size = b[at + 20] + 256 * (b[at + 21] + 256 * (b[at + 22] + 256 * b[at + 23]))
        for (i = 0; i < 16; i++) b[at + i] = 0
        messages++
      }
      if (at != n) { print "the report ends inside a message" > "/dev/stderr"; exit 1 }
      for (i = 0; i < n; i++) print b[i]
      print messages " messages" > "/dev/stderr"
    }'
}

run() {  # run LEG NAME ARGS...: LEG's program with ARGS; output in NAME.LEG.{out,err,code}
  local leg=$1 name=$2; shift 2
  local code=0
  if [ "$leg" = native ]; then
    "$native" "$@" >"$name.$leg.out" 2>"$name.$leg.err" || code=$?
  else
    "$wine" "$windows" "$@" >"$name.$leg.out" 2>"$name.$leg.err" || code=$?
  fi
  echo "$code" >"$name.$leg.code"
}

compare() {  # compare NAME: both legs' exit codes, stdout and stderr, GUIDs masked
  local name=$1 part
  for part in code out err; do
    if ! cmp -s <(mask_guids "$name.native.$part") <(mask_guids "$name.windows.$part"); then
      echo "compare_platforms: '$name' differs in its $part (native, then Windows):" >&2
      diff <(mask_guids "$name.native.$part") <(mask_guids "$name.windows.$part") | head -n 20 >&2
      return 1
    fi
  done
  echo "same: $name ($(wc -c <"$name.native.out") bytes of output, exit code $(cat "$name.native.code"))"
}

# A read-only file (by its mode natively, its attribute on Windows) that
# --force does not replace.
read_only='nur-lesen.bin'
echo kept >"$read_only"
chmod 0444 "$read_only"

status=0
for leg in native windows; do
  report="Bericht-ß-$leg.bin"
  run "$leg" json-en query --db "$catalogue" --ids "$ids" --packages --json --save-report "$report"
  run "$leg" json-de query --db "$catalogue" --ids "$ids" --packages --json --lang de-DE --client-tag 4294967295
  run "$leg" text-de query --db "$catalogue" --packages --lang de-DE 4001 4002 4003 4004 4005 4006 4007 3003 3004 9999
  # A list of languages: texts from later ones, each later query's report apart.
  run "$leg" json-fallback query --db "$catalogue" --ids "$ids" --json --lang de-AT,de-DE,fr-FR,en-US
  run "$leg" text-fallback query --db "$catalogue" --lang xx,de-DE,en-US 4001 4002 4003 3003 3004 9999
  run "$leg" check catalogue check "$catalogue"
  run "$leg" decode report decode --json "$report"
  # Refusals that hang on the file's identity and existence, not its name.
  run "$leg" keep-catalogue query --db "$catalogue" --save-report "./$catalogue" --force 3001
  run "$leg" keep-existing catalogue create "$catalogue"
  run "$leg" keep-read-only query --save-report "$read_only" --force 9999
  run "$leg" long-name query --save-report "$(printf 'r%.0s' {1..240})-$leg" 9999
done
# The lines that say which file was written name it, with the leg's name.
sed -i 's/-windows\(\.bin\)\? (/-native\1 (/' json-en.windows.err long-name.windows.err
for name in json-en json-de text-de json-fallback text-fallback check keep-catalogue keep-existing keep-read-only long-name; do
  compare "$name" || status=1
done
# The decoded reports name their files, which differ by the leg's name.
sed -i 's/Bericht-ß-windows/Bericht-ß-native/' decode.windows.out
compare decode || status=1

native_report=$(mask_report 'Bericht-ß-native.bin' 2>native-messages) || status=1
windows_report=$(mask_report 'Bericht-ß-windows.bin' 2>windows-messages) || status=1
if [ "$native_report" != "$windows_report" ]; then
  echo "compare_platforms: the saved reports differ beyond their request GUIDs" >&2
  status=1
elif ! grep -qv '^1 messages$' native-messages; then
  echo "compare_platforms: the report fits one message; it must be split to show the split is the same" >&2
  status=1
else
  echo "same: the saved reports ($(wc -c <'Bericht-ß-native.bin') bytes, $(cat native-messages)), GUIDs aside"
fi
exit $status

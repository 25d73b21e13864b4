#!/usr/bin/env bash
# Checks the built module's binary surface:
#   Windows: the export table holds exactly CreateServiceObject, the DLL imports
#   exactly the system DLLs the README lists (KERNEL32, USER32, ole32, msvcrt,
#   and in a hardened build ADVAPI32, whose CryptGenRandom the stack
#   protector's runtime seeds its canary with), and the export returns with
#   `ret $0x8` (__stdcall, two 4-byte arguments popped by the callee).
#   Linux: CreateServiceObject is the only symbol the library defines for others.
# Usage: check_exports.sh MODULE [OBJDUMP [HARDENED]]   (HARDENED: ON or OFF)
set -euo pipefail
module=$1
objdump=${2:-objdump}
hardened=${3:-OFF}
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$module" in
*.dll)
  headers=$("$objdump" -p "$module")
  names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -E '^\s+\[' | awk '{print $NF}')
  [ "$names" = "CreateServiceObject" ] || fail "exports are: ${names:-none}"
  imports=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
  expected="kernel32.dll msvcrt.dll ole32.dll user32.dll "
  [ "$hardened" = ON ] && expected="advapi32.dll $expected"
  [ "$imports" = "$expected" ] || fail "imports ${imports:-nothing}where the README lists $expected"
  base=$(awk '/^ImageBase/ {print $2}' <<<"$headers")
  rva=$(grep -E '\+base\[\s*1\]' <<<"$headers" | awk '{print $(NF-2)}')
  start=$(printf '0x%x' $((0x$base + 0x$rva)))
  stop=$(printf '0x%x' $((0x$base + 0x$rva + 256)))
  ret=$("$objdump" -d --start-address="$start" --stop-address="$stop" "$module" | grep -m1 -E '\sret' || true)
  grep -qE 'ret\s+\$0x8' <<<"$ret" || fail "CreateServiceObject does not end in ret \$0x8: $ret"
  echo "exports: $names; imports: $(echo $imports); return: ret \$0x8"
  ;;
*)
  names=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TDBRVWi]$/ {print $3}' | grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' || true)
  [ "$names" = "CreateServiceObject" ] || fail "defined dynamic symbols are: ${names:-none}"
  echo "exports: $names"
  ;;
esac

#!/usr/bin/env bash
# Checks the built module's binary surface:
#   Windows: the export table holds exactly CreateServiceObject, the DLL imports
#   system DLLs only, and the export returns with `ret $0x8` (__stdcall, two
#   4-byte arguments popped by the callee).
#   Linux: CreateServiceObject is the only symbol the library defines for others.
#   With README, the DLLs its sentence "imports system DLLs only (`A`, `B`)"
#   names are the ones the DLL imports.
# Usage: check_exports.sh MODULE [OBJDUMP [README]]
set -euo pipefail
module=$1
objdump=${2:-objdump}
readme=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$module" in
*.dll)
  headers=$("$objdump" -p "$module")
  names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -E '^\s+\[' | awk '{print $NF}')
  [ "$names" = "CreateServiceObject" ] || fail "exports are: ${names:-none}"
  imports=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u)
  for dll in $imports; do
    case "$dll" in
      kernel32.dll|user32.dll|ole32.dll|advapi32.dll|msvcrt.dll|ntdll.dll) ;;
      *) fail "imports a non-system DLL: $dll" ;;
    esac
  done
  if [ -n "$readme" ]; then
    listed=$(tr '\n' ' ' <"$readme" | grep -o 'imports system DLLs *only ([^)]*)' | grep -o '`[^`]*`' | tr -d '`' |
      awk '{print tolower($0) ".dll"}' | sort -u)
    [ -n "$listed" ] || fail "$readme names no imports (imports system DLLs only (\`...\`))"
    [ "$listed" = "$imports" ] || fail "$readme lists the imports $(echo $listed); the DLL imports $(echo $imports)"
  fi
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

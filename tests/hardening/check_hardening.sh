#!/usr/bin/env bash
# Checks that built files carry the hardening of an optimized build
# (cmake/hardening.cmake), as the files and the build's compile commands show:
#   ELF (Linux): full RELRO (a GNU_RELRO segment and BIND_NOW), a stack that
#   does not execute, a position-independent program, the stack protector
#   in use (__stack_chk_fail imported);
#   PE (Windows): ASLR (DYNAMIC_BASE) and NX (NX_COMPAT), the stack protector
#   linked in (__stack_chk_fail); a program (.exe) large-address aware and
#   keeping DLLs to the system folder (SetDefaultDllDirectories imported);
#   the compile commands: every source under SOURCE_DIR compiled with
#   -fstack-protector-strong, for ELF files also with _FORTIFY_SOURCE=2;
#   with --sqlite (a static SQLite linked into PE files, as the Windows leg
#   links scripts/build-sqlite-win32's): SQLite's functions in each PE file
#   that holds any check the stack canary too (some of them call
#   __stack_chk_fail), and the library's own compile commands show the flag.
# Usage: check_hardening.sh [--objdump OBJDUMP] [--sqlite SQLITE_ROOT] SOURCE_DIR COMPILE_COMMANDS FILE...
set -euo pipefail
usage="usage: check_hardening.sh [--objdump OBJDUMP] [--sqlite SQLITE_ROOT] SOURCE_DIR COMPILE_COMMANDS FILE..."
objdump=objdump
sqlite=
while [ $# -gt 0 ]; do
  case $1 in
  --objdump) objdump=$2; shift 2 ;;
  --sqlite) sqlite=$2; shift 2 ;;
  *) break ;;
  esac
done
[ $# -gt 2 ] || { echo "$usage" >&2; exit 2; }
sources=$1 commands=$2
shift 2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# SQLITE_ROOT's functions in a PE file: "N M", N of its M functions in FILE
# calling __stack_chk_fail (the canary check's failure path).
sqlite_functions=
if [ -n "$sqlite" ]; then
  sqlite_functions=$("${objdump%objdump}nm" "$sqlite/lib/libsqlite3.a" | awk '$2 ~ /^[tT]$/ && $3 !~ /^\./ { print $3 }' | sort -u)
  [ -n "$sqlite_functions" ] || fail "$sqlite/lib/libsqlite3.a: no functions"
  grep -q -- '-fstack-protector-strong' "$sqlite/compile_commands.json" ||
    fail "$sqlite: SQLite not compiled with -fstack-protector-strong"
fi
sqlite_protected() {
  "$objdump" -d --no-show-raw-insn "$1" | awk -v names=<(echo "$sqlite_functions") '
    BEGIN { while ((getline name < names) > 0) sqlite[name] = 1 }
    /^[0-9a-f]+ <.*>:$/ { name = $2; gsub(/^<|>:$/, "", name); current = (name in sqlite) ? name : ""
      if (current != "") seen[current] = 1; next }
    current != "" && /call +[0-9a-f]+ <_*__stack_chk_fail>/ { checked[current] = 1 }
    END { n = 0; m = 0; for (f in seen) { m++; if (f in checked) n++ }; print n, m }'
}

elf_seen=0
for file in "$@"; do
  name=$(basename "$file")
  case "$(head -c 4 "$file" | od -An -c | tr -d ' ')" in
  177ELF)
    elf_seen=1
    segments=$(readelf -lW "$file")
    dynamic=$(readelf -dW "$file")
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$name: no RELRO segment"
    grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$name: no BIND_NOW (partial RELRO only)"
    grep -qE 'GNU_STACK.* RW  ' <<<"$segments" || fail "$name: the stack may execute"
    if grep -q '(SONAME)' <<<"$dynamic"; then :; else
      grep -qE 'Type:\s+DYN' <<<"$(readelf -hW "$file")" || fail "$name: the program is not position-independent"
    fi
    symbols=$(readelf --dyn-syms -W "$file")
    grep -qE ' UND __stack_chk_fail(@|$)' <<<"$symbols" || fail "$name: no stack protector"
    ;;
  MZ*)
    headers=$("$objdump" -p "$file")
    dll=$(awk '/^DllCharacteristics/ {f=1; next} f && /^[^ \t]/ {f=0} f {print}' <<<"$headers")
    grep -q DYNAMIC_BASE <<<"$dll" || fail "$name: no ASLR (DYNAMIC_BASE)"
    grep -q NX_COMPAT <<<"$dll" || fail "$name: no NX (NX_COMPAT)"
    symbols=$("$objdump" -t "$file")
    grep -qE ' _*__stack_chk_fail$' <<<"$symbols" || fail "$name: no stack protector"
    if [[ $file == *.exe ]]; then
      grep -qi 'large address aware' <<<"$headers" || fail "$name: not large-address aware"
      grep -qE '\sSetDefaultDllDirectories$' <<<"$headers" || fail "$name: does not call SetDefaultDllDirectories"
    fi
    if [ -n "$sqlite_functions" ]; then
      read -r checked linked < <(sqlite_protected "$file")
      if [ "$linked" -gt 0 ]; then
        echo "$name: $checked of SQLite's $linked functions check the stack canary"
        [ "$checked" -gt 0 ] || fail "$name: none of SQLite's $linked functions checks the stack canary"
      fi
    fi
    ;;
  *) fail "$name: neither an ELF nor a PE file" ;;
  esac
done

# The last word of each kind on a command line is the one that holds.
/usr/bin/python3 - "$sources" "$commands" "$elf_seen" <<'PYTHON' || failures=$((failures + 1))
import json, os, shlex, sys
sources, commands, fortify = os.path.realpath(sys.argv[1]) + "/", sys.argv[2], sys.argv[3] == "1"
checked, bad = 0, []
for entry in json.load(open(commands)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(sources):
        continue  # another project's sources (GoogleTest), built with its own options
    words = entry.get("arguments") or shlex.split(entry["command"])
    checked += 1
    protector = [w for w in words if w.startswith(("-fstack-protector", "-fno-stack-protector"))]
    if not protector or protector[-1] not in ("-fstack-protector-strong", "-fstack-protector-all"):
        bad.append(f"{path}: no -fstack-protector-strong")
    level = [w for w in words if w.startswith(("-D_FORTIFY_SOURCE", "-U_FORTIFY_SOURCE"))]
    if fortify and (not level or level[-1] not in ("-D_FORTIFY_SOURCE=2", "-D_FORTIFY_SOURCE=3")):
        bad.append(f"{path}: no _FORTIFY_SOURCE=2")
for line in bad[:20]:
    print("FAIL:", line, file=sys.stderr)
if len(bad) > 20:
    print(f"FAIL: ... and {len(bad) - 20} more", file=sys.stderr)
if checked == 0:
    print(f"FAIL: {commands} lists no source under {sources}", file=sys.stderr)
print(f"compile commands: {checked} sources, {len(bad)} without the hardening flags")
sys.exit(1 if bad or checked == 0 else 0)
PYTHON

[ "$failures" = 0 ] || exit 1
echo "hardened: $(for f in "$@"; do basename "$f"; done | tr '\n' ' ')"

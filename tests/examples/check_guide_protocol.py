"""Checks the host guide's tables of the module's host protocol.

The guide holds, between the lines
    <!-- generated: print_module_protocol -->
    <!-- end generated -->
exactly what the program print_module_protocol prints from the toolkit's
declaration (appdetail/host_contract.h, as appdetail/hostkit/module_protocol.h reads it).

  python3 check_guide_protocol.py PROGRAM [--update]

fails with a diff when they differ; --update rewrites the guide's block.
"""
import difflib
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
GUIDE = ROOT / "docs" / "host-guide.md"
START = "<!-- generated: print_module_protocol -->"
END = "<!-- end generated -->"


def main(program, update):
    printed = subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines()
    guide = GUIDE.read_text().splitlines()
    if guide.count(START) != 1 or END not in guide[guide.index(START):]:
        print(f"{GUIDE.relative_to(ROOT)}: no single block between '{START}' and '{END}'")
        return 1
    begin = guide.index(START) + 1
    end = guide.index(END, begin)
    block = guide[begin:end]
    if block == printed:
        print(f"{GUIDE.relative_to(ROOT)}: the protocol tables match the declaration")
        return 0
    if update:
        GUIDE.write_text("\n".join(guide[:begin] + printed + guide[end:]) + "\n")
        print(f"{GUIDE.relative_to(ROOT)}: the protocol tables written from the declaration")
        return 0
    diff = "\n".join(difflib.unified_diff(block, printed, "guide", "declaration", lineterm=""))
    print(f"{GUIDE.relative_to(ROOT)}:{begin}: the protocol tables differ from the declaration:\n{diff}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--update" in sys.argv[2:]))

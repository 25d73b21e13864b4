"""Checks that every code block of the host guide is cut from a compiled file.

In the guide, a code block follows a line
    <!-- snippet: examples/guide/guide_host.cpp NAME -->
and must be, line for line, the text of that file between the comment lines
"[snippet NAME]" and "[end]" (//, # or --), less their common indentation.
Blocks of program output and usage (json, sh, text) need no marker; every
other block does.

  python3 check_guide_snippets.py [--update]

fails naming each block that drifted; --update rewrites the guide's blocks
from the sources instead.
"""
import difflib
import pathlib
import re
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parents[2]
GUIDE = ROOT / "docs" / "host-guide.md"
OUTPUT_LANGUAGES = {"json", "sh", "text"}
MARKER = re.compile(r"^<!-- snippet: (\S+) (\S+) -->$")
SOURCE_START = re.compile(r"^\s*(//|#|--) \[snippet (\S+)\]\s*$")
SOURCE_END = re.compile(r"^\s*(//|#|--) \[end\]\s*$")


def snippets(path):
    """Every snippet of a source file: name -> its lines, dedented."""
    found, name, lines = {}, None, []
    for line in path.read_text().splitlines():
        start, end = SOURCE_START.match(line), SOURCE_END.match(line)
        if start:
            name, lines = start.group(2), []
        elif end and name is not None:
            found[name] = textwrap.dedent("\n".join(lines)).splitlines()
            name = None
        elif name is not None:
            lines.append(line)
    return found


def main(update):
    guide = GUIDE.read_text().splitlines()
    out, faults, checked = [], [], 0
    i = 0
    while i < len(guide):
        line = guide[i]
        out.append(line)
        i += 1
        if not line.startswith("```") or line == "```":
            continue
        language = line[3:].strip()
        end = guide.index("```", i)
        block = guide[i:end]
        marker = MARKER.match(guide[i - 2]) if i >= 2 else None
        where = f"{GUIDE.relative_to(ROOT)}:{i}"
        if marker is None:
            if language not in OUTPUT_LANGUAGES:
                faults.append(f"{where}: a {language} block without a snippet marker")
            out += block
        else:
            source, name = marker.groups()
            cut = snippets(ROOT / source).get(name)
            checked += 1
            if cut is None:
                faults.append(f"{where}: {source} has no snippet '{name}'")
                out += block
            else:
                if cut != block and not update:
                    diff = "\n".join(difflib.unified_diff(block, cut, "guide", f"{source} [{name}]", lineterm=""))
                    faults.append(f"{where}: the block differs from {source} [{name}]:\n{diff}")
                out += cut
        out.append("```")
        i = end + 1
    if update:
        GUIDE.write_text("\n".join(out) + "\n")
        print(f"{GUIDE.relative_to(ROOT)}: {checked} blocks written from their sources")
        return 0
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{checked} snippets checked, {len(faults)} faults")
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main("--update" in sys.argv[1:]))

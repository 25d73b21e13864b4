"""Every line the host program writes to stderr goes out through
cli/messages.h, which makes it visible and keeps it one line. A source that
writes to stderr another way (std::cerr <<, a stream named err or
diagnostics, fprintf/fputs/perror on stderr) would let what it quotes forge
a line; this finds one.

  /usr/bin/python3 one_stderr_writer_test.py PROGRAM_SOURCE_FOLDER
"""
import pathlib
import re
import sys

# The one place that writes the lines.
CHOKEPOINT = "cli/messages.cpp"
WRITES = re.compile(r"\b(?:std::cerr|std::clog|err|diagnostics)\s*<<|"
                    r"\b(?:fprintf|fputs|fwrite|vfprintf)\s*\([^;]*\bstderr\b|\bperror\s*\(")


def code_of(line):
    """The line without its // comment (no source here has // in a string
    that a write pattern could meet)."""
    return line.split("//", 1)[0]


def main():
    root = pathlib.Path(sys.argv[1])
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.relative_to(root).as_posix() == CHOKEPOINT:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if WRITES.search(code_of(line)):
                found.append(f"{path.relative_to(root)}:{number}: {line.strip()}")
    if found:
        print("stderr written around cli/messages.h (use WriteMessage or WriteVisibleLine):")
        print("\n".join(found))
        return 1
    # The check itself finds what it is for.
    for sample in ('std::cerr << "x";', "err << text;", "diagnostics << line;",
                   'std::fprintf(stderr, "%s\\n", text);', "perror(name);"):
        if not WRITES.search(sample):
            print(f"the check misses: {sample}")
            return 1
    print(f"every stderr line of {root} goes through {CHOKEPOINT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

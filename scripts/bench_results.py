#!/usr/bin/env python3
"""Gathers whole runs of scripts/bench into one results file.

Usage: bench_results.py OUT RUN.md... [--windows WINDOWS.log]

Each RUN.md is the results file one run of scripts/bench wrote; WINDOWS.log
the output of one run of `scripts/bench windows`. OUT gets the targets of
every run side by side (each part of a run's summary ends with a table whose
header starts "| target"), then each run's summary as the run printed it.
"""

import re
import sys
import time


def target_rows(text):
    """(target, measured, verdict) of every row of every targets table."""
    rows, in_table = [], False
    for line in text.splitlines():
        if line.startswith("| target"):
            in_table = True
        elif in_table and line.startswith("|---"):
            continue
        elif in_table and line.startswith("|"):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            rows.append((cells[0], cells[1] if len(cells) > 1 else "", cells[2] if len(cells) > 2 else ""))
        else:
            in_table = False
    return rows


def summary(text):
    """A run's summary, its headings one level down, without its own title."""
    at = text.find("## Summary")
    body = text[at:].split("\n", 1)[1] if at >= 0 else text
    return re.sub(r"^(#+) ", r"\1# ", body, flags=re.M).strip("\n")


def every_run(verdicts):
    if all(v == "reported" for v in verdicts):
        return "reported"
    met = [str(k + 1) for k, v in enumerate(verdicts) if v == "met"]
    if len(met) == len(verdicts):
        return "yes"
    if not met:
        return "no"
    return "no: run%s %s only" % ("s" if len(met) > 1 else "", ", ".join(met))


def main(argv):
    windows = None
    if "--windows" in argv:
        at = argv.index("--windows")
        windows = open(argv[at + 1], encoding="utf-8").read()
        argv = argv[:at] + argv[at + 2:]
    out, paths = argv[0], argv[1:]
    runs = [open(path, encoding="utf-8").read() for path in paths]
    tables = [dict((name, (measured, verdict)) for name, measured, verdict in target_rows(run)) for run in runs]
    names = []
    for run in runs:
        for name, _, _ in target_rows(run):
            if name not in names:
                names.append(name)

    lines = ["# Performance: results", ""]
    lines.append(
        "Written by `scripts/bench-runs` on %s: %d whole runs of `scripts/bench`, one after another%s. "
        "What the figures mean, how they are taken and the targets: [performance.md](performance.md). "
        "The first table gathers the targets of every run; each run's summary follows as the run printed it."
        % (time.strftime("%Y-%m-%d at %H:%M UTC", time.gmtime()), len(runs),
           ", and one of `scripts/bench windows`" if windows is not None else ""))
    lines.append("")
    for k, run in enumerate(runs):
        written = next((line for line in run.splitlines() if line.startswith("Written by")), "")
        lines.append("- Run %d: %s" % (k + 1, written))
    lines += ["", "## The targets, run by run", ""]
    lines.append("| target | " + " | ".join("run %d" % (k + 1) for k in range(len(runs))) + " | met in every run |")
    lines.append("|---|" + "---:|" * len(runs) + "---|")
    for name in names:
        cells = [tables[k].get(name, ("", "not measured")) for k in range(len(runs))]
        lines.append("| %s | %s | %s |" % (name, " | ".join(("%s %s" % cell).strip() for cell in cells),
                                           every_run([verdict for _, verdict in cells])))
    for k, run in enumerate(runs):
        lines += ["", "## Run %d" % (k + 1), "", summary(run)]
    if windows is not None:
        lines += ["", "## The Windows leg under Wine (`scripts/bench windows`)", "", summary(windows)]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])

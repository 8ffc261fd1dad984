#!/usr/bin/env python3
"""Turns gcovr's JSON counts into the coverage summary per folder and the list of unrun lines.

coverage_report.py ROOT COUNTS.json SUMMARY.txt UNRUN.txt  (called by scripts/coverage.sh)

A folder is the file's folder below the root (Shared/OTLib/views, Plexima/Plugin/editor, Host).
"""
import json
import os
import sys
from collections import defaultdict


def code_lines(entry):
    """The line numbers gcov counts in the file, each with the sum of its counts."""
    counts = defaultdict(int)
    for line in entry["lines"]:
        if line.get("gcovr/noncode"):
            continue
        counts[line["line_number"]] += line["count"]
    return counts


def main():
    root, counts_path, summary_path, unrun_path = sys.argv[1:5]
    with open(counts_path) as f:
        files = json.load(f)["files"]
    per_folder = defaultdict(lambda: [0, 0])  # lines run, lines
    unrun = []
    for entry in sorted(files, key=lambda e: e["file"]):
        path = entry["file"]
        counts = code_lines(entry)
        if not counts:
            continue
        folder = os.path.dirname(path) or "."
        missing = sorted(n for n, c in counts.items() if c == 0)
        per_folder[folder][0] += len(counts) - len(missing)
        per_folder[folder][1] += len(counts)
        if missing:
            unrun.append((path, len(counts), missing))

    def row(name, run, total):
        share = 100.0 * run / total if total else 100.0
        return f"{name:<44} {run:>7} {total:>7} {total - run:>7} {share:>6.1f} %"

    out = [f"{'folder':<44} {'run':>7} {'lines':>7} {'unrun':>7} {'share':>8}"]
    top = defaultdict(lambda: [0, 0])
    for folder in sorted(per_folder):
        run, total = per_folder[folder]
        out.append(row(folder, run, total))
        top[folder.split("/")[0]][0] += run
        top[folder.split("/")[0]][1] += total
    out.append("")
    for name in sorted(top):
        out.append(row(name + "/", *top[name]))
    all_run = sum(v[0] for v in top.values())
    all_lines = sum(v[1] for v in top.values())
    out.append(row("all", all_run, all_lines))
    with open(summary_path, "w") as f:
        f.write("\n".join(out) + "\n")

    with open(unrun_path, "w") as f:
        for path, total, missing in unrun:
            f.write(f"== {path}: {len(missing)} of {total} lines unrun\n")
            try:
                with open(os.path.join(root, path), errors="replace") as src:
                    text = src.read().split("\n")
            except OSError:
                text = []
            for n in missing:
                source = text[n - 1] if n - 1 < len(text) else ""
                f.write(f"{n:>6}: {source}\n")
            f.write("\n")


if __name__ == "__main__":
    main()

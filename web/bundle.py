#!/usr/bin/python3
"""Joins the page's scripts into one file for the page to load, each headed by its name,
without the lines that are only a comment and without the indentation: a third less to
download. Lines are kept whole, so that nothing else of the scripts changes. Refuses a
script where that could change what it does: a template literal or a string running over
the end of a line.

Usage: bundle.py OUTPUT SCRIPT..."""
import os
import sys


def lines_of(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            text = line.strip()
            if text.count("`") % 2 or text.endswith("\\"):
                sys.exit(f"{path}:{number}: a literal over the end of a line; bundle.py keeps only whole lines")
            if text and not text.startswith("//"):
                yield text


def main():
    output, scripts = sys.argv[1], sys.argv[2:]
    parts = []
    for path in scripts:
        parts.append(f"// ---- web/{os.path.basename(path)}")
        parts.extend(lines_of(path))
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()

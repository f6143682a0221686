"""Checks that every snippet the README and the pages in docs/ mark as taken
from an example is a verbatim part of that example, so that the docs show
code that is built and run by the test suite.

A marked snippet is a fenced code block right after a line
    <!-- snippet: examples/<folder>/<file> -->
Usage: check_doc_snippets.py <source tree>. Standard library only.
"""

import os
import re
import sys

MARKER = re.compile(r"^<!-- snippet: (\S+) -->$")


def snippets(name, lines):
    """(line number, example path, snippet text) for each marked block."""
    found = []
    for number, line in enumerate(lines):
        match = MARKER.match(line.strip())
        if not match:
            continue
        start = number + 1
        if start >= len(lines) or not lines[start].startswith("```"):
            raise SystemExit("%s:%d: the marker is not followed by a fenced block" % (name, number + 1))
        end = start + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        found.append((number + 1, match.group(1), "".join(lines[start + 1 : end])))
    return found


def main():
    root = sys.argv[1]
    pages = ["README.md"] + sorted(
        os.path.join("docs", name) for name in os.listdir(os.path.join(root, "docs")) if name.endswith(".md")
    )
    marked = []
    for page in pages:
        with open(os.path.join(root, page), encoding="utf-8") as f:
            marked += [(page,) + found for found in snippets(page, f.readlines())]
    if not any(page == "README.md" for page, _, _, _ in marked):
        print("FAILED: README.md marks no snippet as taken from an example")
        return 1
    failures = 0
    for page, number, path, text in marked:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            source = f.read()
        if text in source:
            print("%s:%d: the snippet is part of %s" % (page, number, path))
            continue
        failures += 1
        # The first line that differs, to say where they parted.
        for k, line in enumerate(text.splitlines(True)):
            if line not in source:
                print("FAILED %s:%d: snippet line %d is not in %s:\n  %s" % (page, number, k + 1, path, line.rstrip()))
                break
        else:
            print("FAILED %s:%d: the snippet's lines are in %s but not in this order" % (page, number, path))
    print("%d passed, %d failed" % (len(marked) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Checks that every snippet the README marks as taken from an example is a
verbatim part of that example, so that the README shows code that is built
and run by the test suite.

A marked snippet is a fenced code block right after a line
    <!-- snippet: examples/<folder>/<file> -->
Usage: check_readme_snippets.py <source tree>. Standard library only.
"""

import os
import re
import sys

MARKER = re.compile(r"^<!-- snippet: (\S+) -->$")


def snippets(lines):
    """(line number, example path, snippet text) for each marked block."""
    found = []
    for number, line in enumerate(lines):
        match = MARKER.match(line.strip())
        if not match:
            continue
        start = number + 1
        if start >= len(lines) or not lines[start].startswith("```"):
            raise SystemExit("README.md:%d: the marker is not followed by a fenced block" % (number + 1))
        end = start + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        found.append((number + 1, match.group(1), "".join(lines[start + 1 : end])))
    return found


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        lines = f.readlines()
    marked = snippets(lines)
    if not marked:
        print("FAILED: README.md marks no snippet as taken from an example")
        return 1
    failures = 0
    for number, path, text in marked:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            source = f.read()
        if text in source:
            print("README.md:%d: the snippet is part of %s" % (number, path))
            continue
        failures += 1
        # The first line that differs, to say where they parted.
        for k, line in enumerate(text.splitlines(True)):
            if line not in source:
                print("FAILED README.md:%d: snippet line %d is not in %s:\n  %s" % (number, k + 1, path, line.rstrip()))
                break
        else:
            print("FAILED README.md:%d: the snippet's lines are in %s but not in this order" % (number, path))
    print("%d passed, %d failed" % (len(marked) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

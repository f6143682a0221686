"""Checks that every relative link in the Markdown pages below a folder names
a file or folder that exists, so that the README and the docs work where
they lie: in the source tree, in the install tree, in the Windows ZIP.

Usage: check_doc_links.py FOLDER. Links to web pages and to anchors on the
same page are not followed; code blocks are skipped. Folders named build*
and hidden ones are not searched. Standard library only.
"""

import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
EXTERNAL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def pages(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith((".", "build")))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def links(page):
    """(line number, target) for each link outside code blocks."""
    fenced = False
    with open(page, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced:
                continue
            # Inline code may show link syntax without being a link.
            for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                yield number, target


def main():
    root = sys.argv[1]
    checked = broken = 0
    for page in pages(root):
        for number, target in links(page):
            if EXTERNAL.match(target) or target.startswith("#"):
                continue
            path = target.split("#", 1)[0]
            checked += 1
            if not os.path.exists(os.path.join(os.path.dirname(page), path)):
                broken += 1
                print("FAILED %s:%d: %s does not exist" % (os.path.relpath(page, root), number, target))
    print("%d links checked below %s, %d broken" % (checked, root, broken))
    return 1 if broken or not checked else 0


if __name__ == "__main__":
    sys.exit(main())

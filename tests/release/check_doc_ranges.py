"""Checks that the temperature ranges the docs give are those of the
validity table, which the evaluator, the Python package and the web page
are built from.

    check_doc_ranges.py SOURCE_DIR ROW...

Each ROW is a row of tools/loader/validity.txt as CMake's one reader of it
gives them (cmake/ValidityTable.cmake): EXPORT|N2_LOW|N2_HIGH|O2_LOW|O2_HIGH|WHAT.
In README.md and docs/properties.md, the table row of each export names its
range as "250 to 1100" (the same for both components), "N2 63 to 80, O2 55
to 90" or, for the molar mass, "any"; and every range the README's text
gives ("63 K to 80 K", pictures' descriptions aside) is one of the table's. Standard library only.
"""

import re
import sys

PAGES = ["README.md", "docs/properties.md"]
EXPORTS = ["XT48IF_PUAVMOLW", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGENTHM", "XT48IF_PUGVISC"]
RANGE_CELL = re.compile(r"^(any|\d+ to \d+|N2 \d+ to \d+, O2 \d+ to \d+)$")
PROSE_RANGE = re.compile(r"(\d+(?:\.\d+)?) K to (\d+(?:\.\d+)?) K")


def expected_cells(rows):
    cells = {name: "any" for name in EXPORTS}
    pairs = set()
    for row in rows:
        name, n2_low, n2_high, o2_low, o2_high, _ = row.split("|")
        if (n2_low, n2_high) == (o2_low, o2_high):
            cells[name] = "%s to %s" % (n2_low, n2_high)
        else:
            cells[name] = "N2 %s to %s, O2 %s to %s" % (n2_low, n2_high, o2_low, o2_high)
        pairs |= {(n2_low, n2_high), (o2_low, o2_high)}
    return cells, pairs


def table_cells(text):
    """{export: [range cells of the table rows that name it]}."""
    found = {}
    for line in text.splitlines():
        if not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        names = [name for name in EXPORTS if "`%s`" % name in cells]
        ranges = [cell for cell in cells if RANGE_CELL.match(cell)]
        for name in names:
            found.setdefault(name, []).extend(ranges)
    return found


def main():
    source, rows = sys.argv[1], sys.argv[2:]
    if not rows:
        print("FAILED: no rows of the validity table given")
        return 1
    cells, pairs = expected_cells(rows)
    failures = []
    for page in PAGES:
        with open("%s/%s" % (source, page), encoding="utf-8") as f:
            text = f.read()
        found = table_cells(text)
        for name in EXPORTS:
            given = found.get(name, [])
            if given != [cells[name]]:
                failures.append("%s: the table row of %s gives %s, the validity table '%s'" % (page, name, given or "no range", cells[name]))
            else:
                print("%s: %s %s" % (page, name, cells[name]))
        if page == "README.md":
            # Tables are checked above; a picture's alt text tells what it shows.
            prose = "\n".join(line for line in text.splitlines() if not line.startswith("|") and "![" not in line)
            for match in PROSE_RANGE.finditer(prose):
                if match.groups() not in pairs:
                    failures.append("%s: '%s' is no range of the validity table" % (page, match.group(0)))
    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

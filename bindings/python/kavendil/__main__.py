"""python -m kavendil: a quick look at air, or `check` to run the
verification data through a module.

    python -m kavendil                         cp, cv, H and mu of air
    python -m kavendil check [--module PATH] [--cases FILE]

`check` exits 0 when every case passes, 1 when any fails, 2 for bad usage,
an unloadable module or an unreadable or malformed data file.
"""

from __future__ import annotations

import argparse
import sys
import warnings
from typing import List, Optional

from . import ModuleLoadError, RangeWarning, __version__, _ranges, load
from ._verification import VerificationFileError, run_file


def _look(module_path: Optional[str]) -> int:
    """Air at a few temperatures; as the evaluator does, a value outside the
    range where its correlation holds is marked * and named on stderr."""
    module = load(module_path)
    air = (0.79, 0.21)
    print("module: %s (kavendil %s)" % (module.path, __version__))
    print("M = %.17g g/mol" % module.molar_mass(air))
    columns = (
        ("cp", module.cp, "XT48IF_PUGHCAPM", "kJ/(mol K)"),
        ("cv", module.cv, "XT48IF_PUGHCAPMCV", "kJ/(mol K)"),
        ("H", module.enthalpy, "XT48IF_PUGENTHM", "kJ/mol"),
        ("mu", module.viscosity, "XT48IF_PUGVISC", "Pa s"),
    )
    marked = []
    for t in (200.0, 273.15, 300.0, 500.0, 1000.0):
        cells = []
        for label, function, export, unit in columns:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", RangeWarning)
                value = function(t, air)
            outside = _ranges.outside(_ranges.of(export, 2), t, *air)
            if outside and export not in marked:
                marked.append(export)
            cells.append("%s = %.17g%s %s" % (label, value, "*" if outside else "", unit))
        print("T = %g K: %s" % (t, ", ".join(cells)))
    if marked:
        print("* outside the temperatures where the correlation holds")
        for export in marked:
            print("python -m kavendil: warning: values marked * lie outside the range where the correlation"
                  " holds: %s" % _ranges.describe(export), file=sys.stderr)
    return 0


def _check(module_path: Optional[str], cases: Optional[str]) -> int:
    module = load(module_path)
    report = run_file(module, cases)
    print(report.text())
    return 0 if report.ok else 1


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m kavendil", description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", action="version", version="kavendil " + __version__)
    parser.add_argument("--module", metavar="PATH", help="the module to load (a file or its folder)")
    commands = parser.add_subparsers(dest="command")
    check = commands.add_parser("check", help="run the verification data through the module")
    check.add_argument("--module", metavar="PATH", dest="check_module", help="the module to check")
    check.add_argument("--cases", metavar="FILE", help="the data file (default: the copy shipped with the package)")
    args = parser.parse_args(argv)
    module_path = getattr(args, "check_module", None) or args.module
    try:
        if args.command == "check":
            return _check(module_path, args.cases)
        return _look(module_path)
    except (ModuleLoadError, VerificationFileError) as error:
        print("python -m kavendil: %s" % error, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())

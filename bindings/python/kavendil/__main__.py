"""python -m kavendil: the properties of a nitrogen-oxygen mixture as
kavendil-eval prints them, with its options; `check` runs the verification
data through a module.

    python -m kavendil [-T T|START:STOP:STEP] [-z z1,z2] [--count N]
                       [--basis molar|mass] [--csv] [--digits N | --exact]
                       [--module PATH]
    python -m kavendil check [--module PATH] [--cases FILE] [--jobs N]

Exit status: 0 success; 1 a case failed (check) or the output could not be
written; 2 bad usage, a state the host library refuses, bad data or a
module that cannot be loaded.
"""

from __future__ import annotations

import argparse
import sys
import warnings
from typing import List, Optional, Sequence

from . import ModuleLoadError, RangeWarning, __version__, _host, load
from ._verification import VerificationFileError, run_file

PROG = "python -m kavendil"
MAX_ROWS = 1000000
DEFAULT_TEMPERATURES = (200.0, 273.15, 300.0, 500.0, 1000.0)
# The columns, in the order printed: (property, symbol in the header).
COLUMNS = ((_host.MOLAR_MASS, "M"), (_host.CP, "cp"), (_host.CV, "cv"), (_host.ENTHALPY, "H"),
           (_host.VISCOSITY, "mu"))
NOTE = ("cv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K held as a float,\n"
        "273.1499938964844 K, so H(273.15 K) is not exactly 0.")
MASS_NOTE = "Per kilogram: a value in kJ per mole times 1000 g/kg, divided by M."


class UsageError(Exception):
    """Bad usage: exit 2 with the message."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> None:  # type: ignore[override]
        raise UsageError(message)


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(prog=PROG, description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", action="version", version="kavendil " + __version__)
    parser.add_argument("--module", metavar="PATH", help="the module to load (a file or its folder)")
    parser.add_argument("-T", "--temperature", metavar="T|START:STOP:STEP",
                        help="temperature in K (above 0), or a range (STOP included when a step lands on it; "
                             "at most %d rows)" % MAX_ROWS)
    parser.add_argument("-z", "--composition", metavar="z1,z2", help="mole fractions of N2 and O2 (default 0.79,0.21)")
    parser.add_argument("--count", metavar="N", type=int, default=2, help="components summed for H and mu (default 2)")
    parser.add_argument("--basis", choices=("molar", "mass"), default="molar",
                        help="per mole (default), or per kilogram: kJ/kg and kJ/(kg K)")
    parser.add_argument("--csv", action="store_true", help="one header line, then one row per temperature (exact)")
    digits = parser.add_mutually_exclusive_group()
    digits.add_argument("--digits", metavar="N", type=int, default=6, help="significant digits of the table (default 6)")
    digits.add_argument("--exact", action="store_true", help="every value as the shortest decimal that reads back")
    commands = parser.add_subparsers(dest="command")
    check = commands.add_parser("check", help="run the verification data through the module")
    check.add_argument("--module", metavar="PATH", dest="check_module", help="the module to check")
    check.add_argument("--cases", metavar="FILE", help="the data file (default: the copy shipped with the package)")
    check.add_argument("--jobs", metavar="N", type=int, default=0,
                       help="threads for the dense grids (default: as many as this process may run on)")
    return parser


def _composition(text: Optional[str]) -> Sequence[float]:
    if text is None:
        return (0.79, 0.21)
    parts = text.split(",")
    try:
        if len(parts) != 2:
            raise ValueError
        return (float(parts[0]), float(parts[1]))
    except ValueError:
        raise UsageError("composition '%s' is not two numbers z1,z2" % text) from None


def _temperatures(calls: object, text: Optional[str]) -> List[float]:
    if text is None:
        return list(DEFAULT_TEMPERATURES)
    parsed = _host.Temperatures()
    error = calls.temperatures_parse(text.encode("utf-8", "replace"), MAX_ROWS, parsed)  # type: ignore[attr-defined]
    if error is not None:
        raise UsageError(error)
    return [calls.temperature_at(parsed, row) for row in range(parsed.rows)]  # type: ignore[attr-defined]


def _table(module: object, args: argparse.Namespace, out: object) -> int:
    calls = module._calls  # type: ignore[attr-defined]
    z = _composition(args.composition)
    temperatures = _temperatures(calls, args.temperature)
    mass = args.basis == "mass"
    infos = [calls.export_info(property) for property, _ in COLUMNS]
    columns = []  # (property, symbol, unit, values, marks)
    for (property, symbol), info in zip(COLUMNS, infos):
        per_kilogram = mass and info[3] is not None
        basis = "mass" if per_kilogram else "molar"
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RangeWarning)
            if property == _host.MOLAR_MASS:
                values = [module.molar_mass(z)] * len(temperatures)  # type: ignore[attr-defined]
            else:
                values = module._evaluate(property, temperatures, z, args.count, basis, "raise")  # type: ignore
        marks = [calls.outside_range(property, args.count, T, z[0], z[1]) for T in temperatures]
        columns.append((symbol, info[3] if per_kilogram else info[2], values, marks, property))
    for symbol, unit, values, marks, property in columns:
        outside = sum(marks)
        if outside:
            print("%s: warning: %d of %d temperatures lie outside the range where the correlation holds: %s"
                  % (PROG, outside, len(temperatures), calls.range_text(property)), file=sys.stderr)
    exact = calls.format_number
    if args.csv:
        names = ["T_K"] + [symbol + "_" + unit.replace("/", "_per_").replace(" ", "_").replace("(", "").replace(")", "")
                           for symbol, unit, _, _, _ in columns]
        lines = [",".join(names)]
        for i, T in enumerate(temperatures):
            lines.append(",".join([exact(T)] + [exact(values[i]) for _, _, values, _, _ in columns]))
        print("\n".join(lines), file=out)
        return 0
    if args.exact:
        number = exact
    else:
        if not 1 <= args.digits <= 17:
            raise UsageError("--digits %d: 1 to 17 significant digits" % args.digits)
        number = lambda v, d=args.digits: "%.*g" % (d, v)  # noqa: E731
    lines = ["module: %s" % module.path,  # type: ignore[attr-defined]
             "composition: z(N2) = %s, z(O2) = %s; count = %d%s" % (exact(z[0]), exact(z[1]), args.count,
                                                                     "; per kilogram" if mass else "")]
    head = "%12s" % "T [K]"
    for k, (symbol, unit, _, _, _) in enumerate(columns):
        head += (" %16s " if k == 0 else " %18s ") % ("%s [%s]" % (symbol, unit))
    lines.append(head)
    for i, T in enumerate(temperatures):
        row = "%12s" % exact(T)
        for k, (_, _, values, marks, _) in enumerate(columns):
            row += (" %16s%s" if k == 0 else " %18s%s") % (number(values[i]), "*" if marks[i] else " ")
        lines.append(row)
    lines.append(NOTE)
    if mass:
        lines.append(MASS_NOTE)
    marked = [property for _, _, _, marks, property in columns if any(marks)]
    if marked:
        lines.append("* outside the temperatures where the correlation holds:")
        lines.extend("  " + calls.range_text(property) for property in marked)
    print("\n".join(lines), file=out)
    return 0


def _check(module_path: Optional[str], cases: Optional[str], jobs: int) -> int:
    module = load(module_path)
    report = run_file(module, cases, grids=True, threads=jobs)
    print(report.text())
    return report.status


def main(argv: Optional[List[str]] = None) -> int:
    try:
        args = _parser().parse_args(argv)
        if args.command == "check":
            return _check(args.check_module or args.module, args.cases, args.jobs)
        return _table(load(args.module), args, sys.stdout)
    except UsageError as error:
        print("%s: %s" % (PROG, error), file=sys.stderr)
        return 2
    except (ModuleLoadError, VerificationFileError, ValueError) as error:
        print("%s: %s" % (PROG, error), file=sys.stderr)
        return 2
    except BrokenPipeError:
        return 1


if __name__ == "__main__":
    sys.exit(main())

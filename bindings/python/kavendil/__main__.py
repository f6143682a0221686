"""python -m kavendil: the properties of a nitrogen-oxygen mixture as
kavendil-eval prints them, with its options; `check` runs the verification
data through a module.

    python -m kavendil [-T T|START:STOP:STEP] [-z z1,z2] [--count N]
                       [--basis molar|mass] [--csv] [--digits N | --exact]
                       [--module PATH]

prints what kavendil-eval prints for the same options (its messages after
"python -m kavendil:" instead of "kavendil-eval:").
    python -m kavendil check [--module PATH] [--cases FILE] [--jobs N]

Exit status: 0 success; 1 a case failed (check) or the output could not be
written; 2 bad usage, a state the host library refuses, bad data or a
module that cannot be loaded.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
import warnings
from typing import Any, List, Optional, Tuple

from . import ModuleLoadError, RangeWarning, __version__, _host, load
from ._verification import VerificationFileError, run_file

PROG = "python -m kavendil"
MAX_ROWS = 1000000
# With no -T: the gas at these temperatures, and the liquid's viscosity in a
# block of its own at its own, as kavendil-eval shows them.
GAS_TEMPERATURES = (250.0, 273.15, 300.0)
LIQUID_TEMPERATURES = (65.0, 70.0, 75.0)
# The columns, in the order printed: (property, symbol in the header).
COLUMNS = ((_host.MOLAR_MASS, "M"), (_host.CP, "cp"), (_host.CV, "cv"), (_host.ENTHALPY, "H"),
           (_host.VISCOSITY, "mu"))
VISCOSITY_COLUMN = 4
NOTE = ("cv is cp - 0.00813433 kJ/(mol K); H is relative to 273.15 K held as a float,\n"
        "273.1499938964844 K, so H(273.15 K) is not exactly 0.\n")
MASS_NOTE = "Per kilogram: a value in kJ per mole times 1000 g/kg, divided by M.\n"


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
                             "at most %d rows; default: 250, 273.15 and 300 K, and the liquid's viscosity at "
                             "65, 70 and 75 K)" % MAX_ROWS)
    parser.add_argument("-z", "--composition", metavar="z1,z2", help="mole fractions of N2 and O2 (default 0.79,0.21)")
    parser.add_argument("--count", metavar="N", default="2", help="components summed for H and mu (default 2)")
    parser.add_argument("--basis", metavar="molar|mass", default="molar",
                        help="per mole (default), or per kilogram: kJ/kg and kJ/(kg K)")
    parser.add_argument("--csv", action="store_true", help="one header line, then one row per temperature (exact)")
    digits = parser.add_mutually_exclusive_group()
    digits.add_argument("--digits", metavar="N", help="significant digits in the table, 1 to 17 (default 6)")
    digits.add_argument("--exact", action="store_true", help="every value as the shortest decimal that reads back")
    commands = parser.add_subparsers(dest="command")
    check = commands.add_parser("check", help="run the verification data through the module")
    check.add_argument("--module", metavar="PATH", dest="check_module", help="the module to check")
    check.add_argument("--cases", metavar="FILE", help="the data file (default: the copy shipped with the package)")
    check.add_argument("--jobs", metavar="N", type=int, default=0,
                       help="threads for the dense grids (default: as many as this process may run on)")
    return parser


def _integer(text: str, what: str, low: int, high: int) -> int:
    if re.fullmatch(r"-?[0-9]+", text) is None:
        raise UsageError("%s '%s' is not a whole number" % (what, text))
    value = int(text)
    if not low <= value <= high:
        raise UsageError("%s '%s' is outside %d to %d" % (what, text, low, high))
    return value


def _composition(calls: Any, text: Optional[str]) -> Tuple[float, float]:
    """-z: the host library's syntax z1,z2 and its checks."""
    if text is None:
        return (0.79, 0.21)
    error, z1, z2 = calls.composition_parse(text.encode("utf-8", "surrogateescape"))
    if error is not None:
        raise UsageError(error)
    return (z1, z2)


def _temperatures(calls: Any, text: str) -> List[float]:
    parsed = _host.Temperatures()
    error = calls.temperatures_parse(text.encode("utf-8", "surrogateescape"), MAX_ROWS, parsed)
    if error is not None:
        raise UsageError("-T: " + error)
    return [calls.temperature_at(parsed, row) for row in range(parsed.rows)]


def _column(module: Any, property: int, T: List[float], z: Tuple[float, float], count: int,
            basis: str) -> Tuple[List[float], int, float]:
    """(values, how many outside the correlation's range, the first such T)."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", RangeWarning)
        try:
            if property == _host.MOLAR_MASS:
                values = [module.molar_mass(z)] * len(T)
            else:
                values = module._evaluate(property, T, z, count, basis, "raise")
        except ValueError as error:
            raise UsageError("--count: %s" % error) from None  # T and z were checked before
    found = [w.message for w in caught if isinstance(w.message, RangeWarning)]
    return values, (found[0].count if found else 0), (found[0].T if found else 0.0)


def _table(module: Any, args: argparse.Namespace, out: Any) -> int:
    calls = module._calls
    exact = calls.format_number
    count = _integer(args.count, "count", -(2**63), 2**63 - 1)
    if args.basis not in ("molar", "mass"):
        raise UsageError("basis '%s' is not molar or mass" % args.basis)
    digits = 0 if args.exact else 6 if args.digits is None else _integer(args.digits, "digits", 1, 17)
    T = list(GAS_TEMPERATURES) if args.temperature is None else _temperatures(calls, args.temperature)
    z = _composition(calls, args.composition)
    mass = args.basis == "mass"
    liquid_block = args.temperature is None and not args.csv
    liquid = list(LIQUID_TEMPERATURES)
    units, values = [], []
    for k, (property, _) in enumerate(COLUMNS):
        info = calls.export_info(property)
        per_kilogram = mass and info[3] is not None
        units.append(info[3] if per_kilogram else info[2])
        at = liquid if liquid_block and k == VISCOSITY_COLUMN else T
        column, outside, first = _column(module, property, at, z, count, "mass" if per_kilogram else "molar")
        values.append(column)
        if outside:
            print("%s: warning: %s; %d of %d temperatures lie outside it, the first %s K"
                  % (PROG, calls.range_text(property), outside, len(at), exact(first)), file=sys.stderr)
    # Written a row at a time: a write of the whole text to a pipe whose
    # reader went away can report success.
    if args.csv:
        out.write("T_K," + ",".join(symbol + "_" + _csv_unit(unit) for (_, symbol), unit in zip(COLUMNS, units)))
        for i, t in enumerate(T):
            out.write("\n" + ",".join([exact(t)] + [exact(column[i]) for column in values]))
        out.write("\n")
        return 0
    shown = exact if digits == 0 else (lambda v: "%.*g" % (digits, v))
    out.write("module: %s\ncomposition: z(N2) = %s, z(O2) = %s; count = %d%s\n" % (
        module.path, exact(z[0]), exact(z[1]), count, "; per kilogram" if mass else ""))
    gas = [0, 1, 2, 3] + ([] if liquid_block else [VISCOSITY_COLUMN])
    marked = [False] * len(COLUMNS)

    def table(which: List[int], at: List[float], rows: Any) -> None:
        out.write("%12s" % "T [K]" + "".join(" %22s " % ("%s [%s]" % (COLUMNS[k][1], units[k])) for k in which))
        for i, t in enumerate(at):
            cells = ["\n%12s" % exact(t)]
            for k in which:
                outside = calls.outside_range(COLUMNS[k][0], count, t, z[0], z[1])
                marked[k] = marked[k] or outside
                cells.append(" %22s%s" % (shown(rows[k][i]), "*" if outside else " "))
            out.write("".join(cells))
        out.write("\n")

    table(gas, T, values)
    if liquid_block:
        out.write("The liquid:\n")
        table([VISCOSITY_COLUMN], liquid, values)
    out.write(NOTE + (MASS_NOTE if mass else ""))
    heading = "* outside the temperatures where the correlation holds:\n"
    for k, (property, _) in enumerate(COLUMNS):
        if marked[k]:
            out.write("%s  %s\n" % (heading, calls.range_text(property)))
            heading = ""
    return 0


def _csv_unit(unit: str) -> str:
    """"kJ_per_mol_K" from "kJ/(mol K)"."""
    return unit.replace("/", "_per_").replace(" ", "_").replace("(", "").replace(")", "")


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
        status = _table(load(args.module), args, sys.stdout)
        sys.stdout.flush()
        return status
    except UsageError as error:
        print("%s: %s" % (PROG, error), file=sys.stderr)
        return 2
    except (ModuleLoadError, VerificationFileError, ValueError) as error:
        print("%s: %s" % (PROG, error), file=sys.stderr)
        return 2
    except (BrokenPipeError, OSError) as error:
        if not isinstance(error, BrokenPipeError) and sys.stdout.closed is False and error.errno is None:
            raise
        # The reader went away: the evaluator's status for lost output.
        devnull = open(os.devnull, "w")
        os.dup2(devnull.fileno(), sys.stdout.fileno())
        print("%s: cannot write the output" % PROG, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

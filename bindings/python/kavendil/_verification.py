"""The verification data: host calls with their exact expected results.

The file (shipped with the package as ``verification-cases.txt``) holds one
case a line after the header ``kavendil-verification 1``::

    EXPORT COUNT IDX IOUT X Y EXPECTED TOLERANCE [# comment]

IDX a comma-separated list of 1-based positions, X comma-separated doubles
as 16 hex digits of their bits, Y a length or ``X`` (the same vector as X),
EXPECTED 16 hex digits or ``*`` (any value), TOLERANCE ``0`` (the same bits;
any NaN for an expected NaN) or 16 hex digits of a positive double. A case
passes when the result is accepted and no other cell of Y (or of X, when Y
is X) changed.
"""

from __future__ import annotations

import ctypes
import math
import os
import struct
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Dict, Iterator, List, Optional, Tuple

from . import _arguments

if TYPE_CHECKING:
    from . import Module

HEADER = "kavendil-verification 1"
CASES_FILE_NAME = "verification-cases.txt"
# Every cell of a separate Y holds this quiet NaN before the call.
FILL_BITS = 0x7FF8DEAD0000BEEF


class VerificationFileError(ValueError):
    """The data file is missing or malformed; the message names file and line."""


@dataclass(frozen=True)
class Case:
    line: int
    export: str
    count: int
    idx: List[int]
    iout: int
    x: List[int]  # bits
    y_length: Optional[int]  # None: Y is X
    expected: Optional[int]  # bits; None: any value
    tolerance: float  # 0.0: exact
    text: str


@dataclass
class ExportResult:
    cases: int = 0
    passed: int = 0
    worst_ulps: float = 0.0
    first_failure: Optional[str] = None

    @property
    def failed(self) -> int:
        return self.cases - self.passed


@dataclass
class VerificationReport:
    """Per export: cases, passed, failed, worst deviation and first failure."""

    path: str
    module: str
    exports: Dict[str, ExportResult] = field(default_factory=dict)

    @property
    def ok(self) -> bool:
        return bool(self.exports) and all(r.failed == 0 for r in self.exports.values())

    def text(self) -> str:
        lines = ["module: %s" % self.module, "cases:  %s" % self.path]
        for name, r in self.exports.items():
            lines.append(
                "%-18s %6d cases, %6d passed, %6d failed, worst %.3g ulps"
                % (name, r.cases, r.passed, r.failed, r.worst_ulps)
            )
            if r.first_failure:
                lines.append("  first failure: " + r.first_failure)
        total = sum(r.cases for r in self.exports.values())
        failed = sum(r.failed for r in self.exports.values())
        lines.append("%d cases, %d passed, %d failed" % (total, total - failed, failed))
        return "\n".join(lines)


def default_cases_path() -> str:
    """The copy shipped beside the package, else the one of the installed tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(here, CASES_FILE_NAME)
    if os.path.exists(beside):
        return beside
    try:
        from . import _build

        return os.path.normpath(os.path.join(here, _build.CASES_DIR, CASES_FILE_NAME))
    except ImportError:
        return beside


def _bits(text: str, where: str) -> int:
    if len(text) != 16:
        raise VerificationFileError("%s: 16 hex digits expected, got %r" % (where, text))
    try:
        return int(text, 16)
    except ValueError:
        raise VerificationFileError("%s: 16 hex digits expected, got %r" % (where, text)) from None


def _integer(text: str, where: str) -> int:
    try:
        value = int(text, 10)
    except ValueError:
        raise VerificationFileError("%s: a decimal integer expected, got %r" % (where, text)) from None
    if not _arguments.INT64_MIN <= value <= _arguments.INT64_MAX:
        raise VerificationFileError("%s: %s lies outside int64" % (where, text))
    return value


def _double(bits: int) -> float:
    value: float = struct.unpack("<d", struct.pack("<Q", bits))[0]
    return value


def parse(path: str) -> Iterator[Case]:
    """The cases of a data file, in order; VerificationFileError names the
    file and line of the first fault."""
    from . import _BY_NAME

    try:
        handle = open(path, encoding="utf-8", newline="\n")
    except OSError as error:
        raise VerificationFileError("%s: cannot read the verification data: %s" % (path, error.strerror)) from None
    with handle:
        header_seen = False
        for number, raw in enumerate(handle, start=1):
            line = raw.rstrip("\n")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            if not header_seen:
                if line != HEADER:
                    raise VerificationFileError("%s: the header %r expected, got %r" % (where, HEADER, line))
                header_seen = True
                continue
            data = line.split(" # ", 1)[0]
            fields = data.split(" ")
            if len(fields) != 8:
                raise VerificationFileError("%s: 8 fields expected, got %d" % (where, len(fields)))
            export, count, idx, iout, x, y, expected, tolerance = fields
            if export not in _BY_NAME:
                raise VerificationFileError("%s: unknown export %r" % (where, export))
            case = Case(
                line=number,
                export=export,
                count=_integer(count, where + ": COUNT"),
                idx=[_integer(p, where + ": IDX") for p in idx.split(",")],
                iout=_integer(iout, where + ": IOUT"),
                x=[_bits(v, where + ": X") for v in x.split(",")],
                y_length=None if y == "X" else _integer(y, where + ": Y"),
                expected=None if expected == "*" else _bits(expected, where + ": EXPECTED"),
                tolerance=0.0 if tolerance == "0" else _double(_bits(tolerance, where + ": TOLERANCE")),
                text=line,
            )
            if case.tolerance < 0 or not math.isfinite(case.tolerance):
                raise VerificationFileError("%s: TOLERANCE must be a positive finite double" % where)
            _check_positions(case, where)
            yield case
        if not header_seen:
            raise VerificationFileError("%s: no header %r: not a verification data file" % (path, HEADER))


class _Cells:
    """The length of a host vector, for the binding's position checks."""

    def __init__(self, name: str, length: int) -> None:
        self.name, self.length = name, length

    position = _arguments.HostVector.position


def _check_positions(case: Case, where: str) -> None:
    from . import _BY_NAME

    export = _BY_NAME[case.export]
    if len(case.idx) < export.positions:
        raise VerificationFileError("%s: IDX: %s reads %d positions" % (where, case.export, export.positions))
    x = _Cells("X", len(case.x))
    y = x if case.y_length is None else _Cells("Y", case.y_length)
    try:
        _arguments.check_positions(export, x, y, case.idx, case.count, case.iout)  # type: ignore[arg-type]
    except IndexError as error:
        raise VerificationFileError("%s: %s" % (where, error)) from None


def _ulps(result: float, expected: float) -> float:
    if result == expected or (math.isnan(result) and math.isnan(expected)):
        return 0.0
    if not (math.isfinite(result) and math.isfinite(expected)):
        return math.inf
    return abs(result - expected) / math.ulp(expected)


def _accepted(case: Case, result_bits: int) -> bool:
    if case.expected is None or result_bits == case.expected:
        return True
    result, expected = _double(result_bits), _double(case.expected)
    if case.tolerance == 0.0:
        return math.isnan(expected) and math.isnan(result)
    return math.isfinite(result) and math.isfinite(expected) and abs(result - expected) <= case.tolerance


def run_case(module: "Module", case: Case) -> Tuple[Optional[str], int]:
    """(None when the case passes, else what went wrong; the result's bits)."""
    x = (ctypes.c_uint64 * len(case.x))(*case.x)
    y = x if case.y_length is None else (ctypes.c_uint64 * case.y_length)(*([FILL_BITS] * case.y_length))
    before = list(y)
    n = ctypes.c_int64(case.count)
    idx = (ctypes.c_int64 * len(case.idx))(*case.idx)
    iout = ctypes.c_int64(case.iout)
    as_doubles = ctypes.POINTER(ctypes.c_double)
    module.routine(case.export)(
        ctypes.cast(x, as_doubles), ctypes.byref(n), ctypes.cast(y, as_doubles), None, idx, ctypes.byref(iout), None
    )
    result = y[case.iout - 1]
    changed = [p for p in range(1, len(y) + 1) if p != case.iout and y[p - 1] != before[p - 1]]
    if changed:
        return "cell %d of %s changed" % (changed[0], "X" if case.y_length is None else "Y"), result
    if not _accepted(case, result):
        assert case.expected is not None
        return "result %016x (%.17g), expected %016x (%.17g)" % (
            result, _double(result), case.expected, _double(case.expected)), result
    return None, result


def run_file(module: "Module", path: Optional[str] = None) -> VerificationReport:
    """Runs every case of the file through the module."""
    from . import EXPORTS

    path = path or default_cases_path()
    report = VerificationReport(path=path, module=module.path)
    cases = list(parse(path))  # a malformed file reports nothing as passed
    if not cases:
        raise VerificationFileError("%s: no cases" % path)
    stats_of = {name: ExportResult() for name in EXPORTS}
    for case in cases:
        stats = stats_of[case.export]
        stats.cases += 1
        fault, result = run_case(module, case)
        if case.expected is not None:
            stats.worst_ulps = max(stats.worst_ulps, _ulps(_double(result), _double(case.expected)))
        if fault is None:
            stats.passed += 1
        elif stats.first_failure is None:
            stats.first_failure = "line %d: %s: %s" % (case.line, fault, case.text)
    report.exports = {name: stats for name, stats in stats_of.items() if stats.cases}
    return report

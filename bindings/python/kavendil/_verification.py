"""The verification data: host calls with their exact expected results, and
digests of three exports over dense grids of states.

docs/verification.md states the format; this is its one reader and judge in
Python (the C++ one is tools/verification/verification_data.cpp; both refuse the same
malformed lines with the same messages). In short, after the header
``kavendil-verification 1`` every line is a case::

    EXPORT COUNT IDX IOUT X Y EXPECTED TOLERANCE [# comment]

or a digest of an export's results over its grid::

    digest EXPORT STATES BLAKE2B-256 [# comment]
"""

from __future__ import annotations

import array
import ctypes
import hashlib
import math
import os
import re
import struct
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, BinaryIO, Dict, Iterable, List, Optional, Sequence, Tuple

from . import _arguments

if TYPE_CHECKING:
    from . import Module

HEADER = "kavendil-verification 1"
CASES_FILE_NAME = "verification-cases.txt"
# Every cell of a separate Y holds this quiet NaN before the call.
FILL_BITS = 0x7FF8DEAD0000BEEF
# Limits that keep a check's work proportional to the file's size.
MAX_LINE_BYTES = 4096
MAX_CELLS = 64

_INTEGER = re.compile(rb"0|-?[1-9][0-9]{0,18}")
_BITS = re.compile(rb"[0-9a-f]{16}")
_DIGEST = re.compile(rb"[0-9a-f]{64}")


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


@dataclass(frozen=True)
class Digest:
    line: int
    export: str
    states: int
    digest: str  # BLAKE2b-256, lower-case hex


@dataclass
class Data:
    cases: List[Case] = field(default_factory=list)
    digests: List[Digest] = field(default_factory=list)


@dataclass
class ExportResult:
    cases: int = 0
    passed: int = 0
    worst_ulps: float = 0.0
    first_failure: Optional[str] = None
    grid: str = ""  # what the dense grid found, when the data has one

    @property
    def failed(self) -> int:
        return self.cases - self.passed


@dataclass
class VerificationReport:
    """Per export: cases, passed, failed, worst deviation and first failure,
    and the dense grid's verdict."""

    path: str
    module: str
    exports: Dict[str, ExportResult] = field(default_factory=dict)
    grids_failed: int = 0

    @property
    def ok(self) -> bool:
        return bool(self.exports) and self.grids_failed == 0 and all(r.failed == 0 for r in self.exports.values())

    def text(self) -> str:
        lines = ["module: %s" % self.module, "cases:  %s" % self.path]
        for name, r in self.exports.items():
            lines.append(
                "%-18s %6d cases, %6d passed, %6d failed, worst %.3g ulps"
                % (name, r.cases, r.passed, r.failed, r.worst_ulps)
            )
            if r.first_failure:
                lines.append("  first failure: " + r.first_failure)
            if r.grid:
                lines.append("  dense grid: " + r.grid)
        total = sum(r.cases for r in self.exports.values())
        failed = sum(r.failed for r in self.exports.values())
        lines.append("%d cases, %d passed, %d failed" % (total, total - failed, failed))
        if self.grids_failed:
            lines.append("%d dense grid(s) differ" % self.grids_failed)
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


# ---------------------------------------------------------------- reading


def _quoted(text: bytes) -> str:
    shown = text[:40].decode("utf-8", "replace")
    return "'" + shown + ("...'" if len(text) > 40 else "'")


def _integer(text: bytes) -> Optional[int]:
    if not _INTEGER.fullmatch(text):
        return None
    value = int(text)
    return value if _arguments.INT64_MIN <= value <= _arguments.INT64_MAX else None


def _bits(text: bytes) -> Optional[int]:
    return int(text, 16) if _BITS.fullmatch(text) else None


def _double(bits: int) -> float:
    value: float = struct.unpack("<d", struct.pack("<Q", bits))[0]
    return value


def _case(number: int, data: bytes, text: str) -> Tuple[Optional[Case], str]:
    """One case line (comment cut off): the case, or why it is malformed."""
    fields = data.split(b" ")
    if len(fields) != 8:
        return None, "a case has 8 fields separated by single spaces, this line has %d" % len(fields)
    from . import _BY_NAME

    name = fields[0].decode("ascii", "replace")
    if name not in _BY_NAME:
        return None, "unknown export " + _quoted(fields[0])
    state, reads_count = _BY_NAME[name].state_layout, _BY_NAME[name].reads_count
    count = _integer(fields[1])
    if count is None:
        return None, "COUNT %s is not a whole number" % _quoted(fields[1])
    idx = [_integer(p) for p in fields[2].split(b",")]
    if None in idx or len(idx) > 3:
        return None, "IDX %s is not a list of one to three whole numbers" % _quoted(fields[2])
    iout = _integer(fields[3])
    if iout is None:
        return None, "IOUT %s is not a whole number" % _quoted(fields[3])
    parts = fields[4].split(b",")
    if len(parts) > MAX_CELLS:
        return None, "X has %d cells, more than %d" % (len(parts), MAX_CELLS)
    x = []
    for part in parts:
        bits = _bits(part)
        if bits is None:
            return None, "X holds %s, not 16 lower-case hex digits" % _quoted(part)
        x.append(bits)
    y_length: Optional[int] = None
    if fields[5] != b"X":
        y_length = _integer(fields[5])
        if y_length is None or not 1 <= y_length <= MAX_CELLS:
            return None, "Y %s is neither X nor a length of 1 to %d" % (_quoted(fields[5]), MAX_CELLS)
    expected = None if fields[6] == b"*" else _bits(fields[6])
    if fields[6] != b"*" and expected is None:
        return None, "EXPECTED %s is neither * nor 16 lower-case hex digits" % _quoted(fields[6])
    tolerance = 0.0
    if fields[7] != b"0":
        bits = _bits(fields[7])
        if bits is None:
            return None, "TOLERANCE %s is neither 0 nor 16 lower-case hex digits" % _quoted(fields[7])
        tolerance = _double(bits)
        if not (tolerance > 0.0 and math.isfinite(tolerance)):
            return None, "TOLERANCE %s is not a positive finite double" % _quoted(fields[7])
        if expected is None or not math.isfinite(_double(expected)):
            return None, "a TOLERANCE other than 0 needs a finite EXPECTED"

    # Every position lies inside the vectors given.
    needed = 3 if state else 1
    if len(idx) < needed:
        return None, "%s reads %d positions, IDX holds %d" % (name, needed, len(idx))
    for k, p in enumerate(idx):
        if not 1 <= p <= len(x):  # type: ignore[operator]
            return None, "IDX(%d) = %d lies outside X" % (k + 1, p)
    first = idx[2] if state else idx[0]
    two = not reads_count or count >= 2
    if two and first + 1 > len(x):  # type: ignore[operator]
        return None, "the mole fractions at %d lie outside X" % first
    y_cells = len(x) if y_length is None else y_length
    if not 1 <= iout <= y_cells:
        return None, "IOUT %d lies outside Y" % iout
    return Case(number, name, count, idx, iout, x, y_length, expected, tolerance, text), ""  # type: ignore[arg-type]


def _digest(number: int, data: bytes) -> Tuple[Optional[Digest], str]:
    fields = data.split(b" ")
    if len(fields) != 4:
        return None, "a digest has 4 fields separated by single spaces, this line has %d" % len(fields)
    name = fields[1].decode("ascii", "replace")
    if name not in GRIDS:
        return None, "no grid for %s" % _quoted(fields[1])
    states = _integer(fields[2])
    if states != GRID_STATES:
        return None, "the grid of %s has %d states, not %s" % (name, GRID_STATES, _quoted(fields[2]))
    if not _DIGEST.fullmatch(fields[3]):
        return None, "DIGEST %s is not 64 lower-case hex digits" % _quoted(fields[3])
    return Digest(number, name, states, fields[3].decode("ascii")), ""


def read_lines(lines: Iterable[bytes], path: str) -> Data:
    """The data of a file's lines (each with its LF, at most one without);
    VerificationFileError names the file and line of the first fault."""
    data = Data()
    header_seen = False
    number = 0
    for number, raw in enumerate(lines, start=1):
        where = "%s:%d: " % (path, number)
        line = raw[:-1] if raw.endswith(b"\n") else raw
        if len(line) > MAX_LINE_BYTES:
            raise VerificationFileError(where + "a line holds at most %d bytes" % MAX_LINE_BYTES)
        if b"\r" in line:
            raise VerificationFileError(where + "a carriage return: lines end in LF alone")
        stripped = line.lstrip(b" \t")
        if not stripped or stripped.startswith(b"#"):
            continue
        if not header_seen:
            if line != HEADER.encode():
                raise VerificationFileError(where + "not a verification file: the first line must be '%s'" % HEADER)
            header_seen = True
            continue
        content = line.split(b" # ", 1)[0]
        if content.startswith(b"digest "):
            digest, why = _digest(number, content)
            if digest is not None and any(d.export == digest.export for d in data.digests):
                digest, why = None, "a second digest of %s" % digest.export
            if digest is None:
                raise VerificationFileError(where + why)
            data.digests.append(digest)
            continue
        case, why = _case(number, content, line.decode("utf-8", "replace"))
        if case is None:
            raise VerificationFileError(where + why)
        data.cases.append(case)
    if not header_seen:
        raise VerificationFileError("%s: not a verification file: no line '%s'" % (path, HEADER))
    if not data.cases:
        raise VerificationFileError("%s: holds no cases" % path)
    return data


def _lines_of(handle: BinaryIO) -> Iterable[bytes]:
    while True:
        line = handle.readline(MAX_LINE_BYTES + 2)  # enough to see an overlong line
        if not line:
            return
        yield line


def read_file(path: str) -> Data:
    """Reads a data file in bounded memory a line (any input, /dev/zero too)."""
    try:
        handle = open(path, "rb")
    except OSError as error:
        raise VerificationFileError("cannot open the verification data %s: %s" % (path, error.strerror)) from None
    with handle:
        try:
            return read_lines(_lines_of(handle), path)
        except OSError as error:
            raise VerificationFileError("cannot read the verification data %s: %s" % (path, error.strerror)) from None


def parse(path: str) -> List[Case]:
    """The cases of a data file, in order."""
    return read_file(path).cases


# ---------------------------------------------------------------- judging


def accepted(case: Case, result_bits: int) -> bool:
    """TOLERANCE 0: the same bits, or any NaN for a NaN. Otherwise a finite
    result within the tolerance of the (finite) expected value."""
    if case.expected is None or result_bits == case.expected:
        return True
    result, expected = _double(result_bits), _double(case.expected)
    if case.tolerance == 0.0:
        return math.isnan(expected) and math.isnan(result)
    return math.isfinite(result) and abs(result - expected) <= case.tolerance


def _ulps(result: float, expected: float) -> float:
    if result == expected or (math.isnan(result) and math.isnan(expected)):
        return 0.0
    if not (math.isfinite(result) and math.isfinite(expected)):
        return math.inf
    return abs(result - expected) / _ulp(expected)


def _ulp(x: float) -> float:
    """math.ulp of a finite x, on every CPython (math has it from 3.9)."""
    if x == 0.0:
        return math.ldexp(1.0, -1074)
    return math.ldexp(1.0, max(math.frexp(x)[1] - 53, -1074))


def run_case(module: "Module", case: Case) -> Tuple[Optional[str], int]:
    """(None when the case passes, else what went wrong; the result's bits)."""
    x = (ctypes.c_uint64 * len(case.x))(*case.x)
    y = x if case.y_length is None else (ctypes.c_uint64 * case.y_length)(*([FILL_BITS] * case.y_length))
    before = list(y)
    n = ctypes.c_int64(case.count)
    idx = (ctypes.c_int64 * 3)(*(case.idx + [1] * (3 - len(case.idx))))
    iout = ctypes.c_int64(case.iout)
    as_doubles = ctypes.POINTER(ctypes.c_double)
    module.routine(case.export)(
        ctypes.cast(x, as_doubles), ctypes.byref(n), ctypes.cast(y, as_doubles), None, idx, ctypes.byref(iout), None
    )
    result = y[case.iout - 1]
    changed = [p for p in range(1, len(y) + 1) if p != case.iout and y[p - 1] != before[p - 1]]
    if changed:
        return "cell %d of %s changed" % (changed[0], "X" if case.y_length is None else "Y"), result
    if case.y_length is not None and list(x) != case.x:
        return "X changed", result
    if not accepted(case, result):
        assert case.expected is not None
        return "result %016x (%.17g), expected %016x (%.17g)" % (
            result, _double(result), case.expected, _double(case.expected)), result
    return None, result


# ---------------------------------------------------------------- the dense grids
#
# Each grid is a product of two short axes of doubles, drawn by SplitMix64
# (integer arithmetic only, so every language draws the same doubles) from
# ranges of bit patterns or evenly in [0, 1). The result of every state,
# as the little-endian bytes of its bits, goes through BLAKE2b-256 in the
# order: outer axis first, inner axis fastest.

_MASK = (1 << 64) - 1


def _draws(seed: int) -> Iterable[int]:
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & _MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
        yield z ^ (z >> 31)


def _pattern(value: float) -> int:
    bits: int = struct.unpack("<Q", struct.pack("<d", value))[0]
    return bits


def _axis(seed: int, segments: Sequence[Tuple[float, float, int]]) -> List[float]:
    """Per segment (low, high, n): n doubles evenly over the bit patterns
    from low to high (both positive), or, for (0, 1), evenly in [0, 1);
    a negative n flips the sign of every other draw."""
    draws = iter(_draws(seed))
    out: List[float] = []
    for low, high, n in segments:
        a, b = _pattern(low), _pattern(high)
        for k in range(abs(n)):
            r = next(draws)
            if (low, high) == (0.0, 1.0):
                value = (r >> 11) * 2.0**-53
            else:
                value = _double(a + r % (b - a + 1))
            out.append(-value if n < 0 and k % 2 else value)
    return out


# Temperatures for cp and cv, 2^17: most where a coefficient's term decides
# the last bits. Near 1638.5 K oxygen's d T + c cancels, so that b alone
# sets the inner sum; near 2293.7 K nitrogen's does; near 2294.3 K and
# 2189.1 K each cubic has its root, where every term weighs.
_TEMPERATURES = (
    (1638.3, 1638.7, 65536),
    (200.0, 3000.0, 16384),
    (1e-3, 1e8, 16384),
    (2293.46, 2293.86, 16384),
    (2294.2, 2294.4, 8192),
    (2189.0, 2189.1, 8192),
)


def _compositions() -> List[Tuple[float, float]]:
    """2^9 compositions: pure, air, half and half, 254 that sum to 1 and 254
    pairs drawn apart, each in [0, 1)."""
    u = _axis(2, ((0.0, 1.0, 254),))
    v = _axis(3, ((0.0, 1.0, 508),))
    return ([(1.0, 0.0), (0.0, 1.0), (0.79, 0.21), (0.5, 0.5)] + [(a, 1.0 - a) for a in u]
            + list(zip(v[0::2], v[1::2])))


def _fractions(seed: int) -> List[float]:
    """2^13 fractions for the molar mass: 0 and 1, then 4094 in [0, 1) and
    4096 of either sign from 1e-30 to 1e30."""
    return [0.0, 1.0] + _axis(seed, ((0.0, 1.0, 4094), (1e-30, 1e30, -4096)))


GRIDS = ("XT48IF_PUAVMOLW", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV")
GRID_STATES = 2**26  # each


def grid_axes(export: str) -> Tuple[List[Tuple[float, float]], List[float]]:
    """(outer, inner): for the molar mass the outer axis gives z1 and the
    inner z2 (each call X = (z1, z2)); for cp and cv the outer axis gives
    (z1, z2) and the inner T (X = (T, 0, z1, z2))."""
    if export == "XT48IF_PUAVMOLW":
        return [(z, 0.0) for z in _fractions(4)], _fractions(5)
    return _compositions(), _axis(1, _TEMPERATURES)


def _grid_digest(module: "Module", export: str) -> Optional[str]:
    vector = getattr(module, "_vector", None)
    if vector is None or struct.pack("=d", 1.0) != struct.pack("<d", 1.0):
        return None  # no compiled loop, or a big-endian host, whose results hash as other bytes
    from . import EXPORTS

    which = EXPORTS.index(export)
    exports = module._exports  # type: ignore[attr-defined]
    outer, inner = grid_axes(export)
    hasher = hashlib.blake2b(digest_size=32)
    axis = array.array("d", inner)
    results = array.array("d", bytes(8 * len(inner)))
    for z1, z2 in outer:
        if export == "XT48IF_PUAVMOLW":  # X = (z1, z2): the inner axis gives z2
            vector.evaluate(exports, which, 2, 0.0, z1, axis, results, None)
        else:  # X = (T, 0, z1, z2): the inner axis gives T
            vector.evaluate(exports, which, 2, axis, z1, z2, results, None)
        hasher.update(results.tobytes())
    return hasher.hexdigest()


# ---------------------------------------------------------------- the report


def run_file(module: "Module", path: Optional[str] = None) -> VerificationReport:
    """Runs every case of the file through the module, then its digests."""
    from . import EXPORTS

    path = path or default_cases_path()
    report = VerificationReport(path=path, module=module.path)
    data = read_file(path)  # a malformed file reports nothing as passed
    stats_of = {name: ExportResult() for name in EXPORTS}
    for case in data.cases:
        stats = stats_of[case.export]
        stats.cases += 1
        fault, result = run_case(module, case)
        if case.expected is not None:
            stats.worst_ulps = max(stats.worst_ulps, _ulps(_double(result), _double(case.expected)))
        if fault is None:
            stats.passed += 1
        elif stats.first_failure is None:
            stats.first_failure = "line %d: %s: %s" % (case.line, fault, case.text)
    for digest in data.digests:
        found = _grid_digest(module, digest.export)
        stats = stats_of[digest.export]
        if found is None:
            stats.grid = "not run: it needs the package's compiled loop (kavendil._vector)"
        elif found == digest.digest:
            stats.grid = "%d states, the digest matches" % digest.states
        else:
            report.grids_failed += 1
            stats.grid = "%d states, digest %s, expected %s (line %d): some result differs" % (
                digest.states, found, digest.digest, digest.line)
    report.exports = {name: stats for name, stats in stats_of.items() if stats.cases or stats.grid}
    return report

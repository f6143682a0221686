"""Checks and conversions of the arguments a caller hands to the binding.

The module checks nothing: it has no lengths to check against. The binding
has them, so every position, count and vector is checked here before the
module is called, and each refusal names the argument and the bound.
"""

from __future__ import annotations

import ctypes
import numbers
import operator
from dataclasses import dataclass
from collections.abc import Sequence
from typing import Any, List, Optional

INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1

# Buffer formats that mean one native double a cell.
_DOUBLE_FORMATS = frozenset({"d", "<d", "=d", "@d"})
_INT64_FORMATS = frozenset({"q", "<q", "=q", "@q", "l", "<l", "=l", "@l"})


@dataclass(frozen=True)
class Export:
    """One of the five exports: what its position vector holds and whether
    it reads the component count."""

    name: str
    state_layout: bool  # IDX = (temperature, second input, first fraction)
    reads_count: bool

    @property
    def positions(self) -> int:
        return 3 if self.state_layout else 1

    def fractions_read(self, count: int) -> int:
        """How many mole fractions a call with this count reads."""
        if not self.reads_count:
            return 2
        return min(max(count, 0), 2)


def int64(value: Any, name: str) -> int:
    """An integer within int64, else TypeError or OverflowError."""
    if isinstance(value, bool) or not _is_integer(value):
        raise TypeError("%s: an integer expected, got %s" % (name, type(value).__name__))
    number = operator.index(value)
    if not INT64_MIN <= number <= INT64_MAX:
        raise OverflowError("%s = %d lies outside int64 (%d to %d)" % (name, number, INT64_MIN, INT64_MAX))
    return number


def _is_integer(value: Any) -> bool:
    try:
        operator.index(value)
    except TypeError:
        return False
    return True


def real(value: Any, name: str) -> float:
    """A real number as a double, else TypeError (OverflowError for an
    integer beyond the doubles)."""
    if type(value) is float:  # the common case, without the ABC check
        return value
    if isinstance(value, (bool, str, bytes)) or not isinstance(value, numbers.Real):
        raise TypeError("%s: a real number expected, got %s" % (name, type(value).__name__))
    try:
        return float(value)
    except OverflowError:
        raise OverflowError("%s: an integer beyond the largest double" % name) from None


def double_buffer(value: Any, name: str) -> Optional[memoryview]:
    """A memoryview of a contiguous buffer of doubles, None when the value
    has no buffer; TypeError for a buffer of anything but doubles."""
    try:
        view = memoryview(value)
    except TypeError:
        return None
    if view.format not in _DOUBLE_FORMATS or view.itemsize != 8:
        raise TypeError(
            "%s: a buffer of doubles (format 'd') expected, got format %r of %d bytes a cell"
            % (name, view.format, view.itemsize)
        )
    if not view.c_contiguous:
        raise ValueError("%s: a contiguous buffer of doubles expected" % name)
    return view


class HostVector:
    """A host vector of doubles as the module sees it: a ctypes array that
    shares the caller's buffer, or a copy of a list that is written back."""

    def __init__(self, value: Any, name: str, writable: bool) -> None:
        self.name = name
        self._list: Optional[List[Any]] = None
        view = double_buffer(value, name)
        if view is not None:
            count = view.nbytes // 8
            if view.readonly:
                if writable:
                    raise TypeError("%s: a writable buffer of doubles expected, got a read-only one" % name)
                self.cells = (ctypes.c_double * count).from_buffer_copy(view)
            else:
                self.cells = (ctypes.c_double * count).from_buffer(view)
            self.length = count
            return
        if writable and not isinstance(value, list):
            raise TypeError(
                "%s: a list or a writable buffer of doubles expected, got %s" % (name, type(value).__name__)
            )
        if not writable and not isinstance(value, (list, tuple)):
            raise TypeError(
                "%s: a list, a tuple or a buffer of doubles expected, got %s" % (name, type(value).__name__)
            )
        numbers_ = [real(v, "%s(%d)" % (name, i)) for i, v in enumerate(value, start=1)]
        self.cells = (ctypes.c_double * len(numbers_))(*numbers_)
        self.length = len(numbers_)
        if writable:
            self._list = value

    def position(self, value: int, what: str, last: Optional[int] = None) -> None:
        """Refuses a 1-based position (and the cells up to ``last``) outside
        the vector with IndexError."""
        end = value if last is None else last
        if value < 1 or end > self.length:
            cells = "%s(%d)" % (self.name, value) if last is None else "%s(%d) to %s(%d)" % (
                self.name, value, self.name, last)
            raise IndexError("%s = %d: %s lies outside %s (positions 1 to %d)" % (
                what, value, cells, self.name, self.length))

    def write_back(self, position: int) -> None:
        """Copies the one result cell back into a list the caller passed."""
        if self._list is not None:
            self._list[position - 1] = self.cells[position - 1]


def positions(value: Any, export: Export) -> List[int]:
    """The entries of IDX the export reads, each within int64."""
    try:
        view = memoryview(value)
    except TypeError:
        view = None
    if view is not None:
        if view.format not in _INT64_FORMATS or view.itemsize != 8:
            raise TypeError("IDX: a buffer of int64 expected, got format %r" % view.format)
        value = view.tolist()
    elif isinstance(value, (str, bytes)) or not isinstance(value, Sequence):
        raise TypeError("IDX: a sequence of positions expected, got %s" % type(value).__name__)
    if len(value) < export.positions:
        raise ValueError("IDX: %s reads %d positions, got %d" % (export.name, export.positions, len(value)))
    return [int64(value[k], "IDX(%d)" % (k + 1)) for k in range(export.positions)]


def check_positions(export: Export, x: HostVector, y: HostVector, idx: List[int], count: int, iout: int) -> None:
    """Every cell the call reads lies in X and the result cell in Y. IDX(2)
    of the state layout names a cell that is never read: it is free."""
    if export.state_layout:
        x.position(idx[0], "IDX(1)")
        first, what = idx[2], "IDX(3)"
    else:
        first, what = idx[0], "IDX(1)"
    read = export.fractions_read(count)
    x.position(first, what, None if read < 2 else first + 1)
    y.position(iout, "IOUT")

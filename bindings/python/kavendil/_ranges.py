"""Where each correlation holds, from the validity table the build copied
into _build.py (tools/loader/validity.txt), and the RangeWarning a
friendly call gives outside it."""

from __future__ import annotations

import math
import os
import sys
import warnings
from typing import Any, Optional, Tuple

try:
    from ._build import VALIDITY
except ImportError:  # a bare source checkout: nothing is checked
    VALIDITY = {}

from ._inputs import SUM_TOLERANCE

Ranges = Tuple[float, float, float, float]  # nitrogen low, high, oxygen low, high; NaN: everywhere

_NAMES = {
    "XT48IF_PUGHCAPM": "cp",
    "XT48IF_PUGHCAPMCV": "cv",
    "XT48IF_PUGENTHM": "enthalpy",
    "XT48IF_PUGVISC": "viscosity",
}
_COUNTED = ("XT48IF_PUGENTHM", "XT48IF_PUGVISC")
_EVERYWHERE = (math.nan, math.nan)


class RangeWarning(UserWarning):
    """A temperature outside the range where a property's correlation holds."""


def of(export: str, count: int) -> Optional[Ranges]:
    """The ranges for a call of ``export`` summing over ``count`` components
    (a component not summed over holds everywhere); None for no checks."""
    if export == "XT48IF_PUAVMOLW":
        return (math.nan,) * 4
    entry = VALIDITY.get(export)
    if entry is None:
        return (math.nan,) * 4
    nitrogen, oxygen, _ = entry
    if export in _COUNTED:
        nitrogen = nitrogen if count >= 1 else _EVERYWHERE
        oxygen = oxygen if count >= 2 else _EVERYWHERE
    return (float(nitrogen[0]), float(nitrogen[1]), float(oxygen[0]), float(oxygen[1]))


def refused(T: float, z1: float, z2: float) -> bool:
    """What the compiled loop refuses, state by state."""
    if not (math.isfinite(T) and math.isfinite(z1) and math.isfinite(z2)):
        return True
    if not (0.0 <= z1 <= 1.0 and 0.0 <= z2 <= 1.0):
        return True
    off = (z1 + z2) - 1.0
    return off > SUM_TOLERANCE or off < -SUM_TOLERANCE


def _within(T: float, low: float, high: float) -> bool:
    return not (T < low) and not (T > high)


def outside(ranges: Ranges, T: float, z1: float, z2: float) -> bool:
    return (z1 != 0.0 and not _within(T, ranges[0], ranges[1])) or (z2 != 0.0 and not _within(T, ranges[2], ranges[3]))


def describe(export: str) -> str:
    """Where the correlation of ``export`` holds, in words."""
    nitrogen, oxygen, what = VALIDITY[export]
    if nitrogen == oxygen:
        span = "%g K to %g K" % nitrogen
    else:
        span = "%g K to %g K for nitrogen, %g K to %g K for oxygen" % (nitrogen + oxygen)
    return "%s %s (%s)" % (_NAMES[export], span, what)


def warn(export: str, ranges: Ranges, count: int, total: int, where: str, T: float) -> None:
    if total == 1:
        message = "%s = %r K lies outside the range where the correlation holds: %s" % (where, T, describe(export))
    else:
        message = "%d of %d temperatures (the first %s = %r K) lie outside the range where the correlation holds: %s" % (
            count, total, where, T, describe(export))
    warnings.warn(message, RangeWarning, stacklevel=_caller_level())


def warn_from_loop(which: int, count: int, outside: int, first: int, T: Any) -> None:
    """The warning of the compiled friendly call on the array T."""
    from . import EXPORTS
    from ._inputs import name_at, source_index

    export = EXPORTS[which]
    where = name_at("T", source_index(first, T.shape, T.shape))
    warn(export, of(export, count), outside, T.size, where, float(T.flat[first]))


def _caller_level() -> int:
    """The stack level of the first frame outside this package: the
    warning names the caller's line."""
    here = os.path.dirname(os.path.abspath(__file__))
    frame, level = sys._getframe(1), 1
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == here:
        frame, level = frame.f_back, level + 1
    return level

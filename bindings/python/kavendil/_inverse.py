"""The temperature from the enthalpy: the inverse of the module's
enthalpy (both components) where it rises with T.

H(T) = S(T)·0.001·(T − 273.1499938964844 K), S the fraction-weighted cubic
of each component. Its derivative S(T) + S'(T)·(T − Tref) is positive from
0 K up to the peak of H, which lies near 1561 K for oxygen and 1657 K for
nitrogen; a mixture's H is the fraction-weighted sum of the components', so
it rises from 0 K up to the lower of the two peaks at least. That range,
[0 K, T_top] with T_top oxygen's peak as the module computes it, is where
the inverse is taken, for every composition; an h outside [H(0 K), H(T_top)]
raises ValueError.

The search is a bisection over the doubles themselves: a non-negative
double's bits, read as an integer, order the doubles, so 63 halvings of
[0, T_top] leave two neighbours lo < hi with H(lo) < h <= H(hi). The
module's H is not monotone at the ulp level everywhere (rounding of S and
of T − Tref), so the doubles within WINDOW steps of that pair are compared
too: the result is the double among them whose H is nearest h, and of
several equally near (H is flat over runs of doubles in places) the lowest.
For h = H(T) that gives H(T') == h exactly (checked on 10^5 round trips),
with T' within 4 doubles of T from 200 K to 1000 K and within 20 from 50 K
to 1500 K; below and above, H is flat over longer runs of doubles (near
0 K, where the doubles are dense, and near the peak, where H' goes to 0),
and T' is the lowest double of the run sharing h.
"""

from __future__ import annotations

import array
import math
import struct
import sys
from typing import Any, Tuple

from . import _inputs, _ranges

WINDOW = 64
_ENTHALPY = 1  # the export's ordinal


def _bits(value: float) -> int:
    return struct.unpack("<q", struct.pack("<d", value))[0]


def _double(bits: int) -> float:
    return struct.unpack("<d", struct.pack("<q", bits))[0]


def _top(module: Any) -> float:
    """The peak of the module's H for pure oxygen, the lower one, found by
    a golden-section search (cached on the module)."""
    top = getattr(module, "_enthalpy_top", None)
    if top is not None:
        return top
    peaks = []
    for z1, z2 in ((1.0, 0.0), (0.0, 1.0)):
        a, b = 300.0, 5000.0
        g = (math.sqrt(5.0) - 1.0) / 2.0
        for _ in range(200):
            c, d = b - g * (b - a), a + g * (b - a)
            if module._one(_ENTHALPY, 2, c, z1, z2) < module._one(_ENTHALPY, 2, d, z1, z2):
                a = c
            else:
                b = d
        peaks.append(a)
    module._enthalpy_top = min(peaks)
    return module._enthalpy_top


def _scalar(module: Any, h: float, z1: float, z2: float, top: float, name: str) -> float:
    H = lambda bits: module._one(_ENTHALPY, 2, _double(bits), z1, z2)  # noqa: E731
    low, high = H(0), H(_bits(top))
    if not math.isfinite(h):
        raise ValueError("%s = %r: not a finite number" % (name, h))
    if not low <= h <= high:
        raise ValueError(
            "%s = %r kJ/mol lies outside %r to %r kJ/mol, the enthalpies from 0 K to %.6g K where the enthalpy"
            " rises with T" % (name, h, low, high, top))
    lo, hi = 0, _bits(top)
    if H(lo) >= h:
        hi = lo
    while hi - lo > 1:
        mid = lo + (hi - lo) // 2
        if H(mid) < h:
            lo = mid
        else:
            hi = mid
    best, best_off = hi, abs(H(hi) - h)
    for bits in range(max(lo - WINDOW, 0), min(hi + WINDOW, _bits(top)) + 1):
        off = abs(H(bits) - h)
        if off < best_off or (off == best_off and bits < best):
            best, best_off = bits, off
    return _double(best)


def _numpy_search(module: Any, numpy: Any, h: Any, z1: Any, z2: Any, top: float, states: Any) -> Any:
    def H(bits: Any) -> Any:
        out = numpy.empty(bits.shape)
        module._many(_ENTHALPY, 2, _Flat(bits.view(numpy.float64), z1, z2), out, None)
        return out

    zero = numpy.zeros(h.shape, dtype=numpy.int64)
    top_bits = numpy.full(h.shape, _bits(top), dtype=numpy.int64)
    low, high = H(zero), H(top_bits)
    bad = ~numpy.isfinite(h) | ~(h >= low) | ~(h <= high)
    if bad.any():
        flat = int(numpy.flatnonzero(bad.ravel())[0])
        where = _inputs.name_at("h", _inputs.source_index(flat, states.shape, states.T_shape))
        _scalar(module, float(h.ravel()[flat]), float(z1.ravel()[flat]), float(z2.ravel()[flat]), top, where)
    lo, hi = zero.copy(), top_bits.copy()
    at_zero = low >= h
    hi[at_zero] = 0
    while True:
        open_ = hi - lo > 1
        if not open_.any():
            break
        mid = lo + (hi - lo) // 2
        below = H(mid) < h
        lo = numpy.where(open_ & below, mid, lo)
        hi = numpy.where(open_ & ~below, mid, hi)
    best = hi.copy()
    best_off = numpy.abs(H(hi) - h)
    for step in range(-WINDOW - 1, WINDOW + 1):
        bits = numpy.clip(hi + step, 0, _bits(top))
        off = numpy.abs(H(bits) - h)
        better = (off < best_off) | ((off == best_off) & (bits < best))
        best = numpy.where(better, bits, best)
        best_off = numpy.where(better, off, best_off)
    return best.view(numpy.float64)


class _Flat:
    """States for the loops: arrays of one shape."""

    def __init__(self, T: Any, z1: Any, z2: Any) -> None:
        self.T, self.z1, self.z2 = T, z1, z2
        self.numpy = sys.modules.get("numpy")

    def values(self, which: str) -> Any:
        return getattr(self, which).ravel().tolist()


def temperature_from_enthalpy(module: Any, h: Any, z: Any) -> Any:
    states = _inputs.states(h, z)  # h takes the place of T: the same shapes and checks of z
    ranges = _ranges.of("XT48IF_PUGENTHM", 2)
    top = _top(module)
    if states.numpy is not None:
        numpy = states.numpy
        z1 = numpy.broadcast_to(numpy.float64(states.z1) if isinstance(states.z1, float) else states.z1, states.shape)
        z2 = numpy.broadcast_to(numpy.float64(states.z2) if isinstance(states.z2, float) else states.z2, states.shape)
        hs = numpy.broadcast_to(states.T, states.shape)
        if states.z_shape is not None:
            _check_fractions(states)
        T = _numpy_search(module, numpy, hs, numpy.ascontiguousarray(z1), numpy.ascontiguousarray(z2), top, states)
        _warn(ranges, T.ravel().tolist(), z1.ravel().tolist(), z2.ravel().tolist(), states)
        return T.reshape(states.shape)
    hs, z1s, z2s = states.values("T"), states.values("z1"), states.values("z2")
    if states.z_shape is not None:
        _check_fractions(states)
    T = [
        _scalar(module, hs[i], z1s[i], z2s[i], top,
                "h" if states.kind == "float" else _inputs.name_at("h", (i,)))
        for i in range(len(hs))
    ]
    _warn(ranges, T, z1s, z2s, states)
    if states.kind == "float":
        return T[0]
    if states.kind == "array":
        return array.array("d", T)
    return T


def _check_fractions(states: Any) -> None:
    z1s, z2s = states.values("z1"), states.values("z2")
    for i in range(len(z1s)):
        if _ranges.refused(0.0, z1s[i], z2s[i]):
            raise states.refusal(i)


def _warn(ranges: Tuple[float, ...], T: Any, z1: Any, z2: Any, states: Any) -> None:
    out = [i for i in range(len(T)) if _ranges.outside(ranges, T[i], z1[i], z2[i])]
    if out:
        where = "T" if len(T) == 1 and states.kind == "float" else _inputs.name_at("T", (out[0],))
        _ranges.warn("XT48IF_PUGENTHM", ranges, len(out), len(T), where, T[out[0]])

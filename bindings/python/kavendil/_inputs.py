"""The inputs of the friendly functions: temperatures and compositions as
numbers, sequences or arrays, broadcast against each other, and checked.

A composition is a pair (z_N2, z_O2) or an array whose last axis has length
2; temperatures and compositions broadcast by numpy's rules (without numpy:
one-dimensional sequences of equal length, or one of them single). Each
fraction must be finite and lie between 0 and 1, the two must sum to 1
within SUM_TOLERANCE, and each temperature must be finite: ValueError,
naming the element, otherwise.
"""

from __future__ import annotations

import array
import math
import numbers
import sys
from collections.abc import Mapping, Set
from typing import Any, List, Optional, Tuple

SUM_TOLERANCE = 1e-6


def basis_is_mass(basis: Any) -> bool:
    if basis == "molar":
        return False
    if basis == "mass":
        return True
    raise ValueError("basis = %r: 'molar' or 'mass' expected" % (basis,))


def real(value: Any, name: str) -> float:
    """A real number as a double, else TypeError (OverflowError naming it
    for an integer beyond the doubles)."""
    if type(value) is float:
        return value
    if isinstance(value, (bool, str, bytes)) or not isinstance(value, numbers.Real):
        raise TypeError("%s: a real number expected, got %s" % (name, type(value).__name__))
    try:
        return float(value)
    except OverflowError:
        raise OverflowError("%s: %s lies beyond the largest double" % (name, _short(value))) from None


def _short(value: Any) -> str:
    text = str(value)
    return text if len(text) <= 24 else "%s...(%d digits)" % (text[:12], len(text.lstrip("-")))


def check_pair(z1: float, z2: float, name: str = "z") -> None:
    """Refuses a composition the friendly functions do not evaluate."""
    for k, value in enumerate((z1, z2)):
        element = "%s[%d]" % (name, k) if name == "z" else "%s, %d]" % (name[:-1], k)
        if not math.isfinite(value):
            raise ValueError("%s = %r: not a finite number" % (element, value))
        if not 0.0 <= value <= 1.0:
            raise ValueError("%s = %r: a mole fraction must lie between 0 and 1" % (element, value))
    off = (z1 + z2) - 1.0
    if off > SUM_TOLERANCE or off < -SUM_TOLERANCE:
        raise ValueError(
            "%s = (%r, %r): the mole fractions sum to %.15g, not 1 (within %g)" % (name, z1, z2, z1 + z2, SUM_TOLERANCE)
        )


def check_temperature(T: float, name: str = "T") -> None:
    if not math.isfinite(T):
        raise ValueError("%s = %r: not a finite number" % (name, T))


def _refuse_kind(value: Any, name: str) -> None:
    if isinstance(value, (Mapping, Set)):
        raise TypeError("%s: a %s has no order of values; a sequence or an array expected" % (name, type(value).__name__))
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(value, numpy.ma.MaskedArray):
        raise TypeError("%s: a masked array is not evaluated (its masked cells would be); pass"
                        " %s[~%s.mask] or %s.filled(...)" % (name, name, name, name))


def pair(z: Any) -> Optional[Tuple[float, float]]:
    """(z1, z2) when z is one composition, None when it is an array of them."""
    if type(z) is tuple and len(z) == 2 and type(z[0]) is float and type(z[1]) is float:
        return z
    _refuse_kind(z, "z")
    if isinstance(z, (str, bytes)) or not hasattr(z, "__len__") or not hasattr(z, "__getitem__"):
        raise TypeError("z: a pair of mole fractions (z_N2, z_O2) or an array of pairs expected, got %s"
                        % type(z).__name__)
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(z, numpy.ndarray):
        if z.ndim == 1 and z.shape[0] == 2:
            return real(z[0], "z[0]"), real(z[1], "z[1]")
        return None
    if len(z) == 2 and not any(isinstance(v, (list, tuple)) or hasattr(v, "__len__") for v in (z[0], z[1])):
        return real(z[0], "z[0]"), real(z[1], "z[1]")
    if len(z) > 0 and all(hasattr(v, "__len__") and not isinstance(v, (str, bytes)) for v in z):
        return None
    if len(z) != 2:
        raise ValueError("z: exactly two mole fractions (z_N2, z_O2) expected, got %d" % len(z))
    return real(z[0], "z[0]"), real(z[1], "z[1]")


def name_at(name: str, index: Tuple[int, ...]) -> str:
    return name if not index else "%s[%s]" % (name, ", ".join(str(i) for i in index))


def source_index(flat: int, shape: Tuple[int, ...], own: Tuple[int, ...]) -> Tuple[int, ...]:
    """The index into an input of shape ``own`` of the state at ``flat`` in
    the broadcast ``shape``."""
    index = []
    for size in reversed(shape):
        index.append(flat % size if size else 0)
        flat = flat // size if size else 0
    index.reverse()
    tail = index[len(index) - len(own):] if own else []
    return tuple(0 if n == 1 else i for i, n in zip(tail, own))


class States:
    """Temperatures and compositions ready for the loops: T, z1, z2 each a
    float (the same everywhere) or a buffer of doubles of ``shape``."""

    def __init__(self) -> None:
        self.T: Any = 0.0
        self.z1: Any = 0.0
        self.z2: Any = 0.0
        self.shape: Tuple[int, ...] = ()
        self.T_shape: Tuple[int, ...] = ()
        self.z_shape: Optional[Tuple[int, ...]] = None  # None: one pair
        self.kind = "float"  # what comes back: float, list, array (array('d')), numpy
        self.numpy: Any = None

    def results(self) -> Any:
        if self.numpy is not None:
            return self.numpy.empty(self.shape)
        return array.array("d", bytes(8 * _size(self.shape)))

    def wrap(self, results: Any) -> Any:
        if self.kind == "list":
            return results.tolist()
        if self.kind == "float":
            return float(results[()] if self.numpy is not None else results[0])
        return results

    def values(self, which: str) -> List[float]:
        """One input as a flat list over every state (for the ctypes loop)."""
        value = getattr(self, which)
        n = _size(self.shape)
        if isinstance(value, float):
            return [value] * n
        if self.numpy is not None:
            return value.ravel().tolist()
        return list(value)

    def value_at(self, which: str, flat: int) -> float:
        value = getattr(self, which)
        if isinstance(value, float):
            return value
        if self.numpy is not None:
            return float(value[numpy_index(flat, self.shape)])
        return value[flat]

    def refusal(self, flat: int) -> ValueError:
        """The ValueError for the refused state at ``flat``, naming the element."""
        t_index = source_index(flat, self.shape, self.T_shape)
        T, z1, z2 = self.value_at("T", flat), self.value_at("z1", flat), self.value_at("z2", flat)
        try:
            if self.z_shape is None:
                check_pair(z1, z2)
            else:
                check_pair(z1, z2, name_at("z", source_index(flat, self.shape, self.z_shape)) or "z")
            check_temperature(T, name_at("T", t_index))
        except ValueError as error:
            return error
        return ValueError("state %d refused" % flat)  # not reached: the loops agree on what they refuse

    def temperature_name(self, flat: int) -> str:
        return name_at("T", source_index(flat, self.shape, self.T_shape))


def numpy_index(flat: int, shape: Tuple[int, ...]) -> Tuple[int, ...]:
    index = []
    for size in reversed(shape):
        index.append(flat % size)
        flat //= size
    return tuple(reversed(index))


def _size(shape: Tuple[int, ...]) -> int:
    n = 1
    for s in shape:
        n *= s
    return n


def states(T: Any, z: Any, with_temperature: bool = True) -> States:
    """The States of a friendly call; TypeError or ValueError for inputs it
    cannot take."""
    s = States()
    zpair = pair(z)
    numpy = sys.modules.get("numpy")
    T_numpy = numpy is not None and isinstance(T, numpy.ndarray)
    z_numpy = numpy is not None and isinstance(z, numpy.ndarray)
    if not with_temperature:
        T = 0.0
    if zpair is not None:
        s.z1, s.z2 = zpair
        check_pair(*zpair)
    if T_numpy or (z_numpy and zpair is None):
        _refuse_kind(T, "T")
        s.numpy = numpy
        s.kind = "numpy"
        t = _numpy_doubles(numpy, T, "T")
        s.T_shape = t.shape
        if zpair is not None:
            s.shape = t.shape
            s.T = t
        else:
            zz = _numpy_doubles(numpy, z, "z")
            if zz.ndim == 0 or zz.shape[-1] != 2:
                raise ValueError("z: an array whose last axis has length 2 expected, got shape %s" % (zz.shape,))
            s.z_shape = zz.shape[:-1]
            try:
                s.T, s.z1, s.z2 = numpy.broadcast_arrays(t, zz[..., 0], zz[..., 1])
            except ValueError:
                raise ValueError("T of shape %s and z of shape %s do not broadcast together"
                                 % (t.shape, zz.shape)) from None
            s.shape = s.T.shape
        return s
    # Without numpy arrays: numbers, sequences and one-dimensional buffers.
    length = None
    if type(T) is float or (isinstance(T, numbers.Real) and not isinstance(T, bool)):
        s.T = real(T, "T")
        s.kind = "float"
    else:
        s.T = _plain_doubles(T)
        s.kind = "array" if _is_buffer(T) else "list"
        length = len(s.T)
        s.T_shape = (length,)
    if zpair is None:
        z1, z2 = array.array("d"), array.array("d")
        for i, v in enumerate(z):
            if isinstance(v, (str, bytes)) or not hasattr(v, "__len__") or len(v) != 2:
                raise ValueError("z[%d]: a pair of mole fractions expected" % i)
            z1.append(real(v[0], "z[%d, 0]" % i))
            z2.append(real(v[1], "z[%d, 1]" % i))
        s.z_shape = (len(z1),)
        if s.kind == "float":
            s.kind = "list"
        if length is None or length == len(z1):
            length = len(z1)
        elif length == 1:
            length = len(z1)
        elif len(z1) != 1:
            raise ValueError("T of length %d and z of %d compositions do not broadcast together"
                             % (len(s.T), len(z1)))
        s.z1, s.z2 = _stretch(z1, length), _stretch(z2, length)
        s.T = s.T if isinstance(s.T, float) else _stretch(s.T, length)
    if length is not None:
        s.shape = (length,)
        if isinstance(s.T, float):
            s.T = array.array("d", [s.T]) * length
    return s


def _stretch(cells: Any, length: int) -> Any:
    return cells if len(cells) == length else array.array("d", cells) * length


def _is_buffer(value: Any) -> bool:
    try:
        memoryview(value)
    except TypeError:
        return False
    return True


def _numpy_doubles(numpy: Any, value: Any, name: str) -> Any:
    _refuse_kind(value, name)
    if isinstance(value, numpy.ndarray):
        if value.dtype.kind not in "fiu":
            raise TypeError("%s: an array of real numbers expected, got dtype %s" % (name, value.dtype))
        return value if value.dtype == numpy.float64 else value.astype(numpy.float64)
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return numpy.float64(real(value, name)).reshape(())
    try:
        found = numpy.asarray(value)
    except (ValueError, TypeError) as error:
        raise TypeError("%s: %s" % (name, error)) from None
    if found.dtype.kind not in "fiu":
        raise TypeError("%s: real numbers expected, got %s" % (name, found.dtype))
    return found.astype(numpy.float64)


def _plain_doubles(T: Any) -> Any:
    from ._arguments import double_buffer

    _refuse_kind(T, "T")
    view = double_buffer(T, "T")
    if view is not None:
        if view.ndim != 1:
            raise ValueError("T: a one-dimensional buffer expected, got %d dimensions" % view.ndim)
        return view
    if isinstance(T, str) or not hasattr(T, "__iter__"):
        raise TypeError(
            "T: a real number, a sequence of numbers or a buffer of doubles expected, got %s" % type(T).__name__
        )
    return array.array("d", (real(t, "T[%d]" % i) for i, t in enumerate(T)))

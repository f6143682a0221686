"""Temperatures and compositions as users hold them, turned into one grid of
states for the host library: an address and byte strides per operand, no
copy where the caller's buffer of doubles can be read as it is.

T may be a number, a list or tuple, a buffer of doubles (array('d')), a
numpy array, a pandas Series or DataFrame or an xarray DataArray; z a pair
(z_N2, z_O2), a sequence of pairs, an array whose last axis has length 2, a
two-column DataFrame (rows are states). numpy broadcasts T against z; without
numpy both are one-dimensional, of one length or one of them single. The
result comes back in the caller's kind: a float, a list, an array('d'), a
numpy array, a Series or DataFrame with the caller's index, a DataArray with
its coordinates. pandas and xarray are never imported here: an object is
recognised by the module its type comes from. Types are checked here
(TypeError); values are the host library's to judge.
"""

from __future__ import annotations

import array as _array
import ctypes as _ctypes
import numbers as _numbers
import sys as _sys
from collections.abc import Mapping as _Mapping
from collections.abc import Set as _Set
from typing import Any, Callable, Optional, Tuple

from ._arguments import real
from ._host import MAX_DIMS, Grid

try:  # where an array's first element lies: the extension's is the quicker
    from ._vector import address as _address
except ImportError:

    def _address(array: Any) -> int:
        return array.__array_interface__["data"][0]

Wrap = Callable[[Any], Any]
_DOUBLE_FORMATS = frozenset({"d", "<d", "=d", "@d"})


def _kind(value: Any) -> str:
    """'pandas', 'xarray', 'numpy' or '' for where a value's type comes from."""
    module = type(value).__module__
    if module.startswith("pandas"):
        return "pandas"
    if module.startswith("xarray"):
        return "xarray"
    if (module == "numpy" or module.startswith("numpy.")) and isinstance(value, _sys.modules["numpy"].ndarray):
        return "numpy"
    return ""


def _is_sequence(value: Any) -> bool:
    return hasattr(value, "__len__") and not isinstance(value, (str, bytes))


def _is_pair(z: Any) -> bool:
    """Whether z is one composition: two values that are not sequences."""
    return isinstance(z, (tuple, list)) and len(z) == 2 and not any(_is_sequence(v) for v in z)


class Call:
    """One call's grid, the arrays it points into (kept alive with it) and
    how its result goes back to the caller."""

    __slots__ = ("grid", "out", "wrap", "keep")

    def __init__(self) -> None:
        self.grid = Grid()
        self.out: Any = None
        self.wrap: Wrap = _identity
        self.keep: list = []


def _identity(value: Any) -> Any:
    return value


def _set(operand: Any, address: int, strides: Tuple[int, ...], ndim: int) -> None:
    operand.data = address
    operand.ndim = ndim
    for k, stride in enumerate(strides):
        operand.strides[k] = stride


def _unordered(value: Any, name: str) -> None:
    if isinstance(value, (_Mapping, _Set)):
        raise TypeError("%s: a %s has no order of values; a sequence or an array expected"
                        % (name, type(value).__name__))


def call_of(T: Any, z: Any, with_temperature: bool) -> Call:
    """The grid of (T, z); T is ignored when ``with_temperature`` is false."""
    if not with_temperature:
        T = 0.0
    _unordered(T, "T")
    _unordered(z, "z")
    kinds = (_kind(T), _kind(z))
    if "pandas" in kinds or "xarray" in kinds or "numpy" in kinds:
        return _numpy_call(T, z, kinds)
    return _plain_call(T, z)


# ---- With numpy: any shapes, broadcast; the caller's strides as they are.

def _numpy_array(numpy: Any, value: Any, name: str) -> Any:
    if isinstance(value, numpy.ma.MaskedArray):
        raise TypeError("%s: a masked array is not evaluated (its masked cells would be); pass"
                        " %s.filled(...) or the unmasked cells" % (name, name))
    if isinstance(value, numpy.ndarray):
        found = value
    else:
        try:
            found = numpy.asarray(value)
        except (TypeError, ValueError) as error:
            raise TypeError("%s: %s" % (name, error)) from None
    if found.dtype.kind not in "fiub":
        raise TypeError("%s: an array of real numbers expected, got dtype %s" % (name, found.dtype))
    if found.dtype.kind == "b":
        raise TypeError("%s: an array of real numbers expected, got dtype bool" % name)
    if found.dtype != numpy.float64 or not found.dtype.isnative:
        found = found.astype(numpy.float64)
    return found


def _numpy_call(T: Any, z: Any, kinds: Tuple[str, str]) -> Call:
    import numpy

    c = Call()
    t = _numpy_array(numpy, _values(T, kinds[0]), "T")
    zz = _numpy_array(numpy, _values(z, kinds[1]), "z")
    if zz.ndim == 0 or zz.shape[-1] != 2:
        raise ValueError("z: an array whose last axis has length 2 (z_N2, z_O2) expected, got shape %s"
                         % (zz.shape,))
    shape = _broadcast(t.shape, zz.shape[:-1])
    if shape is None:
        raise ValueError("T of shape %s and z of shape %s do not broadcast together" % (t.shape, zz.shape))
    if len(shape) > MAX_DIMS:
        raise ValueError("T and z: at most %d dimensions, got %d" % (MAX_DIMS, len(shape)))
    out = numpy.empty(shape)
    grid = c.grid
    ndim = grid.ndim = len(shape)
    for k, n in enumerate(shape):
        grid.shape[k] = n
    t_data = _address(t)
    z_data = _address(zz)
    _set(grid.T, t_data, _strides(t.shape, t.strides, ndim), t.ndim)
    z_strides = _strides(zz.shape[:-1], zz.strides[:-1], ndim)
    _set(grid.z1, z_data, z_strides, zz.ndim - 1)
    _set(grid.z2, z_data + zz.strides[-1], z_strides, zz.ndim - 1)
    grid.out = _address(out)
    for k, stride in enumerate(out.strides):
        grid.out_strides[k] = stride
    c.out = out
    c.keep = [t, zz]
    c.wrap = _wrapper(T, z, kinds, shape) if kinds[0] in ("pandas", "xarray") or kinds[1] == "pandas" else _identity
    return c


def _broadcast(a: Tuple[int, ...], b: Tuple[int, ...]) -> Optional[Tuple[int, ...]]:
    """numpy's broadcast shape of two shapes, None when they do not broadcast."""
    n = max(len(a), len(b))
    a = (1,) * (n - len(a)) + tuple(a)
    b = (1,) * (n - len(b)) + tuple(b)
    shape = []
    for x, y in zip(a, b):
        if x != y and x != 1 and y != 1:
            return None
        shape.append(y if x == 1 else x)
    return tuple(shape)


def _strides(shape: Tuple[int, ...], strides: Tuple[int, ...], ndim: int) -> Tuple[int, ...]:
    """An operand's byte strides over the grid's ndim axes: its own last
    axes, 0 along an axis it lacks or has once (broadcast)."""
    lead = ndim - len(shape)
    return (0,) * lead + tuple(0 if n == 1 else s for n, s in zip(shape, strides))


def _values(value: Any, kind: str) -> Any:
    if kind == "pandas" or kind == "xarray":
        return value.to_numpy() if hasattr(value, "to_numpy") else value.values
    return value


def _wrapper(T: Any, z: Any, kinds: Tuple[str, str], shape: Tuple[int, ...]) -> Wrap:
    """The result in the kind of the input that gave it its shape: T's, else
    the compositions' (a DataFrame of pairs gives a Series on its index)."""
    if kinds[0] == "pandas" and tuple(T.shape) == tuple(shape):
        if T.ndim == 2:
            return lambda out: type(T)(out, index=T.index, columns=T.columns)
        return lambda out: type(T)(out, index=T.index)
    if kinds[0] == "xarray" and tuple(T.shape) == tuple(shape):
        return lambda out: T.copy(data=out)
    if kinds[1] == "pandas" and z.ndim == 2 and (z.shape[0],) == tuple(shape):
        series = _sys.modules["pandas"].Series
        return lambda out: series(out, index=z.index)
    return _identity


# ---- Without numpy: numbers, sequences and one-dimensional buffers.

def _buffer(value: Any, name: str) -> Optional[Tuple[int, int, int, Any]]:
    """(address, stride, length, keep) of a one-dimensional buffer of
    doubles, None for a value without a buffer."""
    if isinstance(value, _array.array):
        if value.typecode != "d":
            raise TypeError("%s: a buffer of doubles (format 'd') expected, got format %r" % (name, value.typecode))
        return value.buffer_info()[0], 8, len(value), value
    try:
        view = memoryview(value)
    except TypeError:
        return None
    if view.format not in _DOUBLE_FORMATS or view.itemsize != 8:
        raise TypeError("%s: a buffer of doubles (format 'd') expected, got format %r" % (name, view.format))
    if view.ndim != 1:
        raise ValueError("%s: a one-dimensional buffer expected, got %d dimensions" % (name, view.ndim))
    if view.readonly:
        copy = _array.array("d", view.tolist())
        return copy.buffer_info()[0], 8, len(copy), copy
    if view.c_contiguous:
        cells = (_ctypes.c_double * len(view)).from_buffer(view)
        return _ctypes.addressof(cells), 8, len(view), (view, cells)
    copy = _array.array("d", view.tolist())
    return copy.buffer_info()[0], 8, len(copy), copy


def _doubles(value: Any, name: str) -> _array.array:
    if isinstance(value, (str, bytes)) or not hasattr(value, "__iter__"):
        raise TypeError("%s: a real number, a sequence of numbers or a buffer of doubles expected, got %s"
                        % (name, type(value).__name__))
    return _array.array("d", [real(v, "%s[%d]" % (name, i)) for i, v in enumerate(value)])


def _plain_call(T: Any, z: Any) -> Call:
    c = Call()
    grid = c.grid
    keep = c.keep
    length = -1  # -1: a single state
    kind = "float"
    if isinstance(T, _numbers.Real) and not isinstance(T, bool):
        cell = _ctypes.c_double(real(T, "T"))
        keep.append(cell)
        _set(grid.T, _ctypes.addressof(cell), (0,), 0)
    else:
        found = _buffer(T, "T")
        if found is not None:
            kind = "array"
        else:
            if isinstance(T, bool):
                raise TypeError("T: a real number expected, got bool")
            cells = _doubles(T, "T")
            found = cells.buffer_info()[0], 8, len(cells), cells
            kind = "list"
        address, stride, length, held = found
        keep.append(held)
        _set(grid.T, address, (stride if length != 1 else 0,), 1)
    if _is_pair(z):
        pair = _array.array("d", (real(z[0], "z[0]"), real(z[1], "z[1]")))
        keep.append(pair)
        _set(grid.z1, pair.buffer_info()[0], (0,), 0)
        _set(grid.z2, pair.buffer_info()[0] + 8, (0,), 0)
    else:
        if isinstance(z, (str, bytes)) or not hasattr(z, "__iter__") or not hasattr(z, "__len__"):
            raise TypeError("z: a pair of mole fractions (z_N2, z_O2) or a sequence of pairs expected, got %s"
                            % type(z).__name__)
        if len(z) != 2 and not any(_is_sequence(v) for v in z):
            raise ValueError("z: exactly two mole fractions (z_N2, z_O2) expected, got %d" % len(z))
        pairs = _array.array("d")
        for i, v in enumerate(z):
            if isinstance(v, (str, bytes)) or not hasattr(v, "__len__") or len(v) != 2:
                raise ValueError("z[%d]: a pair of mole fractions (z_N2, z_O2) expected" % i)
            pairs.append(real(v[0], "z[%d, 0]" % i))
            pairs.append(real(v[1], "z[%d, 1]" % i))
        n = len(pairs) // 2
        if n == 0 and len(z) == 0 and not isinstance(z, (list, tuple)):
            raise ValueError("z: no compositions")
        keep.append(pairs)
        address = pairs.buffer_info()[0]
        stride = 16 if n != 1 else 0
        _set(grid.z1, address, (stride,), 1)
        _set(grid.z2, address + 8, (stride,), 1)
        if kind == "float":
            kind = "list"
            length = n
            grid.T.strides[0] = 0
        elif n != length and n != 1 and length != 1:
            raise ValueError("T of length %d and z of %d compositions do not broadcast together" % (length, n))
        elif length == 1:
            length = n
    if length < 0:
        grid.ndim = 0
        out = _array.array("d", [0.0])
    else:
        grid.ndim = 1
        grid.shape[0] = length
        out = _array.array("d", bytes(8 * length))
    grid.out = out.buffer_info()[0] if len(out) else 0
    grid.out_strides[0] = 8
    c.out = out
    c.wrap = _plain_wrap(kind)
    return c


def _plain_wrap(kind: str) -> Wrap:
    if kind == "float":
        return lambda out: out[0]
    if kind == "list":
        return lambda out: out.tolist()
    return _identity

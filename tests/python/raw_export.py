"""The module's exports called directly, with the test's own ctypes
prototype: the reference the package's marshalling is checked against."""

import contextlib
import ctypes
import math
import struct
import warnings

import kavendil

_PROTOTYPE = ctypes.CFUNCTYPE(
    None,
    ctypes.c_void_p,  # X
    ctypes.c_void_p,  # N
    ctypes.c_void_p,  # Y
    ctypes.c_void_p,  # ARG4
    ctypes.c_void_p,  # IDX
    ctypes.c_void_p,  # IOUT
    ctypes.c_void_p,  # ARG7
)


class RawModule:
    """The module file the package loaded, opened a second time."""

    def __init__(self, path):
        self.path = path
        self._library = ctypes.CDLL(path)

    def call(self, name, X, N, Y, IDX, IOUT):
        """Calls the export on copies of X and Y; returns the new Y as a list."""
        x = (ctypes.c_double * len(X))(*X)
        y = (ctypes.c_double * len(Y))(*Y)
        n = ctypes.c_int64(N)
        idx = (ctypes.c_int64 * len(IDX))(*IDX)
        iout = ctypes.c_int64(IOUT)
        routine = _PROTOTYPE((name, self._library))
        routine(
            ctypes.addressof(x), ctypes.addressof(n), ctypes.addressof(y), None,
            ctypes.addressof(idx), ctypes.addressof(iout), None,
        )
        return list(y)

    def state(self, name, T, z, count=2):
        """The export at one state, laid out as a host might: T at 2, z at 5."""
        X = [-1.0, T, -1.0, -1.0, z[0], z[1]]
        return self.call(name, X, count, [math.nan] * 2, [2, 1, 5], 2)[1]


def raw():
    return RawModule(kavendil.default_module().path)


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


STATE_EXPORTS = ("XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV", "XT48IF_PUGENTHM", "XT48IF_PUGVISC")
PLAIN_OF = {
    "XT48IF_PUGHCAPM": "cp",
    "XT48IF_PUGHCAPMCV": "cv",
    "XT48IF_PUGENTHM": "enthalpy",
    "XT48IF_PUGVISC": "viscosity",
}
COUNTED = ("XT48IF_PUGENTHM", "XT48IF_PUGVISC")

# Temperatures in K and compositions the tables share.
TEMPERATURES = (0.0, -0.0, 5e-324, 54.361, 77.35, 273.15, 300.0, 1000.0, 2294.3, 1e6, 1e120, 1e160,
                math.inf, -math.inf, math.nan, -40.0)
COMPOSITIONS = ((0.79, 0.21), (1.0, 0.0), (0.0, 1.0), (0.5, 0.5), (-0.25, 1.25), (0.0, 0.0))
# What the friendly functions evaluate (they refuse the rest): finite
# temperatures above 0 K, fractions between 0 and 1 that sum to 1.
FRIENDLY_TEMPERATURES = tuple(t for t in TEMPERATURES if math.isfinite(t) and t > 0.0)
FRIENDLY_COMPOSITIONS = tuple(z for z in COMPOSITIONS if min(z) >= 0 and z[0] + z[1] == 1)


@contextlib.contextmanager
def quiet():
    """Without the RangeWarnings of temperatures outside a correlation's range."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", kavendil.RangeWarning)
        yield


def enter(test, context):
    """test.enterContext(context) on every CPython (unittest has it from 3.11)."""
    value = context.__enter__()
    test.addCleanup(context.__exit__, None, None, None)
    return value

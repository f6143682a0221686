"""Properties of a nitrogen-oxygen gas mixture, from the kavendil module.

A ctypes binding to the module (kavendil.so on Linux, kavendil.dll on
Windows), standard library only. Two ways in:

Plain functions of temperature (K) and composition z = (z_N2, z_O2)::

    import kavendil
    kavendil.molar_mass((0.79, 0.21))           # g/mol
    kavendil.cp(300.0, (0.79, 0.21))            # kJ/(mol K)
    kavendil.cv([300.0, 400.0], (0.79, 0.21))   # a sequence gives a list
    kavendil.enthalpy(400.0, (0.79, 0.21))      # kJ/mol, relative to 273.15 K
    kavendil.viscosity(77.0, (1.0, 0.0), count=1)  # Pa s

The five raw routines, with host vectors and 1-based positions exactly as a
simulator calls them::

    m = kavendil.load()                         # or kavendil.load("/path/to/kavendil.so")
    X = [0.0, 0.0, 0.0, 0.0, 400.0, 0.0, 0.79, 0.21]
    Y = [0.0] * 4
    m.XT48IF_PUGENTHM(X, 2, Y, [5, 6, 7], 3)    # writes Y[2], that is Y(3)

The module is looked for in this order: the path given to load(), the path
in the environment variable KAVENDIL_MODULE, the folder of this file, and the
library folder of the installed tree. Every value comes from the module; this
file only marshals arguments.
"""

import array
import ctypes
import os
import threading

__all__ = [
    "EXPORTS",
    "MODULE_FILE_NAME",
    "Module",
    "ModuleLoadError",
    "load",
    "default_module",
    "molar_mass",
    "cp",
    "cv",
    "enthalpy",
    "viscosity",
]

MODULE_FILE_NAME = "kavendil.dll" if os.name == "nt" else "kavendil.so"

# The five exports, all with the signature
#   void f(const double *X, const int64_t *N, double *Y, const void *ARG4,
#          const int64_t *IDX, const int64_t *IOUT, void *ARG7)
EXPORTS = (
    "XT48IF_PUAVMOLW",
    "XT48IF_PUGENTHM",
    "XT48IF_PUGHCAPM",
    "XT48IF_PUGHCAPMCV",
    "XT48IF_PUGVISC",
)

_ARGTYPES = (
    ctypes.POINTER(ctypes.c_double),  # X
    ctypes.POINTER(ctypes.c_int64),  # N
    ctypes.POINTER(ctypes.c_double),  # Y
    ctypes.c_void_p,  # ARG4, passed as null
    ctypes.POINTER(ctypes.c_int64),  # IDX
    ctypes.POINTER(ctypes.c_int64),  # IOUT
    ctypes.c_void_p,  # ARG7, passed as null
)

# Folder of the module relative to this file in an installed tree; the
# install writes it here (None in the source tree).
_INSTALLED_MODULE_DIR = None

# Host vectors of the plain functions: X = (T, second state input, z1, z2),
# results to Y(1).
_STATE = (1, 2, 3)
_COMPOSITION = (3,)


class ModuleLoadError(OSError):
    """The module could not be found, loaded, or lacks an export.

    ``tried`` lists (path, reason) for every place looked at.
    """

    def __init__(self, message, tried):
        super().__init__(message)
        self.tried = list(tried)


def _candidates(path):
    """Where to look for the module, in order, as (path, origin) pairs."""
    if path is not None:
        path = os.fspath(path)
        if os.path.isdir(path):
            path = os.path.join(path, MODULE_FILE_NAME)
        return [(path, "given by the caller")]
    env = os.environ.get("KAVENDIL_MODULE")
    if env:
        return [(env, "from KAVENDIL_MODULE")]
    here = os.path.dirname(os.path.abspath(__file__))
    found = [(os.path.join(here, MODULE_FILE_NAME), "beside kavendil.py")]
    if _INSTALLED_MODULE_DIR is not None:
        installed = os.path.normpath(os.path.join(here, _INSTALLED_MODULE_DIR, MODULE_FILE_NAME))
        found.append((installed, "in the installed tree"))
    return found


def _doubles(values):
    """A C array of doubles holding the given numbers (shares memory with a
    ctypes double array or a writable array.array('d'))."""
    if isinstance(values, ctypes.Array) and values._type_ is ctypes.c_double:
        return values
    if isinstance(values, array.array) and values.typecode == "d":
        return (ctypes.c_double * len(values)).from_buffer(values)
    items = [float(v) for v in values]
    return (ctypes.c_double * len(items))(*items)


def _int64s(values):
    if isinstance(values, ctypes.Array) and values._type_ is ctypes.c_int64:
        return values
    items = [int(v) for v in values]
    return (ctypes.c_int64 * len(items))(*items)


class Module:
    """The loaded kavendil module and its five routines.

    Each raw routine is called as ``m.XT48IF_...(X, N, Y, IDX, IOUT)``: X and
    Y are host vectors (sequences of numbers; Y must be mutable, a list, an
    array.array('d') or a ctypes double array), N the component count, IDX
    the 1-based positions and IOUT the 1-based result position in Y. ARG4 and
    ARG7 are passed as null. As with any host, the positions must lie inside
    the vectors: nothing is checked by the module.
    """

    def __init__(self, path=None):
        tried = []
        for candidate, origin in _candidates(path):
            if not os.path.exists(candidate):
                tried.append((candidate, origin + ": no such file"))
                continue
            try:
                library = ctypes.CDLL(candidate)
            except OSError as error:
                tried.append((candidate, origin + ": " + str(error)))
                continue
            self.path = candidate
            self._library = library
            self._routines = {}
            for name in EXPORTS:
                try:
                    routine = getattr(library, name)
                except AttributeError:
                    raise ModuleLoadError(
                        "the kavendil module %s has no export %s" % (candidate, name),
                        [(candidate, origin + ": no export " + name)],
                    ) from None
                routine.argtypes = _ARGTYPES
                routine.restype = None
                self._routines[name] = routine
            return
        lines = "\n".join("  %s (%s)" % pair for pair in tried)
        raise ModuleLoadError("cannot load the kavendil module; tried:\n" + lines, tried)

    def __repr__(self):
        return "kavendil.Module(%r)" % self.path

    def routine(self, name):
        """The ctypes function of an export, for hosts that build their own
        arguments."""
        return self._routines[name]

    def _call(self, name, X, N, Y, IDX, IOUT):
        x = _doubles(X)
        y = _doubles(Y)
        n = ctypes.c_int64(N)
        idx = _int64s(IDX)
        iout = ctypes.c_int64(IOUT)
        self._routines[name](x, ctypes.byref(n), y, None, idx, ctypes.byref(iout), None)
        if y is not Y and not isinstance(Y, array.array):
            Y[:] = list(y)

    # The raw routines: no defaults, no checks, the host's own arguments.
    def XT48IF_PUAVMOLW(self, X, N, Y, IDX, IOUT):
        """Mean molar mass, g/mol. IDX(1) = first mole fraction."""
        self._call("XT48IF_PUAVMOLW", X, N, Y, IDX, IOUT)

    def XT48IF_PUGENTHM(self, X, N, Y, IDX, IOUT):
        """Molar enthalpy relative to 273.15 K, kJ/mol, over N components.
        IDX = (temperature, second state input, first mole fraction)."""
        self._call("XT48IF_PUGENTHM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPM(self, X, N, Y, IDX, IOUT):
        """Molar heat capacity at constant pressure, kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPMCV(self, X, N, Y, IDX, IOUT):
        """The heat capacity less 0.00813433 kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPMCV", X, N, Y, IDX, IOUT)

    def XT48IF_PUGVISC(self, X, N, Y, IDX, IOUT):
        """Viscosity, Pa s, over N components."""
        self._call("XT48IF_PUGVISC", X, N, Y, IDX, IOUT)

    # Plain functions. T is a number or a sequence of numbers (then a list is
    # returned); z is the pair (z_N2, z_O2).
    def molar_mass(self, z):
        """Mean molar mass of the mixture, g/mol."""
        z1, z2 = _pair(z)
        X = (ctypes.c_double * 4)(0.0, 0.0, z1, z2)
        return self._scalar("XT48IF_PUAVMOLW", X, 2, _COMPOSITION)

    def cp(self, T, z):
        """Molar heat capacity at constant pressure, kJ/(mol K)."""
        return self._state("XT48IF_PUGHCAPM", T, z, 2)

    def cv(self, T, z):
        """cp less 0.00813433 kJ/(mol K), the constant-volume export."""
        return self._state("XT48IF_PUGHCAPMCV", T, z, 2)

    def enthalpy(self, T, z, count=2):
        """Molar enthalpy relative to 273.15 K, kJ/mol, over the first
        ``count`` components (0 to 2)."""
        return self._state("XT48IF_PUGENTHM", T, z, count)

    def viscosity(self, T, z, count=2):
        """Viscosity, Pa s, over the first ``count`` components (0 to 2). A
        liquid-phase correlation: see the property reference."""
        return self._state("XT48IF_PUGVISC", T, z, count)

    def _scalar(self, name, X, count, IDX):
        Y = (ctypes.c_double * 1)()
        self._call(name, X, count, Y, IDX, 1)
        return Y[0]

    def _state(self, name, T, z, count):
        z1, z2 = _pair(z)
        X = (ctypes.c_double * 4)(0.0, 0.0, z1, z2)

        def at(t):
            X[0] = float(t)
            return self._scalar(name, X, count, _STATE)

        if _is_sequence(T):
            return [at(t) for t in T]
        return at(T)


def _pair(z):
    z1, z2 = z
    return float(z1), float(z2)


def _is_sequence(value):
    try:
        iter(value)
    except TypeError:
        return False
    return not isinstance(value, (str, bytes))


_default = None
_default_lock = threading.Lock()


def load(path=None):
    """Loads the module: from ``path`` (a file, or a folder holding it) when
    given, else as the module docstring describes. Raises ModuleLoadError."""
    return Module(path)


def default_module():
    """The module the plain functions use, loaded on first use."""
    global _default
    with _default_lock:
        if _default is None:
            _default = Module()
        return _default


def molar_mass(z):
    """Mean molar mass of the mixture z = (z_N2, z_O2), g/mol."""
    return default_module().molar_mass(z)


def cp(T, z):
    """Molar heat capacity at constant pressure, kJ/(mol K), at T in K."""
    return default_module().cp(T, z)


def cv(T, z):
    """cp less 0.00813433 kJ/(mol K), at T in K."""
    return default_module().cv(T, z)


def enthalpy(T, z, count=2):
    """Molar enthalpy relative to 273.15 K, kJ/mol, at T in K."""
    return default_module().enthalpy(T, z, count)


def viscosity(T, z, count=2):
    """Viscosity, Pa s, at T in K (a liquid-phase correlation)."""
    return default_module().viscosity(T, z, count)


if __name__ == "__main__":
    # A quick look: air at a few temperatures.
    module = default_module()
    air = (0.79, 0.21)
    print("module:", module.path)
    print("M = %.17g g/mol" % module.molar_mass(air))
    for t in (200.0, 273.15, 300.0, 500.0, 1000.0):
        print(
            "T = %g K: cp = %.17g, cv = %.17g kJ/(mol K), H = %.17g kJ/mol, mu = %.17g Pa s"
            % (t, module.cp(t, air), module.cv(t, air), module.enthalpy(t, air), module.viscosity(t, air))
        )

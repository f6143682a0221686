"""Properties of a nitrogen-oxygen gas mixture, from the kavendil module.

Plain functions of temperature (K) and composition z = (z_N2, z_O2)::

    import kavendil
    kavendil.molar_mass((0.79, 0.21))             # g/mol
    kavendil.cp(300.0, (0.79, 0.21))              # kJ/(mol K)
    kavendil.enthalpy(400.0, (0.79, 0.21))        # kJ/mol, relative to 273.15 K
    kavendil.viscosity(77.0, (1.0, 0.0), count=1) # Pa s

Temperatures may also be a numpy array (a numpy float64 array of the same
shape comes back), any buffer of doubles such as array('d') (an array('d')
comes back) or a list (a list comes back). Arrays are evaluated in a compiled
loop where the package has one, else through ctypes, with the same bits.

The five raw routines take host vectors and 1-based positions exactly as a
simulator passes them, and check them first::

    m = kavendil.load()                           # or kavendil.load("/path/to/kavendil.so")
    X = [0.0, 0.0, 0.0, 0.0, 400.0, 0.0, 0.79, 0.21]
    Y = [0.0] * 4
    m.XT48IF_PUGENTHM(X, 2, Y, [5, 6, 7], 3)      # writes Y[2], that is Y(3)

The module is looked for in this order: the path given to load(), the path
in the environment variable KAVENDIL_MODULE, then beside this package (where
the wheel puts it) or the module folder of the tree it was installed in.
Every value comes from the module; the package only checks and marshals.
"""

from __future__ import annotations

import array
import ctypes
import numbers
import os
import sys
import threading
from typing import TYPE_CHECKING, Any, List, Optional, Sequence, Tuple, Union

from . import _arguments
from ._arguments import Export, HostVector

if TYPE_CHECKING:
    from ._verification import VerificationReport

try:  # the paths and version this copy was built with
    from . import _build
except ImportError:  # a bare source checkout: nothing built beside it
    _build = None  # type: ignore[assignment]

try:  # the compiled loop over arrays; absent from the pure-Python wheel
    from . import _vector as _vector_extension
except ImportError:
    _vector_extension = None  # type: ignore[assignment]

__version__: str = _build.VERSION if _build is not None else "0+unknown"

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
    "verify",
    "__version__",
]

MODULE_FILE_NAME = "kavendil.dll" if os.name == "nt" else "kavendil.so"

# The five exports, in ordinal order, all with the signature
#   void f(const double *X, const int64_t *N, double *Y, const void *ARG4,
#          const int64_t *IDX, const int64_t *IOUT, void *ARG7)
_EXPORT_TABLE = (
    Export("XT48IF_PUAVMOLW", state_layout=False, reads_count=False),
    Export("XT48IF_PUGENTHM", state_layout=True, reads_count=True),
    Export("XT48IF_PUGHCAPM", state_layout=True, reads_count=False),
    Export("XT48IF_PUGHCAPMCV", state_layout=True, reads_count=False),
    Export("XT48IF_PUGVISC", state_layout=True, reads_count=True),
)
EXPORTS: Tuple[str, ...] = tuple(e.name for e in _EXPORT_TABLE)
_BY_NAME = {e.name: e for e in _EXPORT_TABLE}

_ARGTYPES = (
    ctypes.POINTER(ctypes.c_double),  # X
    ctypes.POINTER(ctypes.c_int64),  # N
    ctypes.POINTER(ctypes.c_double),  # Y
    ctypes.c_void_p,  # ARG4, passed as null
    ctypes.POINTER(ctypes.c_int64),  # IDX
    ctypes.POINTER(ctypes.c_int64),  # IOUT
    ctypes.c_void_p,  # ARG7, passed as null
)

# Host vectors of the plain functions: X = (T, second state input, z1, z2),
# the result in Y(1).
_STATE_IDX = (ctypes.c_int64 * 3)(1, 2, 3)
_COMPOSITION_IDX = (ctypes.c_int64 * 1)(3)
_RESULT_POSITION = ctypes.c_int64(1)
_FourDoubles = ctypes.c_double * 4
# The module only reads N and IOUT: one shared cell each serves every thread.
_COUNT_REFS = {count: ctypes.byref(ctypes.c_int64(count)) for count in (0, 1, 2)}
_RESULT_POSITION_REF = ctypes.byref(_RESULT_POSITION)

Temperatures = Union[float, Sequence[float], Any]


class ModuleLoadError(OSError):
    """The module could not be found or loaded, or is not kavendil.

    ``tried`` lists (path, reason) for every place looked at.
    """

    def __init__(self, message: str, tried: Sequence[Tuple[str, str]]) -> None:
        super().__init__(message)
        self.tried = list(tried)


def _package_dir() -> str:
    return os.path.dirname(os.path.abspath(__file__))


def _candidates(path: Optional[Union[str, "os.PathLike[str]"]]) -> List[Tuple[str, str]]:
    """Where to look for the module, in order, as (path, origin) pairs."""
    if path is not None:
        path = os.fspath(path)
        if os.path.isdir(path):
            path = os.path.join(path, MODULE_FILE_NAME)
        return [(path, "given by the caller")]
    env = os.environ.get("KAVENDIL_MODULE")
    if env:
        return [(env, "from KAVENDIL_MODULE")]
    here = _package_dir()
    module_dir = _build.MODULE_DIR if _build is not None else "."
    found = os.path.normpath(os.path.join(here, module_dir, MODULE_FILE_NAME))
    origin = "beside the package" if module_dir == "." else "in the tree the package was installed in"
    return [(found, origin)]


class Module:
    """The loaded kavendil module and its five routines.

    Each raw routine is called as ``m.XT48IF_...(X, N, Y, IDX, IOUT)``: X a
    list, tuple or buffer of doubles, Y a list or writable buffer of doubles
    (it may be X itself), N the component count, IDX the 1-based positions
    and IOUT the 1-based result position in Y. ARG4 and ARG7 are passed as
    null. Everything the module would read or write is checked first.
    """

    path: str

    def __init__(self, path: Optional[Union[str, "os.PathLike[str]"]] = None, *, extension: bool = True) -> None:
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
            self._bind(library, candidate, origin)
            self._vector = _vector_extension if extension else None
            return
        lines = "\n".join("  %s (%s)" % pair for pair in tried)
        raise ModuleLoadError("cannot load the kavendil module; tried:\n" + lines, tried)

    def _bind(self, library: ctypes.CDLL, candidate: str, origin: str) -> None:
        self.path = candidate
        self._library = library
        self._routines = {}
        self._addresses = {}
        for name in EXPORTS:
            try:
                routine = getattr(library, name)
            except AttributeError:
                raise ModuleLoadError(
                    "%s is not a kavendil module: it has no export %s" % (candidate, name),
                    [(candidate, origin + ": no export " + name)],
                ) from None
            routine.argtypes = _ARGTYPES
            routine.restype = None
            self._routines[name] = routine
            self._addresses[name] = ctypes.cast(routine, ctypes.c_void_p).value

    def __repr__(self) -> str:
        return "kavendil.Module(%r)" % self.path

    @property
    def uses_extension(self) -> bool:
        """Whether arrays go through the compiled loop (else through ctypes)."""
        return self._vector is not None

    def routine(self, name: str) -> Any:
        """The ctypes function of an export, for hosts that build their own
        arguments (and check them themselves)."""
        return self._routines[name]

    def _call(self, name: str, X: Any, N: Any, Y: Any, IDX: Any, IOUT: Any) -> None:
        export = _BY_NAME[name]
        if Y is X:  # one vector for both, as a host may pass it
            x = y = HostVector(X, "X", writable=True)
        else:
            x = HostVector(X, "X", writable=False)
            y = HostVector(Y, "Y", writable=True)
        count = _arguments.int64(N, "N")
        idx = _arguments.positions(IDX, export)
        iout = _arguments.int64(IOUT, "IOUT")
        _arguments.check_positions(export, x, y, idx, count, iout)
        n = ctypes.c_int64(count)
        idx_cells = (ctypes.c_int64 * len(idx))(*idx)
        iout_cell = ctypes.c_int64(iout)
        self._routines[name](x.cells, ctypes.byref(n), y.cells, None, idx_cells, ctypes.byref(iout_cell), None)
        y.write_back(iout)

    # The raw routines: the host's own arguments, checked, then passed on.
    def XT48IF_PUAVMOLW(self, X: Any, N: int, Y: Any, IDX: Any, IOUT: int) -> None:
        """Mean molar mass, g/mol. IDX(1) = first mole fraction."""
        self._call("XT48IF_PUAVMOLW", X, N, Y, IDX, IOUT)

    def XT48IF_PUGENTHM(self, X: Any, N: int, Y: Any, IDX: Any, IOUT: int) -> None:
        """Molar enthalpy relative to 273.15 K, kJ/mol, over N components.
        IDX = (temperature, second state input, first mole fraction)."""
        self._call("XT48IF_PUGENTHM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPM(self, X: Any, N: int, Y: Any, IDX: Any, IOUT: int) -> None:
        """Molar heat capacity at constant pressure, kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPMCV(self, X: Any, N: int, Y: Any, IDX: Any, IOUT: int) -> None:
        """The heat capacity less 0.00813433 kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPMCV", X, N, Y, IDX, IOUT)

    def XT48IF_PUGVISC(self, X: Any, N: int, Y: Any, IDX: Any, IOUT: int) -> None:
        """Viscosity, Pa s, over N components."""
        self._call("XT48IF_PUGVISC", X, N, Y, IDX, IOUT)

    # Plain functions.
    def molar_mass(self, z: Sequence[float]) -> float:
        """Mean molar mass of the mixture, g/mol."""
        z1, z2 = _arguments.composition(z)
        X = _FourDoubles(0.0, 0.0, z1, z2)
        return self._at(X, "XT48IF_PUAVMOLW", 2, _COMPOSITION_IDX)

    def cp(self, T: Temperatures, z: Sequence[float]) -> Any:
        """Molar heat capacity at constant pressure, kJ/(mol K)."""
        return self._state("XT48IF_PUGHCAPM", T, z, 2)

    def cv(self, T: Temperatures, z: Sequence[float]) -> Any:
        """cp less 0.00813433 kJ/(mol K), the constant-volume export."""
        return self._state("XT48IF_PUGHCAPMCV", T, z, 2)

    def enthalpy(self, T: Temperatures, z: Sequence[float], count: int = 2) -> Any:
        """Molar enthalpy relative to 273.15 K, kJ/mol, over the first
        ``count`` components (0 to 2)."""
        return self._state("XT48IF_PUGENTHM", T, z, _arguments.plain_count(count))

    def viscosity(self, T: Temperatures, z: Sequence[float], count: int = 2) -> Any:
        """Viscosity, Pa s, over the first ``count`` components (0 to 2). A
        liquid-phase correlation: see the property reference."""
        return self._state("XT48IF_PUGVISC", T, z, _arguments.plain_count(count))

    def _at(self, X: Any, name: str, count: int, IDX: Any) -> float:
        Y = ctypes.c_double()
        self._routines[name](X, _COUNT_REFS[count], ctypes.byref(Y), None, IDX, _RESULT_POSITION_REF, None)
        return Y.value

    def _state(self, name: str, T: Any, z: Any, count: int) -> Any:
        z1, z2 = _arguments.composition(z)
        if type(T) is float or (isinstance(T, numbers.Real) and not isinstance(T, bool)):
            X = _FourDoubles(float(T), 0.0, z1, z2)
            return self._at(X, name, count, _STATE_IDX)
        numpy = sys.modules.get("numpy")
        if numpy is not None and isinstance(T, numpy.ndarray):
            if T.dtype.kind not in "fiu":
                raise TypeError("T: an array of real numbers expected, got dtype %s" % T.dtype)
            temperatures = numpy.asarray(T, dtype=numpy.float64, order="C")  # keeps 0-d
            results = numpy.empty(temperatures.shape, dtype=numpy.float64)
            self._many(name, temperatures, results, z1, z2, count)
            return results
        view = _arguments.double_buffer(T, "T")
        if view is None:  # a list, a tuple or another iterable of numbers gives a list
            if isinstance(T, str) or not hasattr(T, "__iter__"):
                raise TypeError(
                    "T: a real number, a sequence of numbers or a buffer of doubles expected, got %s"
                    % type(T).__name__
                )
            cells = array.array("d", (_arguments.real(t, "T[%d]" % i) for i, t in enumerate(T)))
            results = array.array("d", bytes(8 * len(cells)))
            self._many(name, cells, results, z1, z2, count)
            return results.tolist()
        if view.ndim != 1:
            raise ValueError("T: a one-dimensional buffer expected, got %d dimensions" % view.ndim)
        results = array.array("d", bytes(view.nbytes))
        self._many(name, view, results, z1, z2, count)
        return results

    def _many(self, name: str, temperatures: Any, results: Any, z1: float, z2: float, count: int) -> None:
        """results[i] = the export at temperatures[i], as the scalar call."""
        if self._vector is not None:
            self._vector.evaluate(self._addresses[name], temperatures, results, z1, z2, count)
            return
        routine = self._routines[name]
        X = (ctypes.c_double * 4)(0.0, 0.0, z1, z2)
        Y = (ctypes.c_double * 1)()
        n_ref, iout_ref = _COUNT_REFS[count], _RESULT_POSITION_REF
        source = memoryview(temperatures).cast("B").cast("d")
        target = memoryview(results).cast("B").cast("d")
        for i in range(len(source)):
            X[0] = source[i]
            routine(X, n_ref, Y, None, _STATE_IDX, iout_ref, None)
            target[i] = Y[0]


_default: Optional[Module] = None
_default_lock = threading.Lock()


def load(path: Optional[Union[str, "os.PathLike[str]"]] = None, *, extension: bool = True) -> Module:
    """Loads the module: from ``path`` (a file, or a folder holding it) when
    given, else as the package docstring describes. ``extension=False``
    sends arrays through ctypes instead of the compiled loop. Raises
    ModuleLoadError."""
    return Module(path, extension=extension)


def default_module() -> Module:
    """The module the plain functions use, loaded on first use."""
    global _default
    with _default_lock:
        if _default is None:
            _default = Module()
        return _default


def molar_mass(z: Sequence[float]) -> float:
    """Mean molar mass of the mixture z = (z_N2, z_O2), g/mol."""
    return default_module().molar_mass(z)


def cp(T: Temperatures, z: Sequence[float]) -> Any:
    """Molar heat capacity at constant pressure, kJ/(mol K), at T in K."""
    return default_module().cp(T, z)


def cv(T: Temperatures, z: Sequence[float]) -> Any:
    """cp less 0.00813433 kJ/(mol K), at T in K."""
    return default_module().cv(T, z)


def enthalpy(T: Temperatures, z: Sequence[float], count: int = 2) -> Any:
    """Molar enthalpy relative to 273.15 K, kJ/mol, at T in K."""
    return default_module().enthalpy(T, z, count)


def viscosity(T: Temperatures, z: Sequence[float], count: int = 2) -> Any:
    """Viscosity, Pa s, at T in K (a liquid-phase correlation)."""
    return default_module().viscosity(T, z, count)


def verify(module: Optional[Module] = None, cases: Optional[str] = None) -> "VerificationReport":
    """Runs the verification data (``cases``, by default the copy shipped
    with the package) through ``module`` (by default the default module)."""
    from ._verification import run_file

    return run_file(module if module is not None else default_module(), cases)


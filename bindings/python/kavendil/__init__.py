"""Properties of a nitrogen-oxygen gas mixture, from the kavendil module.

Plain functions of temperature (K) and composition z = (z_N2, z_O2)::

    import kavendil
    kavendil.molar_mass((0.79, 0.21))             # g/mol
    kavendil.cp(300.0, (0.79, 0.21))              # kJ/(mol K)
    kavendil.cp(300.0, (0.79, 0.21), basis="mass")  # kJ/(kg K)
    kavendil.enthalpy(290.0, (0.79, 0.21))        # kJ/mol, relative to 273.15 K
    kavendil.viscosity(77.0, (1.0, 0.0), count=1) # Pa s
    kavendil.temperature_from_enthalpy(0.5, (0.79, 0.21))  # K

Temperatures may also be a numpy array (a numpy float64 array comes back),
any buffer of doubles such as array('d') (an array('d') comes back) or a
list (a list comes back); z may be an array whose last axis has length 2,
broadcast against T by numpy's rules (without numpy: a list of pairs as
long as T). Arrays are evaluated in a compiled loop where the package has
one, else through ctypes, with the scalar calls' bits.

The plain functions refuse (ValueError, naming the element) fractions
outside 0 to 1, values that are not finite and fractions whose sum is off 1
by more than 1e-6, and warn (one RangeWarning a call) of temperatures
outside the range where the property's correlation holds.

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

from . import _arguments, _inputs, _ranges
from ._arguments import Export, HostVector
from ._ranges import RangeWarning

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
    "RangeWarning",
    "load",
    "default_module",
    "molar_mass",
    "cp",
    "cv",
    "enthalpy",
    "viscosity",
    "temperature_from_enthalpy",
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
# The friendly method of each export, in ordinal order.
_FRIENDLY_METHODS = ("molar_mass", "enthalpy", "cp", "cv", "viscosity")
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
        self._extension = extension
        for candidate, origin in _candidates(path):
            # By absolute path: the file checked is the file loaded, never
            # one the loader's search path finds under a bare name.
            candidate = os.path.abspath(candidate)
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
            if self._vector is not None:
                self._exports = self._vector.Exports(candidate)
                self._compiled_methods()
            return
        lines = "\n".join("  %s (%s)" % pair for pair in tried)
        raise ModuleLoadError("cannot load the kavendil module; tried:\n" + lines, tried)

    def _bind(self, library: ctypes.CDLL, candidate: str, origin: str) -> None:
        self.path = candidate
        self._library = library
        self._routines = {}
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

    def _compiled_methods(self) -> None:
        # The friendly methods through the extension on this module's own
        # exports, as the package's functions: the common calls never enter
        # Python, every other call goes to the method's Python code below.
        for name, method in zip(_FRIENDLY_METHODS, self._vector.methods(self)):
            setattr(self, name, method)

    def __repr__(self) -> str:
        return "kavendil.Module(%r)" % self.path

    def __reduce__(self) -> Any:
        # By path: a worker loads the same file (which must lie there too).
        return (load, (self.path,), None, None, None) if self._extension else (
            _load_without_extension, (self.path,))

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
    def molar_mass(self, z: Any, basis: str = "molar") -> Any:
        """Mean molar mass of the mixture, g/mol (on either basis: it is
        the mass of a mole). z: a pair or an array of pairs."""
        _inputs.basis_is_mass(basis)
        zpair = _inputs.pair(z)
        if zpair is not None:
            _inputs.check_pair(*zpair)
            return self._one(0, 2, 0.0, zpair[0], zpair[1])
        return self._property("XT48IF_PUAVMOLW", 0.0, z, 2, "molar")

    def cp(self, T: Temperatures, z: Any, basis: str = "molar") -> Any:
        """Heat capacity at constant pressure at T in K: kJ/(mol K), or
        kJ/(kg K) with basis="mass"."""
        return self._property("XT48IF_PUGHCAPM", T, z, 2, basis)

    def cv(self, T: Temperatures, z: Any, basis: str = "molar") -> Any:
        """cp less 0.00813433 kJ/(mol K) (the constant-volume export) at T
        in K: kJ/(mol K), or kJ/(kg K) with basis="mass"."""
        return self._property("XT48IF_PUGHCAPMCV", T, z, 2, basis)

    def enthalpy(self, T: Temperatures, z: Any, count: int = 2, basis: str = "molar") -> Any:
        """Enthalpy relative to 273.15 K at T in K, over the first ``count``
        components (0 to 2): kJ/mol, or kJ/kg with basis="mass"."""
        return self._property("XT48IF_PUGENTHM", T, z, _arguments.plain_count(count), basis)

    def viscosity(self, T: Temperatures, z: Any, count: int = 2, basis: str = "molar") -> Any:
        """Viscosity at T in K, Pa s on either basis, over the first
        ``count`` components (0 to 2). A liquid-phase correlation: see the
        property reference."""
        _inputs.basis_is_mass(basis)
        return self._property("XT48IF_PUGVISC", T, z, _arguments.plain_count(count), "molar")

    def temperature_from_enthalpy(self, h: Any, z: Any) -> Any:
        """The temperature in K at which the enthalpy (kJ/mol, both
        components) is h: the inverse of enthalpy() where it rises with T,
        from 0 K to the top of the rising range (see _inverse)."""
        from . import _inverse

        return _inverse.temperature_from_enthalpy(self, h, z)

    def _one(self, which: int, count: int, T: float, z1: float, z2: float) -> float:
        if self._vector is not None:
            return self._vector.scalar(self._exports, which, count, T, z1, z2)
        X = _FourDoubles(T, 0.0, z1, z2)
        Y = ctypes.c_double()
        IDX = _COMPOSITION_IDX if which == 0 else _STATE_IDX
        self._routines[EXPORTS[which]](X, _COUNT_REFS[count], ctypes.byref(Y), None, IDX, _RESULT_POSITION_REF, None)
        return Y.value

    def _property(self, name: str, T: Any, z: Any, count: int, basis: str) -> Any:
        mass = _inputs.basis_is_mass(basis)
        which = EXPORTS.index(name)
        ranges = _ranges.of(name, count)
        if type(T) is float and type(z) is tuple and len(z) == 2 and type(z[0]) is float and type(z[1]) is float:
            z1, z2 = z  # one state: the common case first
            _inputs.check_pair(z1, z2)
            _inputs.check_temperature(T)
            value = self._one(which, count, T, z1, z2)
            if ranges is not None and _ranges.outside(ranges, T, z1, z2):
                _ranges.warn(name, ranges, 1, 1, "T", T)
            if mass:
                value = value * 1000.0 / self._one(0, 2, 0.0, z1, z2)
            return value
        states = _inputs.states(T, z, with_temperature=which != 0)
        results = states.results()
        refused, outside, first = self._many(which, count, states, results, ranges)
        if refused >= 0:
            raise states.refusal(refused)
        if outside:
            T_first = states.value_at("T", first)
            _ranges.warn(name, ranges, outside, _size(states.shape), states.temperature_name(first), T_first)
        if mass:
            masses = states.results()
            self._many(0, 2, states, masses, None)
            if states.numpy is not None:
                results = results * 1000.0 / masses
            else:
                for i in range(len(results)):
                    results[i] = results[i] * 1000.0 / masses[i]
        return states.wrap(results)

    def _many(self, which: int, count: int, states: Any, results: Any, ranges: Any) -> Tuple[int, int, int]:
        """results[i] = the export at the i-th state, as the scalar call;
        (first refused, how many outside the ranges, first outside)."""
        if self._vector is not None:
            return self._vector.evaluate(self._exports, which, count, states.T, states.z1, states.z2, results, ranges)
        routine = self._routines[EXPORTS[which]]
        X = (ctypes.c_double * 4)()
        Y = (ctypes.c_double * 1)()
        n_ref, iout_ref = _COUNT_REFS[count], _RESULT_POSITION_REF
        IDX = _COMPOSITION_IDX if which == 0 else _STATE_IDX
        Ts, z1s, z2s = states.values("T"), states.values("z1"), states.values("z2")
        flat = results.reshape(-1) if states.numpy is not None else results
        refused, outside, first = -1, 0, -1
        for i in range(len(Ts)):
            T, z1, z2 = Ts[i], z1s[i], z2s[i]
            X[0], X[2], X[3] = T, z1, z2
            routine(X, n_ref, Y, None, IDX, iout_ref, None)
            flat[i] = Y[0]
            if ranges is not None:
                if refused < 0 and _ranges.refused(T, z1, z2):
                    refused = i
                if _ranges.outside(ranges, T, z1, z2):
                    outside += 1
                    first = i if first < 0 else first
        return refused, outside, first


def _size(shape: Tuple[int, ...]) -> int:
    n = 1
    for s in shape:
        n *= s
    return n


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


def _load_without_extension(path: str) -> Module:
    return Module(path, extension=False)


# The friendly functions, on the default module. Each takes T in K (a
# number, a sequence, a buffer of doubles or a numpy array) and z, a pair
# (z_N2, z_O2) or an array whose last axis has length 2, broadcast against
# T by numpy's rules; basis="mass" gives kJ/kg and kJ/(kg K) from the
# module's own molar mass.
def molar_mass(z: Any, basis: str = "molar") -> Any:
    """Mean molar mass of the mixture z = (z_N2, z_O2), g/mol."""
    return default_module().molar_mass(z, basis)


def cp(T: Temperatures, z: Any, basis: str = "molar") -> Any:
    """Heat capacity at constant pressure at T in K: kJ/(mol K), or kJ/(kg K)
    with basis="mass"."""
    return default_module().cp(T, z, basis)


def cv(T: Temperatures, z: Any, basis: str = "molar") -> Any:
    """cp less 0.00813433 kJ/(mol K) at T in K: kJ/(mol K), or kJ/(kg K) with
    basis="mass"."""
    return default_module().cv(T, z, basis)


def enthalpy(T: Temperatures, z: Any, count: int = 2, basis: str = "molar") -> Any:
    """Enthalpy relative to 273.15 K at T in K: kJ/mol, or kJ/kg with
    basis="mass"."""
    return default_module().enthalpy(T, z, count, basis)


def viscosity(T: Temperatures, z: Any, count: int = 2, basis: str = "molar") -> Any:
    """Viscosity at T in K, Pa s on either basis (a liquid-phase correlation)."""
    return default_module().viscosity(T, z, count, basis)


def temperature_from_enthalpy(h: Any, z: Any) -> Any:
    """The temperature in K whose enthalpy (kJ/mol, relative to 273.15 K) is
    h, where the enthalpy rises with T; ValueError outside that range."""
    return default_module().temperature_from_enthalpy(h, z)


# With the compiled extension the friendly functions are its own: the
# common calls (a number or a float64 numpy array against a pair, inside
# the ranges) never enter Python; every other call, and every call that
# raises or warns, is handed to the Python function above.
if _vector_extension is not None:
    _vector_extension.configure(
        default_module,
        (molar_mass, enthalpy, cp, cv, viscosity),
        tuple(tuple(_ranges.of(name, count) for count in (0, 1, 2)) for name in EXPORTS),
        _ranges.warn_from_loop,
    )
    molar_mass = _vector_extension.molar_mass  # noqa: F811
    cp = _vector_extension.cp  # noqa: F811
    cv = _vector_extension.cv  # noqa: F811
    enthalpy = _vector_extension.enthalpy  # noqa: F811
    viscosity = _vector_extension.viscosity  # noqa: F811


def verify(module: Optional[Module] = None, cases: Optional[str] = None) -> "VerificationReport":
    """Runs the verification data (``cases``, by default the copy shipped
    with the package) through ``module`` (by default the default module)."""
    from ._verification import run_file

    return run_file(module if module is not None else default_module(), cases)


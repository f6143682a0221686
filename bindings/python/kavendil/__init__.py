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
a pandas Series or DataFrame (the same, on its index), an xarray DataArray,
any buffer of doubles such as array('d') (an array('d') comes back) or a
list (a list comes back); z may be an array whose last axis has length 2 or
a two-column DataFrame (``df[["z_N2", "z_O2"]]``, a state a row), broadcast
against T by numpy's rules (without numpy: a list of pairs as long as T).

Every rule is the host library's (kavendil_host), the same in the evaluator
and in JavaScript: a state it refuses raises ValueError with its message
(with ``invalid="nan"`` it gives NaN and one InvalidStateWarning a call); a
temperature outside the range where a correlation holds gives the value and
one RangeWarning a call. Arrays are evaluated by one call of the host
library each: through the compiled extension where the package has one,
else through kavendil_host.so / kavendil_host.dll and ctypes.

The five raw routines take host vectors and 1-based positions exactly as a
simulator passes them, and check the positions against the vectors::

    m = kavendil.load()                           # or kavendil.load("/path/to/kavendil.so")
    X = [0.0, 0.0, 0.0, 0.0, 400.0, 0.0, 0.79, 0.21]
    Y = [0.0] * 4
    m.XT48IF_PUGENTHM(X, 2, Y, [5, 6, 7], 3)      # writes Y[2], that is Y(3)

The module is looked for in this order: the path given to load(), the path
in the environment variable KAVENDIL_MODULE, then beside this package (where
the wheel puts it) or the module folder of the tree it was installed in.
"""

from __future__ import annotations

import ctypes as _ctypes
import functools as _functools
import os as _os
from importlib import import_module as _import_module
import sys as _sys
import threading as _threading
import warnings as _warnings
from typing import TYPE_CHECKING as _TYPE_CHECKING
from typing import Any as _Any
from typing import List as _List
from typing import Optional as _Optional
from typing import Sequence as _Sequence
from typing import Tuple as _Tuple

from . import _arguments, _host, _marshal
from ._arguments import HostVector as _HostVector
from ._warning_classes import InvalidStateWarning, RangeWarning

if _TYPE_CHECKING:
    from ._verification import VerificationReport

try:  # the paths and version this copy was built with
    from . import _build
except ImportError:  # a bare source checkout: nothing built beside it
    _build = None  # type: ignore[assignment]

try:  # the host library, linked into the extension; absent from some wheels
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
    "InvalidStateWarning",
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

MODULE_FILE_NAME = "kavendil.dll" if _os.name == "nt" else "kavendil.so"

# The five exports, in ordinal order (the host library's property numbers).
EXPORTS: _Tuple[str, ...] = ("XT48IF_PUAVMOLW", "XT48IF_PUGENTHM", "XT48IF_PUGHCAPM", "XT48IF_PUGHCAPMCV",
                             "XT48IF_PUGVISC")

# void f(const double *X, const int64_t *N, double *Y, const void *ARG4,
#        const int64_t *IDX, const int64_t *IOUT, void *ARG7)
_ROUTINE = _ctypes.CFUNCTYPE(
    None,
    _ctypes.POINTER(_ctypes.c_double),  # X
    _ctypes.POINTER(_ctypes.c_int64),  # N
    _ctypes.POINTER(_ctypes.c_double),  # Y
    _ctypes.c_void_p,  # ARG4, passed as null
    _ctypes.POINTER(_ctypes.c_int64),  # IDX
    _ctypes.POINTER(_ctypes.c_int64),  # IOUT
    _ctypes.c_void_p,  # ARG7, passed as null
)

# The plain functions: (name, property, whether a count follows z).
_PLAIN = (("molar_mass", _host.MOLAR_MASS, 0), ("enthalpy", _host.ENTHALPY, 1), ("cp", _host.CP, 0),
          ("cv", _host.CV, 0), ("viscosity", _host.VISCOSITY, 1),
          ("temperature_from_enthalpy", _host.TEMPERATURE_FROM_ENTHALPY, 0))
_BASES = {"molar": _host.MOLAR, "mass": _host.MASS}
_INVALID = {"raise": _host.INVALID_RAISE, "nan": _host.INVALID_NAN}


class ModuleLoadError(OSError):
    """The module could not be found or loaded, or is not kavendil.

    ``tried`` lists (path, reason) for every place looked at.
    """

    def __init__(self, message: str, tried: _Sequence[_Tuple[str, str]]) -> None:
        super().__init__(message)
        self.tried = list(tried)


def _package_dir() -> str:
    return _os.path.dirname(_os.path.abspath(__file__))


def _module_dir() -> str:
    return _os.path.normpath(_os.path.join(_package_dir(), _build.MODULE_DIR if _build is not None else "."))


def _candidates(path: _Any) -> _List[_Tuple[str, str]]:
    """Where to look for the module, in order, as (path, origin) pairs."""
    if path is not None:
        path = _os.fspath(path)
        if _os.path.isdir(path):
            path = _os.path.join(path, MODULE_FILE_NAME)
        return [(path, "given by the caller")]
    env = _os.environ.get("KAVENDIL_MODULE")
    if env:
        return [(env, "from KAVENDIL_MODULE")]
    module_dir = _build.MODULE_DIR if _build is not None else "."
    origin = "beside the package" if module_dir == "." else "in the tree the package was installed in"
    return [(_os.path.join(_module_dir(), MODULE_FILE_NAME), origin)]


def _calls(extension: bool, module_path: str) -> _Any:
    """The extension, or the host library through ctypes: the one beside the
    package (the wheel), in the module's folder of this tree, or beside the
    module being loaded."""
    if extension and _vector_extension is not None:
        return _vector_extension
    host = _host.library([_package_dir(), _module_dir(), _os.path.dirname(module_path)])
    calls = _host.CtypesCalls(host)
    calls.configure(_warn_range, _warn_invalid, RangeWarning, _warnings.warn)
    return calls


class Module:
    """The loaded kavendil module, its five raw routines and the plain
    functions on it.

    Each raw routine is called as ``m.XT48IF_...(X, N, Y, IDX, IOUT)``: X a
    list, tuple or buffer of doubles, Y a list or writable buffer of doubles
    (it may be X itself), N the component count, IDX the 1-based positions
    and IOUT the 1-based result position in Y. ARG4 and ARG7 are passed as
    null. The positions are checked against the vectors (the module cannot
    check them); the values pass through as the module takes them.
    """

    path: str

    def __init__(self, path: _Any = None, *, extension: bool = True) -> None:
        tried = []
        self._extension = extension
        for candidate, origin in _candidates(path):
            # By absolute path: the file checked is the file loaded.
            candidate = _os.path.abspath(candidate)
            if not _os.path.exists(candidate):
                tried.append((candidate, origin + ": no such file"))
                continue
            try:
                calls = _calls(extension, candidate)
            except _host.HostError as error:
                tried.append((candidate, origin + ": " + str(error)))
                continue
            try:
                handle = calls.module_load(candidate)
            except OSError as error:
                tried.append((candidate, origin + ": " + str(error)))
                continue
            self.path = candidate
            self._calls = calls
            self._handle = handle
            addresses = handle.routines() if calls is _vector_extension else calls.routines(handle)
            self._routines = {name: _ROUTINE(address) for name, address in zip(EXPORTS, addresses)}
            # What each export reads, from the host library's table.
            self._exports = {}
            for k, name in enumerate(EXPORTS):
                info = calls.export_info(k)
                self._exports[name] = _arguments.Export(name, state_layout=bool(info[4]), reads_count=bool(info[5]))
            if calls is _vector_extension:
                self._compiled_methods()
            return
        lines = "\n".join("  %s (%s)" % pair for pair in tried)
        raise ModuleLoadError("cannot load the kavendil module; tried:\n" + lines, tried)

    def _compiled_methods(self) -> None:
        # The plain methods as the extension's functions on this module's
        # handle: a call of one state is made in C, every other call goes to
        # the method below.
        reduce = self.__reduce__()
        for name, property, counted in _PLAIN:
            fallback = _functools.partial(getattr(Module, name), self)
            setattr(self, name, _vector_extension.function(property, counted, self._handle, fallback, reduce))

    def __repr__(self) -> str:
        return "kavendil.Module(%r)" % self.path

    def __reduce__(self) -> _Any:
        # By path: a worker loads the same file (which must lie there too).
        return (_load_as, (self.path, self._extension))

    @property
    def uses_extension(self) -> bool:
        """Whether calls go through the compiled extension (else through
        the host library and ctypes)."""
        return self._calls is _vector_extension

    def routine(self, name: str) -> _Any:
        """The ctypes function of an export, for hosts that build their own
        arguments (and check them themselves)."""
        return self._routines[name]

    def _call(self, name: str, X: _Any, N: _Any, Y: _Any, IDX: _Any, IOUT: _Any) -> None:
        export = self._exports[name]
        if Y is X:  # one vector for both, as a host may pass it
            x = y = _HostVector(X, "X", writable=True)
        else:
            x = _HostVector(X, "X", writable=False)
            y = _HostVector(Y, "Y", writable=True)
        count = _arguments.int64(N, "N")
        idx = _arguments.positions(IDX, export)
        iout = _arguments.int64(IOUT, "IOUT")
        _arguments.check_positions(export, x, y, idx, count, iout)
        n = _ctypes.c_int64(count)
        idx_cells = (_ctypes.c_int64 * len(idx))(*idx)
        iout_cell = _ctypes.c_int64(iout)
        self._routines[name](x.cells, _ctypes.byref(n), y.cells, None, idx_cells, _ctypes.byref(iout_cell), None)
        y.write_back(iout)

    # The raw routines: the host's own arguments, positions checked, then passed on.
    def XT48IF_PUAVMOLW(self, X: _Any, N: int, Y: _Any, IDX: _Any, IOUT: int) -> None:
        """Mean molar mass, g/mol. IDX(1) = first mole fraction."""
        self._call("XT48IF_PUAVMOLW", X, N, Y, IDX, IOUT)

    def XT48IF_PUGENTHM(self, X: _Any, N: int, Y: _Any, IDX: _Any, IOUT: int) -> None:
        """Molar enthalpy relative to 273.15 K, kJ/mol, over N components.
        IDX = (temperature, second state input, first mole fraction)."""
        self._call("XT48IF_PUGENTHM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPM(self, X: _Any, N: int, Y: _Any, IDX: _Any, IOUT: int) -> None:
        """Molar heat capacity at constant pressure, kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPM", X, N, Y, IDX, IOUT)

    def XT48IF_PUGHCAPMCV(self, X: _Any, N: int, Y: _Any, IDX: _Any, IOUT: int) -> None:
        """The heat capacity less 0.00813433 kJ/(mol K)."""
        self._call("XT48IF_PUGHCAPMCV", X, N, Y, IDX, IOUT)

    def XT48IF_PUGVISC(self, X: _Any, N: int, Y: _Any, IDX: _Any, IOUT: int) -> None:
        """Viscosity, Pa s, over N components."""
        self._call("XT48IF_PUGVISC", X, N, Y, IDX, IOUT)

    # Plain functions.
    def molar_mass(self, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """Mean molar mass of the mixture, g/mol. z: a pair or an array of
        pairs. It has no mass basis: basis="mass" raises ValueError."""
        return self._evaluate(_host.MOLAR_MASS, 0.0, z, 2, basis, invalid)

    def cp(self, T: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """Heat capacity at constant pressure at T in K: kJ/(mol K), or
        kJ/(kg K) with basis="mass"."""
        return self._evaluate(_host.CP, T, z, 2, basis, invalid)

    def cv(self, T: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """cp less 0.00813433 kJ/(mol K) (the constant-volume export) at T
        in K: kJ/(mol K), or kJ/(kg K) with basis="mass"."""
        return self._evaluate(_host.CV, T, z, 2, basis, invalid)

    def enthalpy(self, T: _Any, z: _Any, count: int = 2, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """Enthalpy relative to 273.15 K at T in K, over the first ``count``
        components (0 to 2): kJ/mol, or kJ/kg with basis="mass"."""
        return self._evaluate(_host.ENTHALPY, T, z, count, basis, invalid)

    def viscosity(self, T: _Any, z: _Any, count: int = 2, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """Viscosity at T in K, Pa s, over the first ``count`` components
        (0 to 2). A liquid-phase correlation; it has no mass basis."""
        return self._evaluate(_host.VISCOSITY, T, z, count, basis, invalid)

    def temperature_from_enthalpy(self, h: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
        """The temperature in K at which the enthalpy (both components,
        kJ/mol, or kJ/kg with basis="mass") is h, where it rises with T;
        ValueError outside that range."""
        return self._evaluate(_host.TEMPERATURE_FROM_ENTHALPY, h, z, 2, basis, invalid)

    def _evaluate(self, property: int, T: _Any, z: _Any, count: _Any, basis: str, invalid: str) -> _Any:
        try:
            b = _BASES[basis]
            v = _INVALID[invalid]
        except (KeyError, TypeError):
            raise _keyword_error(basis, invalid) from None
        if type(count) is not int or not -(2**63) <= count < 2**63:
            count = _arguments.int64(count, "count")
        if type(T) is float and type(z) is tuple and len(z) == 2 and type(z[0]) is float and type(z[1]) is float:
            return self._calls.one(self._handle, property, count, b, v, T, z[0], z[1])
        call = _marshal.call_of(T, z, property != _host.MOLAR_MASS)
        request = _host.Request(property, count, b, v)
        report = _host.Report()
        if self._calls.evaluate(self._handle, request, call.grid, report) != 0:
            raise ValueError(self._calls.message(report.refusal))
        if report.invalid:
            _warn_invalid(report.invalid, self._calls.message(report.refusal))
        if report.outside:
            first = report.first_outside
            _warn_range(property, report.outside, first.value, tuple(first.index[: first.ndim]))
        return call.wrap(call.out)


def _keyword_error(basis: _Any, invalid: _Any) -> ValueError:
    if basis not in ("molar", "mass"):
        return ValueError("basis = %r: 'molar' or 'mass' expected" % (basis,))
    return ValueError("invalid = %r: 'raise' or 'nan' expected" % (invalid,))


def _caller_level() -> int:
    """The stack level of the first frame outside this package, for a
    warning made by warnings.warn called here: it names the caller's line."""
    frame, level = _sys._getframe(1), 1
    while frame is not None and frame.f_globals.get("__name__", "").partition(".")[0] == "kavendil":
        frame, level = frame.f_back, level + 1
    return level


_range_texts: dict = {}


def _warn_range(property: int, count: int, T: float, index: _Tuple[int, ...]) -> None:
    text = _range_texts.get(property)
    if text is None:
        text = _range_texts[property] = default_module()._calls.range_text(property)
    warning = RangeWarning(text)
    warning.count, warning.T, warning.index = count, T, index
    _warnings.warn(warning, stacklevel=_caller_level())


def _warn_invalid(count: int, first: str) -> None:
    _warnings.warn(InvalidStateWarning(count, first), stacklevel=_caller_level())


_default: _Optional[Module] = None
_default_lock = _threading.Lock()


def load(path: _Any = None, *, extension: bool = True) -> Module:
    """Loads the module: from ``path`` (a file, or a folder holding it) when
    given, else as the package docstring describes. ``extension=False``
    calls the host library through ctypes instead of the compiled
    extension. Raises ModuleLoadError."""
    return Module(path, extension=extension)


def _load_as(path: str, extension: bool) -> Module:
    return Module(path, extension=extension)


def default_module() -> Module:
    """The module the plain functions use, loaded on first use."""
    global _default
    found = _default
    if found is not None:
        return found
    with _default_lock:
        if _default is None:
            _default = Module()
        return _default


# The plain functions, on the default module. Each takes T in K (a number,
# a sequence, a buffer of doubles, a numpy array, a pandas or xarray
# object) and z, a pair (z_N2, z_O2) or an array whose last axis has length
# 2, broadcast against T; basis="mass" gives kJ/kg and kJ/(kg K).
def molar_mass(z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """Mean molar mass of the mixture z = (z_N2, z_O2), g/mol."""
    return (_default or default_module()).molar_mass(z, basis, invalid=invalid)


def cp(T: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """Heat capacity at constant pressure at T in K: kJ/(mol K), or kJ/(kg K)
    with basis="mass"."""
    return (_default or default_module()).cp(T, z, basis, invalid=invalid)


def cv(T: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """cp less 0.00813433 kJ/(mol K) at T in K: kJ/(mol K), or kJ/(kg K) with
    basis="mass"."""
    return (_default or default_module()).cv(T, z, basis, invalid=invalid)


def enthalpy(T: _Any, z: _Any, count: int = 2, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """Enthalpy relative to 273.15 K at T in K: kJ/mol, or kJ/kg with
    basis="mass"."""
    return (_default or default_module()).enthalpy(T, z, count, basis, invalid=invalid)


def viscosity(T: _Any, z: _Any, count: int = 2, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """Viscosity at T in K, Pa s (a liquid-phase correlation; no mass basis)."""
    return (_default or default_module()).viscosity(T, z, count, basis, invalid=invalid)


def temperature_from_enthalpy(h: _Any, z: _Any, basis: str = "molar", *, invalid: str = "raise") -> _Any:
    """The temperature in K whose enthalpy (kJ/mol, or kJ/kg with
    basis="mass", relative to 273.15 K) is h, where the enthalpy rises with
    T; ValueError outside that range."""
    return (_default or default_module()).temperature_from_enthalpy(h, z, basis, invalid=invalid)


def verify(module: _Optional[Module] = None, cases: _Optional[str] = None) -> "VerificationReport":
    """Runs the verification data (``cases``, by default the copy shipped
    with the package) through ``module`` (by default the default module)."""
    from ._verification import run_file

    return run_file(module if module is not None else default_module(), cases)


def _default_handle() -> _Any:
    return default_module()._handle


# With the extension, the plain functions are its own: a call of one state
# (floats, z a tuple, no keywords) is made in C; every other call goes to
# the Python function above, which builds a grid.
if _vector_extension is not None:
    _vector_extension.configure(_warn_range, _warn_invalid, RangeWarning, _warnings.warn)
    _package = (_import_module, (__name__,))
    for _name, _property, _counted in _PLAIN:
        globals()[_name] = _vector_extension.function(_property, _counted, _default_handle, globals()[_name], _package)
    del _name, _property, _counted, _package


def __dir__() -> _List[str]:
    return sorted(__all__)

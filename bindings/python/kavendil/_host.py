"""The host library's structures and calls, as ctypes declares them.

The package's rules (the checks and their messages, the ranges, the mass
basis, the loops over arrays, the inverse, the temperature syntax, the
verification data) are the host library's: kavendil_host.h. This file
declares its structures once; both ways of calling it take them:

  - the compiled extension _vector, which links the host library
    statically (CPython 3.11+ on Linux), and
  - kavendil_host.so / kavendil_host.dll through ctypes (every other
    Python, and load(..., extension=False)).

Both are called once per array, never once per value.
"""

from __future__ import annotations

import ctypes as _ctypes
import os as _os
from typing import Any, Callable, List, Optional, Tuple

HOST_FILE_NAME = "kavendil_host.dll" if _os.name == "nt" else "kavendil_host.so"

# enum kvh_property, in the module's ordinal order; the inverse last.
MOLAR_MASS, ENTHALPY, CP, CV, VISCOSITY, TEMPERATURE_FROM_ENTHALPY = range(6)
EXPORTS = 5
MAX_DIMS = 32
VERIFICATION_FILE_NAME = "verification-cases.txt"
VERIFICATION_MAX_BYTES = 64 * 1024 * 1024
MOLAR, MASS = 0, 1
INVALID_RAISE, INVALID_NAN = 0, 1

_c_double_p = _ctypes.POINTER(_ctypes.c_double)

# The structures of kavendil_host.h. The extension takes them only at the C
# structures' sizes, so that the package's tests through it catch a layout
# that drifted.


class ExportInfo(_ctypes.Structure):
    _fields_ = [
        ("name", _ctypes.c_char_p),
        ("property", _ctypes.c_char_p),
        ("unit", _ctypes.c_char_p),
        ("mass_unit", _ctypes.c_char_p),
        ("state_layout", _ctypes.c_int),
        ("reads_count", _ctypes.c_int),
    ]


class ModuleHandle(_ctypes.Structure):
    """kvh_module: the five exports, resolved by the host's loader."""

    _fields_ = [("routines", _ctypes.c_void_p * EXPORTS), ("handle", _ctypes.c_void_p)]


class Problem(_ctypes.Structure):
    _fields_ = [
        ("code", _ctypes.c_int),
        ("property", _ctypes.c_int),
        ("operand", _ctypes.c_int),
        ("ndim", _ctypes.c_int),
        ("index", _ctypes.c_int64 * MAX_DIMS),
        ("state", _ctypes.c_int64),
        ("value", _ctypes.c_double),
        ("low", _ctypes.c_double),
        ("high", _ctypes.c_double),
        ("top", _ctypes.c_double),
        ("basis", _ctypes.c_int),
    ]


class Operand(_ctypes.Structure):
    _fields_ = [
        ("data", _ctypes.c_void_p),
        ("ndim", _ctypes.c_int),
        ("strides", _ctypes.c_ssize_t * MAX_DIMS),
    ]


class Grid(_ctypes.Structure):
    _fields_ = [
        ("ndim", _ctypes.c_int),
        ("shape", _ctypes.c_int64 * MAX_DIMS),
        ("T", Operand),
        ("z1", Operand),
        ("z2", Operand),
        ("out", _ctypes.c_void_p),
        ("out_strides", _ctypes.c_ssize_t * MAX_DIMS),
    ]


class Request(_ctypes.Structure):
    _fields_ = [
        ("property", _ctypes.c_int),
        ("count", _ctypes.c_int64),
        ("basis", _ctypes.c_int),
        ("invalid", _ctypes.c_int),
    ]


class Report(_ctypes.Structure):
    _fields_ = [
        ("refusal", Problem),
        ("invalid", _ctypes.c_int64),
        ("outside", _ctypes.c_int64),
        ("first_outside", Problem),
    ]


class Temperatures(_ctypes.Structure):
    _fields_ = [
        ("start", _ctypes.c_double),
        ("step", _ctypes.c_double),
        ("stop", _ctypes.c_double),
        ("rows", _ctypes.c_int64),
        ("stop_on_step", _ctypes.c_int),
    ]


class VerificationReport(_ctypes.Structure):
    _fields_ = [
        ("cases", _ctypes.c_int64),
        ("passed", _ctypes.c_int64),
        ("failed", _ctypes.c_int64),
        ("expected_cases", _ctypes.c_int64),
        ("cases_of", _ctypes.c_int64 * EXPORTS),
        ("failed_of", _ctypes.c_int64 * EXPORTS),
        ("worst_ulps", _ctypes.c_double * EXPORTS),
        ("first_failure_line", _ctypes.c_int64 * EXPORTS),
        ("grids_in_file", _ctypes.c_int),
        ("grids_run", _ctypes.c_int),
        ("grids_passed", _ctypes.c_int),
        ("property_of_grid", _ctypes.c_int * EXPORTS),
        ("grid_passed", _ctypes.c_int * EXPORTS),  # 1 passed, 0 differs, -1 not run
    ]


VERIFICATION_LINE = _ctypes.CFUNCTYPE(None, _ctypes.c_void_p, _ctypes.c_char_p)

_P = _ctypes.POINTER
_size_t = _ctypes.c_size_t
# name: (restype, argtypes), as kavendil_host.h declares them.
_PROTOTYPES = {
    "kvh_export": (_P(ExportInfo), [_ctypes.c_int]),
    "kvh_version": (_ctypes.c_char_p, []),
    "kvh_module_load": (_ctypes.c_int, [_P(ModuleHandle), _ctypes.c_char_p, _ctypes.c_char_p, _size_t]),
    "kvh_module_unload": (None, [_P(ModuleHandle)]),
    "kvh_check_regular_file": (_ctypes.c_int, [_ctypes.c_char_p, _ctypes.c_char_p, _size_t]),
    "kvh_message": (_size_t, [_P(Problem), _ctypes.c_char_p, _size_t]),
    "kvh_range_text": (_ctypes.c_char_p, [_ctypes.c_int]),
    "kvh_outside_range": (
        _ctypes.c_int, [_ctypes.c_int, _ctypes.c_int64, _ctypes.c_double, _ctypes.c_double, _ctypes.c_double]),
    "kvh_evaluate": (_ctypes.c_int, [_P(ModuleHandle), _P(Request), _P(Grid), _P(Report)]),
    "kvh_evaluate_one": (
        _ctypes.c_int,
        [_P(ModuleHandle), _P(Request), _ctypes.c_double, _ctypes.c_double, _ctypes.c_double, _c_double_p,
         _P(Report)],
    ),
    "kvh_temperatures_parse": (
        _ctypes.c_int,
        [_ctypes.c_char_p, _size_t, _ctypes.c_int64, _P(Temperatures), _ctypes.c_char_p, _size_t],
    ),
    "kvh_composition_parse": (
        _ctypes.c_int, [_ctypes.c_char_p, _size_t, _c_double_p, _c_double_p, _ctypes.c_char_p, _size_t]),
    "kvh_format_number": (_size_t, [_ctypes.c_double, _ctypes.c_char_p, _size_t]),
    "kvh_temperature_at": (_ctypes.c_double, [_P(Temperatures), _ctypes.c_int64]),
    "kvh_verify": (
        _ctypes.c_int,
        [_P(ModuleHandle), _ctypes.c_char_p, _ctypes.c_char_p, _size_t, _ctypes.c_int, _ctypes.c_int,
         _P(VerificationReport),
         VERIFICATION_LINE, _ctypes.c_void_p, _ctypes.c_char_p, _size_t],
    ),
}


class HostError(OSError):
    """The host library could not be found or loaded."""


def _declared(library: Any) -> Any:
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library


_library: Any = None


def library(places: List[str]) -> Any:
    """kavendil_host through ctypes, loaded from the first of ``places``
    (folders) that holds it, once per process."""
    global _library
    if _library is not None:
        return _library
    tried: List[str] = []
    for folder in places:
        path = _os.path.abspath(_os.path.join(folder, HOST_FILE_NAME))
        if any(t.startswith(path + ":") for t in tried):
            continue
        if not _os.path.isfile(path):
            tried.append("%s: no such file" % path)
            continue
        try:
            _library = _declared(_ctypes.CDLL(path))
        except (OSError, AttributeError) as error:
            tried.append("%s: %s" % (path, error))
            continue
        return _library
    raise HostError("cannot load the host library %s; tried:\n  %s" % (HOST_FILE_NAME, "\n  ".join(tried)))


def text(value: Optional[bytes]) -> str:
    return value.decode("utf-8", "replace") if value is not None else ""


class CtypesCalls:
    """The calls the package makes of the host library, through ctypes;
    the compiled extension _vector has the same functions."""

    def __init__(self, host: Any) -> None:
        self._host = host
        self._range_warning: Any = None
        self._invalid_warning: Any = None

    def configure(self, range_warning: Any, invalid_warning: Any, *unused: Any) -> None:
        self._range_warning = range_warning
        self._invalid_warning = invalid_warning

    def module_load(self, path: str) -> ModuleHandle:
        """The module at ``path``, checked and loaded by the host's loader;
        OSError with its message when it refuses."""
        module = ModuleHandle()
        error = _ctypes.create_string_buffer(1024)
        if self._host.kvh_module_load(_ctypes.byref(module), _os.fsencode(path), error, len(error)) != 0:
            raise OSError(text(error.value))
        return module

    def check_regular_file(self, path: str) -> Optional[str]:
        """None, or why the file is not one to read (a FIFO, a device, a folder)."""
        error = _ctypes.create_string_buffer(1024)
        if self._host.kvh_check_regular_file(_os.fsencode(path), error, len(error)) != 0:
            return text(error.value)
        return None

    @staticmethod
    def routines(module: ModuleHandle) -> Tuple[int, ...]:
        return tuple(module.routines)

    def evaluate(self, module: ModuleHandle, request: Request, grid: Grid, report: Report) -> int:
        return self._host.kvh_evaluate(_ctypes.byref(module), _ctypes.byref(request), _ctypes.byref(grid),
                                       _ctypes.byref(report))

    def one(self, module: ModuleHandle, property: int, count: int, basis: int, invalid: int, T: float, z1: float,
            z2: float) -> float:
        """The property at one state: ValueError when refused, the range
        and invalid-state warnings through the configured callbacks."""
        request = Request(property, count, basis, invalid)
        report = Report()
        out = _ctypes.c_double()
        if self._host.kvh_evaluate_one(_ctypes.byref(module), _ctypes.byref(request), T, z1, z2, _ctypes.byref(out),
                                       _ctypes.byref(report)) != 0:
            raise ValueError(self.message(report.refusal))
        if report.invalid:
            self._invalid_warning(report.invalid, self.message(report.refusal))
        if report.outside:
            self._range_warning(property, report.outside, report.first_outside.value, ())
        return out.value

    def message(self, problem: Problem) -> str:
        size = self._host.kvh_message(_ctypes.byref(problem), None, 0)
        buffer = _ctypes.create_string_buffer(size + 1)
        self._host.kvh_message(_ctypes.byref(problem), buffer, len(buffer))
        return text(buffer.value)

    def range_text(self, property: int) -> str:
        return text(self._host.kvh_range_text(property))

    def export_info(self, property: int) -> Optional[Tuple[str, str, str, Optional[str], int, int]]:
        found = self._host.kvh_export(property)
        if not found:
            return None
        info = found.contents
        mass = text(info.mass_unit) if info.mass_unit is not None else None
        return (text(info.name), text(info.property), text(info.unit), mass, info.state_layout, info.reads_count)

    def outside_range(self, property: int, count: int, T: float, z1: float, z2: float) -> bool:
        return bool(self._host.kvh_outside_range(property, count, T, z1, z2))

    def temperatures_parse(self, value: bytes, max_rows: int, out: Temperatures) -> Optional[str]:
        """None, or why the text is refused."""
        error = _ctypes.create_string_buffer(512)
        if self._host.kvh_temperatures_parse(value, len(value), max_rows, _ctypes.byref(out), error,
                                             len(error)) != 0:
            return text(error.value)
        return None

    def composition_parse(self, value: bytes) -> Tuple[Optional[str], float, float]:
        """The -z text z1,z2: (None, z1, z2), or (why it is refused, 0, 0)."""
        error = _ctypes.create_string_buffer(1024)
        z1, z2 = _ctypes.c_double(), _ctypes.c_double()
        if self._host.kvh_composition_parse(value, len(value), _ctypes.byref(z1), _ctypes.byref(z2), error,
                                            len(error)) != 0:
            return text(error.value), 0.0, 0.0
        return None, z1.value, z2.value

    def format_number(self, value: float) -> str:
        buffer = _ctypes.create_string_buffer(64)
        self._host.kvh_format_number(value, buffer, len(buffer))
        return text(buffer.value)

    def temperature_at(self, temperatures: Temperatures, row: int) -> float:
        return self._host.kvh_temperature_at(_ctypes.byref(temperatures), row)

    def verify(self, module: ModuleHandle, name: str, data: bytes, grids: bool, threads: int,
               report: VerificationReport, line: Callable[[str], None]) -> Tuple[int, str]:
        """kvh_verify: (status, error); each line of the report to ``line``."""
        error = _ctypes.create_string_buffer(1024)
        callback = VERIFICATION_LINE(lambda context, value: line(text(value)))
        status = self._host.kvh_verify(_ctypes.byref(module), _os.fsencode(name), data, len(data), int(grids), threads,
                                       _ctypes.byref(report), callback, None, error, len(error))
        return status, text(error.value)

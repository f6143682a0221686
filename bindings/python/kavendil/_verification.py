"""The verification data run through a module by the host library's reader
and judge (kvh_verify): every case, then the dense grids, on threads.
docs/verification.md states the format. This file only reads the data
file, refusing anything but a regular file of at most the host's size
limit before reading it, and hands the text over."""

from __future__ import annotations

import os
import stat
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, List, Optional

from . import _host

if TYPE_CHECKING:
    from . import Module

CASES_FILE_NAME = _host.VERIFICATION_FILE_NAME


class VerificationFileError(ValueError):
    """The data file is missing, not a regular file, too large or malformed;
    the message names the file (and the line)."""


@dataclass
class VerificationReport:
    """What a run found: ``status`` 0 (every case and grid passed) or 1,
    the counts and the report's lines as the host library words them."""

    path: str
    module: str
    status: int = 0
    cases: int = 0
    passed: int = 0
    failed: int = 0
    grids_run: int = 0
    grids_passed: int = 0
    lines: List[str] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        return self.status == 0

    def text(self) -> str:
        return "\n".join(["module: %s" % self.module] + self.lines)


def default_cases_path() -> str:
    """The copy shipped beside the package, else the one of the installed tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(here, CASES_FILE_NAME)
    if os.path.exists(beside):
        return beside
    try:
        from . import _build
    except ImportError:
        return beside
    return os.path.normpath(os.path.join(here, _build.CASES_DIR, CASES_FILE_NAME))


def read_data(calls: Any, path: str) -> bytes:
    """The whole file, refused unless it is a regular file within the size
    limit: the host library looks at it before anything opens it (a FIFO or
    a device is never read), and it is looked at again once open."""
    why = calls.check_regular_file(path)
    if why is not None:
        raise VerificationFileError("cannot read the verification data: " + why)
    # The evaluator's words (tools/verification/verification_file.cpp).
    too_large = "%s: larger than %d bytes, not verification data" % (path, _host.VERIFICATION_MAX_BYTES)
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
    try:
        descriptor = os.open(path, flags)
    except OSError as error:
        raise VerificationFileError("cannot read the verification data: %s: cannot open the file (%s)"
                                    % (path, error.strerror)) from None
    try:
        info = os.fstat(descriptor)
        if not stat.S_ISREG(info.st_mode):  # replaced since it was looked at
            raise VerificationFileError("cannot read the verification data: %s: not a regular file" % path)
        if info.st_size > _host.VERIFICATION_MAX_BYTES:
            raise VerificationFileError(too_large)
        with os.fdopen(os.dup(descriptor), "rb") as file:
            data = file.read(_host.VERIFICATION_MAX_BYTES + 1)
    finally:
        os.close(descriptor)
    if len(data) > _host.VERIFICATION_MAX_BYTES:
        raise VerificationFileError(too_large)
    return data


def run_file(module: "Module", path: Optional[str] = None, grids: bool = True, threads: int = 0) -> VerificationReport:
    """Runs every case of the file, and with ``grids`` the dense grids on up
    to ``threads`` threads (0: as many as the process may run on), through
    the module. VerificationFileError for a malformed file."""
    path = path or default_cases_path()
    data = read_data(module._calls, path)
    found = VerificationReport(path=path, module=module.path)
    report = _host.VerificationReport()
    status, error = module._calls.verify(module._handle, path, data, 1 if grids else 0, threads, report,
                                         found.lines.append)
    if status == 2:
        raise VerificationFileError(error)
    found.status = status
    found.cases, found.passed, found.failed = report.cases, report.passed, report.failed
    found.grids_run, found.grids_passed = report.grids_run, report.grids_passed
    return found

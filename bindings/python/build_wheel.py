"""Builds the kavendil wheels under a build tree.

    build_wheel.py linux --source DIR --work DIR --glibc-floor X.Y
        `pip wheel` of the clone (scikit-build-core, the project's CMake),
        offline and without build isolation, then tagged manylinux for the
        newest glibc its shared objects bind, no older than the floor of
        everything shipped (KAVENDIL_GLIBC_FLOOR; 2.17: manylinux2014).
    build_wheel.py sdist --source DIR --work DIR
        The source distribution kavendil-<version>.tar.gz of the clone,
        made by scikit-build-core's own sdist hook (what `pip install` of
        it builds with cmake and a C++ compiler).
    build_wheel.py pure --source DIR --work DIR --module FILE... --build-info FILE
                        --tag TAG [--cases FILE] --package-files FILE...
        The pure-Python package with the module and the host library beside
        it, zipped by hand (the Windows wheel: kavendil.dll and
        kavendil_host.dll, no compiled loop).

Run with the interpreter the wheel is for (it must have scikit-build-core
for `linux` and `sdist`). Prints the path of the file made.
"""

from __future__ import annotations

import argparse
import base64
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from typing import Dict, List, Optional, Tuple

# A fixed time for every entry, so that the same files give the same bytes.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def write_wheel(path: str, files: Dict[str, bytes], dist_info: str) -> None:
    """A wheel of these files (name in the archive: bytes), RECORD last."""
    record_name = dist_info + "/RECORD"
    lines = [_record_line(name, data) for name, data in sorted(files.items())]
    lines.append(record_name + ",,")
    entries = dict(files)
    entries[record_name] = ("\n".join(lines) + "\n").encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(files) + [record_name]:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o755 if name.endswith((".so", ".dll")) else 0o644) << 16
            archive.writestr(info, entries[name])


def read_wheel(path: str) -> Dict[str, bytes]:
    with zipfile.ZipFile(path) as archive:
        return {name: archive.read(name) for name in archive.namelist() if not name.endswith("/RECORD")}


def dist_info_of(files: Dict[str, bytes]) -> str:
    return next(name.split("/")[0] for name in files if name.split("/")[0].endswith(".dist-info"))


def wheel_metadata(tags: List[str], pure: bool) -> bytes:
    lines = ["Wheel-Version: 1.0", "Generator: kavendil build_wheel.py", "Root-Is-Purelib: %s" % str(pure).lower()]
    lines += ["Tag: " + tag for tag in tags]
    return ("\n".join(lines) + "\n").encode()


def retag(path: str, platform: str) -> str:
    """The same wheel with its platform tag replaced; returns the new path."""
    files = read_wheel(path)
    dist_info = dist_info_of(files)
    name, version, python, abi, _ = os.path.basename(path)[: -len(".whl")].split("-")
    tags = ["%s-%s-%s" % (python, abi, p) for p in platform.split(".")]
    files[dist_info + "/WHEEL"] = wheel_metadata(tags, pure=False)
    new_path = os.path.join(os.path.dirname(path), "%s-%s-%s-%s-%s.whl" % (name, version, python, abi, platform))
    write_wheel(new_path + ".part", files, dist_info)
    os.remove(path)
    os.replace(new_path + ".part", new_path)
    return new_path


def glibc_version(text: str) -> Tuple[int, int]:
    major, minor = text.split(".")[:2]
    return int(major), int(minor)


def glibc_needed(shared_object: str, floor: Tuple[int, int]) -> Optional[Tuple[int, int]]:
    """The newest GLIBC_x.y version the file binds, `floor` if none is
    newer, as `readelf -V` lists them (any machine's ELF); None without
    readelf."""
    readelf = shutil.which("readelf")
    if readelf is None:
        return None
    out = subprocess.run([readelf, "-V", "-W", shared_object], check=True, capture_output=True, text=True).stdout
    versions = [(int(a), int(b)) for a, b in re.findall(r"\bGLIBC_(\d+)\.(\d+)\b", out)]
    return max(versions + [floor])


def manylinux_platform(floor: Tuple[int, int], machine: str) -> str:
    """The platform tag of a wheel that needs glibc `floor`."""
    tag = "manylinux_%d_%d_%s" % (floor[0], floor[1], machine)
    return tag + (".manylinux2014_" + machine if floor == (2, 17) else "")


def build_linux(source: str, work: str, glibc_floor: Tuple[int, int]) -> str:
    dist = os.path.join(work, "dist")
    shutil.rmtree(dist, ignore_errors=True)
    command = [sys.executable, "-m", "pip", "wheel", source, "--no-build-isolation", "--no-deps", "--no-index",
               "--wheel-dir", dist, "--config-settings=build-dir=" + os.path.join(work, "build")]
    subprocess.run(command, check=True)
    (wheel,) = glob.glob(os.path.join(dist, "kavendil-*.whl"))
    machine = os.uname().machine
    with tempfile.TemporaryDirectory() as scratch:
        with zipfile.ZipFile(wheel) as archive:
            shared = [n for n in archive.namelist() if n.endswith(".so")]
            archive.extractall(scratch, shared)
        floors = [glibc_needed(os.path.join(scratch, n), glibc_floor) for n in shared]
    if any(f is None for f in floors):
        print("build_wheel.py: no readelf: the wheel keeps its plain linux tag", file=sys.stderr)
        return wheel
    floor = max(f for f in floors if f is not None)
    print("build_wheel.py: the shared objects bind glibc %d.%d at most" % floor, file=sys.stderr)
    return retag(wheel, manylinux_platform(floor, machine))


def source_files(source: str) -> Optional[List[str]]:
    """The files of a git checkout as they are now (tracked and new, not
    ignored), or None where the folder is not the top of a checkout."""
    try:
        top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], check=True,
                             capture_output=True, text=True).stdout.strip()
        if os.path.realpath(top) != os.path.realpath(source):
            return None  # a folder inside another checkout (an unpacked archive in a build tree)
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return [name for name in listed.decode().split("\0") if name and os.path.isfile(os.path.join(source, name))]


def build_sdist(source: str, work: str) -> str:
    from scikit_build_core import build

    dist = os.path.abspath(os.path.join(work, "sdist"))  # the hook runs in another folder
    shutil.rmtree(dist, ignore_errors=True)
    os.makedirs(dist)
    here = os.getcwd()
    with tempfile.TemporaryDirectory() as scratch:
        # The hook packs the current folder, walking all of it: from a copy
        # of the checkout's own files, never through build trees (a Wine
        # prefix there links to /).
        files = source_files(source)
        if files is not None:
            for name in files:
                os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
                shutil.copy2(os.path.join(source, name), os.path.join(scratch, name))
            source = scratch
        os.chdir(source)
        try:
            name = build.build_sdist(dist)
        finally:
            os.chdir(here)
    return os.path.join(dist, name)


def build_pure(source: str, work: str, modules: List[str], build_info: str, tag: str, cases: Optional[str],
               package_files: List[str]) -> str:
    """The package with the module and the host library beside it, for a
    platform with no compiler for the loop here (Windows): the ctypes path
    alone."""
    try:
        import tomllib
    except ImportError:  # Python < 3.11
        sys.exit("build_wheel.py: pure wheels need Python 3.11+ (tomllib)")
    with open(os.path.join(source, "pyproject.toml"), "rb") as handle:
        project = tomllib.load(handle)["project"]
    with open(build_info) as handle:
        found = re.search(r'VERSION = "([^"]+)"', handle.read())
    if found is None:
        sys.exit("build_wheel.py: %s names no VERSION" % build_info)
    version = found.group(1)
    files = {}
    for path in package_files:
        with open(path, "rb") as handle:
            files["kavendil/" + os.path.basename(path)] = handle.read()
    with open(build_info, "rb") as handle:
        files["kavendil/_build.py"] = handle.read()
    for library in modules:
        with open(library, "rb") as handle:
            files["kavendil/" + os.path.basename(library)] = handle.read()
    if cases:
        with open(cases, "rb") as handle:
            files["kavendil/verification-cases.txt"] = handle.read()
    dist_info = "kavendil-%s.dist-info" % version
    metadata = [
        "Metadata-Version: 2.1",
        "Name: " + project["name"],
        "Version: " + version,
        "Summary: " + project["description"],
        "License: " + project["license"]["text"],
        "Requires-Python: " + project["requires-python"],
    ] + ["Classifier: " + c for c in project.get("classifiers", [])]
    files[dist_info + "/METADATA"] = ("\n".join(metadata) + "\n").encode()
    python, abi, platforms = tag.split("-")
    files[dist_info + "/WHEEL"] = wheel_metadata(["%s-%s-%s" % (python, abi, p) for p in platforms.split(".")],
                                                 pure=False)
    with open(os.path.join(source, "LICENSE"), "rb") as handle:
        files[dist_info + "/LICENSE"] = handle.read()
    os.makedirs(work, exist_ok=True)
    for old in glob.glob(os.path.join(work, "kavendil-*.whl")):
        os.remove(old)
    path = os.path.join(work, "kavendil-%s-%s.whl" % (version, tag))
    write_wheel(path, files, dist_info)
    return path


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=("linux", "sdist", "pure"))
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--module", nargs="+", default=[], metavar="FILE")
    parser.add_argument("--build-info")
    parser.add_argument("--tag")
    parser.add_argument("--cases")
    parser.add_argument("--package-files", nargs="+", default=[], metavar="FILE")
    parser.add_argument("--glibc-floor", type=glibc_version, metavar="X.Y",
                        help="the oldest glibc anything shipped loads on (linux)")
    args = parser.parse_args()
    if args.kind == "sdist":
        print(build_sdist(args.source, args.work))
    elif args.kind == "linux":
        if args.glibc_floor is None:
            parser.error("linux needs --glibc-floor")
        print(build_linux(args.source, args.work, args.glibc_floor))
    else:
        if not (args.module and args.build_info and args.tag and args.package_files):
            parser.error("pure needs --module, --build-info, --tag and --package-files")
        print(build_pure(args.source, args.work, args.module, args.build_info, args.tag, args.cases or None,
                         args.package_files))


if __name__ == "__main__":
    main()

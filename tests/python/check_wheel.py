"""Checks what a kavendil wheel holds, without installing it.

    check_wheel.py --wheel-dir DIR --version V --platform linux|windows [--cases FILE]
                   [--glibc-floor X.Y] [--machine x86_64|aarch64] [--extension]
                   [--host-library] [--auditwheel]

Only the package and its .dist-info; the module beside the package, and the
host library where the build has one. On Linux: the tag
py3-none-manylinux_2_17_<machine>.manylinux2014_<machine>, one wheel for
every CPython from 3.8 on, for the glibc floor of everything shipped
(KAVENDIL_GLIBC_FLOOR; check_wheel_glibc.cmake reads the symbol versions
against it); the compiled loop _vector.abi3.so where --extension says the
build has one; with --auditwheel, `python -m auditwheel show` (run in a
venv that has it) must find the wheel consistent with a manylinux tag no
newer than the floor. On Windows kavendil.dll (a PE image for x86-64), no
compiled loop, the tag py3-none-win_amd64. Every RECORD line matches its
file; the verification data is the repository's, where it has some.
"""

import argparse
import base64
import glob
import hashlib
import os
import re
import struct
import subprocess
import sys
import zipfile

PACKAGE = {"kavendil/__init__.py", "kavendil/__main__.py", "kavendil/_arguments.py", "kavendil/_verification.py",
           "kavendil/_host.py", "kavendil/_marshal.py", "kavendil/_warning_classes.py",
           "kavendil/_build.py", "kavendil/py.typed", "kavendil/_build.pyi", "kavendil/_vector.pyi"}


def fail(message):
    sys.exit("check_wheel.py: " + message)


def check_record(archive, dist_info):
    lines = archive.read(dist_info + "/RECORD").decode().splitlines()
    listed = set()
    for line in lines:
        name, digest, size = line.rsplit(",", 2)
        listed.add(name)
        if name.endswith("/RECORD"):
            continue
        data = archive.read(name)
        expected = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        if digest != expected or int(size) != len(data):
            fail("RECORD does not match %s" % name)
    if listed != set(archive.namelist()):
        fail("RECORD lists %s, the archive holds %s" % (sorted(listed), sorted(archive.namelist())))


def manylinux_platform(floor, machine):
    """The platform tag of a wheel that needs glibc `floor`, as
    bindings/python/build_wheel.py writes it."""
    tag = "manylinux_%d_%d_%s" % (floor[0], floor[1], machine)
    return tag + (".manylinux2014_" + machine if floor == (2, 17) else "")


def auditwheel_show(wheel, floor, machine):
    """auditwheel's verdict: the most compatible manylinux tag it finds the
    wheel consistent with must be no newer than the floor, and the wheel
    needs no shared library outside the manylinux policy's."""
    shown = subprocess.run([sys.executable, "-m", "auditwheel", "-v", "show", wheel], capture_output=True, text=True)
    text = " ".join(shown.stdout.split())  # -v: the list of external libraries too; its log on stderr
    print("auditwheel show: " + text)
    if shown.returncode != 0:
        print(shown.stderr[-3000:])
    found = re.search(r'consistent with the following platform tag: "manylinux_(\d+)_(\d+)_(\w+)"', text)
    if shown.returncode != 0 or found is None:
        fail("auditwheel show gives no manylinux tag (exit %d)" % shown.returncode)
    consistent = (int(found.group(1)), int(found.group(2)))
    if found.group(3) != machine or consistent > floor:
        fail("auditwheel finds manylinux_%d_%d_%s, the wheel claims glibc %d.%d on %s"
             % (consistent + (found.group(3),) + floor + (machine,)))
    if "requires no external shared libraries" not in text:
        fail("auditwheel finds external shared libraries the wheel needs")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wheel-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--platform", choices=("linux", "windows"), required=True)
    parser.add_argument("--cases", help="the verification data the wheel must carry, where it exists")
    parser.add_argument("--glibc-floor", type=lambda t: tuple(int(v) for v in t.split(".")[:2]), metavar="X.Y",
                        help="the oldest glibc anything shipped loads on (a Linux wheel)")
    parser.add_argument("--machine", default="x86_64", choices=("x86_64", "aarch64"),
                        help="the machine a Linux wheel is for")
    parser.add_argument("--extension", action="store_true", help="the build has the compiled loop")
    parser.add_argument("--host-library", action="store_true", help="the build has the host library")
    parser.add_argument("--auditwheel", action="store_true", help="also run auditwheel show")
    args = parser.parse_args()
    wheels = glob.glob(os.path.join(args.wheel_dir, "**", "kavendil-*.whl"), recursive=True)
    if len(wheels) != 1:
        fail("expected one wheel under %s, found %s" % (args.wheel_dir, wheels))
    wheel = wheels[0]
    name, version, python, abi, platform = os.path.basename(wheel)[: -len(".whl")].split("-")
    print("wheel: %s" % os.path.basename(wheel))
    if version != args.version:
        fail("version %s, the project's is %s" % (version, args.version))
    dist_info = "kavendil-%s.dist-info" % version
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        outside = sorted(n for n in names if not n.startswith(("kavendil/", dist_info + "/")))
        if outside:
            fail("files outside the package: %s" % outside)
        missing = sorted(PACKAGE - names)
        if missing:
            fail("missing from the package: %s" % missing)
        metadata = archive.read(dist_info + "/METADATA").decode()
        for field in ("Name: kavendil", "Version: " + args.version):
            if field not in metadata.splitlines():
                fail("METADATA lacks %r" % field)
        tags = [line[5:] for line in archive.read(dist_info + "/WHEEL").decode().splitlines() if line.startswith("Tag: ")]
        if sorted(tags) != sorted("%s-%s-%s" % (python, abi, p) for p in platform.split(".")):
            fail("WHEEL tags %s do not match the file name" % tags)
        check_record(archive, dist_info)
        if args.cases and os.path.exists(args.cases):
            with open(args.cases, "rb") as handle:
                if archive.read("kavendil/verification-cases.txt") != handle.read():
                    fail("kavendil/verification-cases.txt differs from %s" % args.cases)
        shared = sorted(n for n in names if n.endswith((".so", ".dll", ".pyd")))
        if args.platform == "windows":
            expected = ["kavendil/kavendil.dll"] + (["kavendil/kavendil_host.dll"] if args.host_library else [])
            if shared != sorted(expected) or (python, abi, platform) != ("py3", "none", "win_amd64"):
                fail("a win_amd64 wheel holds %s, got %s tagged %s-%s-%s" % (expected, shared, python, abi, platform))
            for dll in expected:
                image = archive.read(dll)
                pe = struct.unpack_from("<I", image, 0x3C)[0]
                if image[:2] != b"MZ" or image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, pe + 4)[0] != 0x8664:
                    fail("%s is not a PE image for x86-64" % dll)
        else:
            expected = ["kavendil/kavendil.so"]
            expected += ["kavendil/kavendil_host.so"] if args.host_library else []
            expected += ["kavendil/_vector.abi3.so"] if args.extension else []
            if shared != sorted(expected):
                fail("a Linux wheel holds %s, got %s" % (sorted(expected), shared))
            if args.glibc_floor is None:
                fail("a Linux wheel is checked with --glibc-floor")
            wanted = manylinux_platform(args.glibc_floor, args.machine)
            if (python, abi, platform) != ("py3", "none", wanted):
                fail("the tag is %s-%s-%s, expected py3-none-%s" % (python, abi, platform, wanted))
    if args.auditwheel:
        auditwheel_show(wheel, args.glibc_floor, args.machine)
    print("the wheel holds the package, its module and nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Checks what a kavendil wheel holds, without installing it.

    check_wheel.py --wheel-dir DIR --version V --platform linux|windows [--cases FILE]
                   [--glibc-floor X.Y]

Only the package and its .dist-info; the module beside the package; on
Linux the compiled loop and a platform tag no older than the newest glibc
symbol version the shared objects bind (objdump -T) or the glibc floor of
everything shipped (KAVENDIL_GLIBC_FLOOR), whichever is newer; on Windows
kavendil.dll (a PE image for x86-64), no compiled loop, the tag
py3-none-win_amd64. Every RECORD line matches its file; the verification
data is the repository's, where it has some.
"""

import argparse
import base64
import glob
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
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


def glibc_floor(archive, names, oldest):
    with tempfile.TemporaryDirectory() as scratch:
        archive.extractall(scratch, names)
        versions = []
        for name in names:
            out = subprocess.run(["objdump", "-T", os.path.join(scratch, name)], check=True,
                                 capture_output=True, text=True).stdout
            versions += [(int(a), int(b)) for a, b in re.findall(r"\bGLIBC_(\d+)\.(\d+)\b", out)]
    return max(versions + [oldest])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wheel-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--platform", choices=("linux", "windows"), required=True)
    parser.add_argument("--cases", help="the verification data the wheel must carry, where it exists")
    parser.add_argument("--glibc-floor", type=lambda t: tuple(int(v) for v in t.split(".")[:2]), metavar="X.Y",
                        help="the oldest glibc anything shipped loads on (a Linux wheel)")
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
            if shared != ["kavendil/kavendil.dll"] or (python, abi, platform) != ("py3", "none", "win_amd64"):
                fail("a win_amd64 wheel holds kavendil.dll alone, got %s tagged %s-%s-%s" % (shared, python, abi, platform))
            image = archive.read("kavendil/kavendil.dll")
            pe = struct.unpack_from("<I", image, 0x3C)[0]
            if image[:2] != b"MZ" or image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, pe + 4)[0] != 0x8664:
                fail("kavendil.dll is not a PE image for x86-64")
        else:
            if shared != ["kavendil/_vector.abi3.so", "kavendil/kavendil.so", "kavendil/kavendil_host.so"]:
                fail("a Linux wheel holds the module, the extension and the host library, got %s" % shared)
            if shutil.which("objdump") is None:
                print("SKIPPED: no objdump: the platform tag is not checked against the symbol versions")
                return 77
            if args.glibc_floor is None:
                fail("a Linux wheel is checked with --glibc-floor")
            floor = glibc_floor(archive, shared, args.glibc_floor)
            claimed = [tuple(int(v) for v in m) for m in re.findall(r"manylinux_(\d+)_(\d+)_", platform)]
            print("the shared objects bind glibc %d.%d at most; the tag claims %s" % (floor + (platform,)))
            if not claimed or min(claimed) < floor:
                fail("the tag %s claims less than glibc %d.%d" % ((platform,) + floor))
            if ("manylinux2014" in platform) != (floor <= (2, 17)):
                fail("manylinux2014 belongs exactly to wheels that need glibc 2.17 at most")
    print("the wheel holds the package, its module and nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())

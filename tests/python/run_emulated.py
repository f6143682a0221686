"""The aarch64 wheel on aarch64 CPython, emulated: Debian's arm64 python3
under qemu-user, the wheel installed by pip for that platform, the
package's tables and `python -m kavendil check` run there.

    run_emulated.py --wheel-dir DIR --root DIR --venv DIR --version V
                    [--mirror URL] [--suite bookworm]

The root is an arm64 Debian tree made by `debootstrap --foreign` (its
packages unpacked, nothing configured: no binfmt or chroot is needed) and
kept under the build folder: made once, it takes a minute. The venv's
python is a script that starts the arm64 interpreter through
`qemu-aarch64 -L ROOT`, so that the tables' own subprocesses run emulated
too. The wheel goes in with the host's pip (`--platform
manylinux2014_aarch64`), which also checks that its tag installs there.

Without debootstrap, dpkg-deb or qemu-aarch64, or where the mirror cannot
be reached, exits 77 (skipped) saying what to install, unless CI=true,
where that is a failure.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77
PYTHON = "python3.11"  # Debian 12's


def skip(message):
    if os.environ.get("CI") == "true":
        sys.exit("CI=true: " + message)
    print("SKIPPED: " + message, flush=True)
    return SKIPPED


def run(command, **kwargs):
    print("+ " + " ".join(command), flush=True)
    return subprocess.run(command, **kwargs)


def make_root(root, mirror, suite):
    """The arm64 tree with python3 and venv, unless it is there already."""
    done = os.path.join(root, ".kavendil-root-complete")
    if os.path.exists(done):
        return True
    shutil.rmtree(root, ignore_errors=True)
    made = run(["debootstrap", "--arch=arm64", "--foreign", "--variant=minbase", "--include=python3,python3-venv",
                suite, root, mirror])
    if made.returncode != 0:
        return False
    # --foreign unpacks only the essential packages; the rest wait in the cache.
    for deb in sorted(glob.glob(os.path.join(root, "var", "cache", "apt", "archives", "*.deb"))):
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    with open(done, "w"):
        pass
    return True


def make_venv(root, venv, qemu):
    shutil.rmtree(venv, ignore_errors=True)
    interpreter = os.path.join(root, "usr", "bin", PYTHON)
    subprocess.run([qemu, "-L", root, interpreter, "-m", "venv", "--without-pip", venv], check=True)
    for name in ("python", "python3"):
        wrapper = os.path.join(venv, "bin", name)
        os.remove(wrapper)
        with open(wrapper, "w") as handle:
            handle.write('#!/bin/sh\nexec "%s" -L "%s" -0 "$0" "%s" "$@"\n'
                         % (qemu, root, os.path.join(venv, "bin", PYTHON)))
        os.chmod(wrapper, 0o755)
    return os.path.join(venv, "bin", "python")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wheel-dir", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--venv", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--mirror", default="http://deb.debian.org/debian")
    parser.add_argument("--suite", default="bookworm")
    args = parser.parse_args()
    tools = {name: shutil.which(name) for name in ("debootstrap", "dpkg-deb", "qemu-aarch64")}
    missing = sorted(name for name, path in tools.items() if path is None)
    if missing:
        return skip("no %s to run the aarch64 wheel (apt-get install debootstrap qemu-user)" % ", ".join(missing))
    wheels = glob.glob(os.path.join(args.wheel_dir, "kavendil-*aarch64*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one aarch64 wheel in %s, found %s" % (args.wheel_dir, wheels))
    root, venv = os.path.abspath(args.root), os.path.abspath(args.venv)
    if not make_root(root, args.mirror, args.suite):
        return skip("debootstrap could not make an arm64 root from %s" % args.mirror)
    python = make_venv(root, venv, tools["qemu-aarch64"])

    # The host's pip, in a venv of its own, installs for the target's platform.
    installer = venv + "-installer"
    shutil.rmtree(installer, ignore_errors=True)
    subprocess.run([sys.executable, "-m", "venv", installer], check=True)
    site = os.path.join(venv, "lib", PYTHON, "site-packages")
    env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH", "PYTHONHOME")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
    run([os.path.join(installer, "bin", "python"), "-m", "pip", "install", "--no-deps", "--only-binary=:all:",
         "--platform", "manylinux2014_aarch64", "--implementation", "cp", "--python-version", "3.11", "--target",
         site, wheels[0]], env=env, check=True)

    env.update(KAVENDIL_EXPECTED_VERSION=args.version, KAVENDIL_EXPECT_NUMPY="0", KAVENDIL_EXPECT_EXTENSION="0")
    machine = subprocess.run([python, "-c", "import platform, sys; print(platform.machine(), sys.version.split()[0])"],
                             env=env, check=True, capture_output=True, text=True).stdout.split()
    if machine[0] != "aarch64":
        sys.exit("the venv's python runs on %s, not aarch64" % machine[0])
    scratch = venv + "-cwd"
    os.makedirs(scratch, exist_ok=True)  # nothing importable from the source tree
    for command in ([python, "-B", "-m", "unittest", "discover", "-v", "-s", HERE, "-t", HERE, "-p", "test_*.py"],
                    [python, "-B", "-m", "kavendil"]):
        if run(command, env=env, cwd=scratch).returncode != 0:
            sys.exit("failed under emulation: " + " ".join(command))
    print("the Python tables, `python -m kavendil check` with its dense grids among them, ran on CPython %s for aarch64"
          " (Debian's, under %s), through ctypes" % (machine[1], tools["qemu-aarch64"]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

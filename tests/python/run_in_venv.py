"""Virtual environments for the Python package's tests, made here and only
here: nothing from PyPI ever goes into a system Python.

    run_in_venv.py tool --venv DIR --requirement REQ... -- COMMAND...
        tools/python_venv.py: the venv DIR with REQ from PyPI, COMMAND
        run in it.

    run_in_venv.py wheel --wheel-dir DIR --venv DIR --version V [--numpy]
        Installs the kavendil wheel into a fresh venv, offline, runs the
        package's tests there (among them `python -m kavendil check`: the
        verification data and the dense grids), then uninstalls it and
        checks that nothing of it is left. The compiled loop is expected
        in use exactly where the wheel has one and the interpreter is
        CPython 3.11 or later (its stable ABI); the ctypes path elsewhere. With --numpy the venv sees the interpreter's
        site-packages (where numpy is installed: nothing is fetched);
        without, it is bare and numpy must be absent. Exits 77 (skipped)
        with a message when --numpy is asked of an interpreter without
        numpy; under CI=true that fails instead.

    run_in_venv.py sdist --sdist-dir DIR --venv DIR --version V
        pip builds kavendil-V.tar.gz from source in a fresh venv (the
        build requirements from the index; cmake and the C++ compiler of
        this machine), then the same tests as a wheel's. Exits 77 (skipped)
        when the build requirements cannot be fetched, unless CI=true.

    run_in_venv.py refused --wheel-dir DIR --venv DIR
        On a CPython older than the package supports: pip must refuse the
        wheel for its Requires-Python, and install nothing.

Run by the interpreter the venvs are made from (it needs the venv module
with ensurepip: Debian's python3-venv).
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from python_venv import make_venv, run, tool  # noqa: E402


def files_under(root):
    found = set()
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names)
    return found


def main():
    parser = argparse.ArgumentParser()
    modes = parser.add_subparsers(dest="mode", required=True)
    tool_mode = modes.add_parser("tool")
    tool_mode.add_argument("--venv", required=True)
    tool_mode.add_argument("--requirement", action="append", required=True)
    tool_mode.add_argument("command", nargs=argparse.REMAINDER)
    wheel_mode = modes.add_parser("wheel")
    wheel_mode.add_argument("--wheel-dir", required=True)
    wheel_mode.add_argument("--venv", required=True)
    wheel_mode.add_argument("--version", required=True)
    wheel_mode.add_argument("--numpy", action="store_true")
    sdist_mode = modes.add_parser("sdist")
    sdist_mode.add_argument("--sdist-dir", required=True)
    sdist_mode.add_argument("--venv", required=True)
    sdist_mode.add_argument("--version", required=True)
    refused_mode = modes.add_parser("refused")
    refused_mode.add_argument("--wheel-dir", required=True)
    refused_mode.add_argument("--venv", required=True)
    args = parser.parse_args()
    print("interpreter: %s (%s)" % (sys.executable, sys.version.split()[0]))
    if args.mode == "tool":
        return tool(args.venv, args.requirement, args.command)
    if args.mode == "refused":
        return refused(args)
    if args.mode == "sdist":
        return sdist(args)
    return wheel(args)


def one_file(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit("expected one file %s, found %s" % (pattern, found))
    return found[0]


def clean_env():
    env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH", "PYTHONHOME")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
    return env


def sdist(args):
    """The sdist built from source by pip in a fresh venv: the build
    requirements (scikit-build-core) from the index, cmake and the C++
    compiler from this machine; then the same tests as a wheel's."""
    archive = one_file(os.path.join(args.sdist_dir, "kavendil-%s.tar.gz" % args.version))
    top = "kavendil-%s/" % args.version
    with tarfile.open(archive) as packed:
        names = packed.getnames()
        outside = [n for n in names if not (n + "/").startswith(top)]
        if outside:
            sys.exit("%s holds files outside %s: %s" % (archive, top, outside[:5]))
        built = [n for n in names if n.startswith(top + "build/")]
        if built:
            sys.exit("%s holds a build tree: %s" % (archive, built[:5]))
        info = packed.extractfile(top + "PKG-INFO").read().decode().splitlines()
        if "Name: kavendil" not in info or "Version: " + args.version not in info:
            sys.exit("%s: PKG-INFO names another package or version" % archive)
    python = make_venv(args.venv)
    before = files_under(args.venv)
    env = clean_env()
    installed = subprocess.run([python, "-m", "pip", "install", "--no-deps", "--verbose", archive], env=env,
                               capture_output=True, text=True)
    print(installed.stdout[-6000:] + installed.stderr[-6000:], flush=True)
    if installed.returncode != 0:
        if "No matching distribution found for scikit-build-core" in installed.stdout + installed.stderr:
            why = "the build requirement scikit-build-core cannot be fetched from the package index"
            if os.environ.get("CI") == "true":
                sys.exit("CI=true: " + why)
            print("SKIPPED: " + why)
            return SKIPPED
        sys.exit("pip install %s exited %d" % (archive, installed.returncode))
    return exercise(python, args.venv, before, env, args.version, numpy=False)


def refused(args):
    wheel_file = one_file(os.path.join(args.wheel_dir, "dist", "kavendil-*.whl"))
    python = make_venv(args.venv)
    env = clean_env()
    env.update(PIP_NO_INDEX="1")
    tried = subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-deps", wheel_file], env=env,
                           capture_output=True, text=True)
    print(tried.stdout + tried.stderr, flush=True)
    if tried.returncode == 0:
        sys.exit("pip installed the wheel on CPython %s" % sys.version.split()[0])
    if "requires a different Python" not in tried.stdout + tried.stderr:
        sys.exit("pip refused the wheel, but not for its Requires-Python")
    if glob.glob(os.path.join(args.venv, "lib", "*", "site-packages", "kavendil*")):
        sys.exit("pip left kavendil in %s" % args.venv)
    print("pip refuses the wheel on CPython %s: it requires a newer Python" % sys.version.split()[0])
    shutil.rmtree(args.venv)
    return 0


def wheel(args):
    if args.numpy:
        try:
            import numpy  # noqa: F401
        except ImportError:
            why = ("%s has no numpy (apt-get install python3-numpy, or use an interpreter that has it):"
                   " the with-numpy tests do not run" % sys.executable)
            if os.environ.get("CI") == "true":
                sys.exit("CI=true: " + why)
            print("SKIPPED: " + why)
            return SKIPPED
    wheel_file = one_file(os.path.join(args.wheel_dir, "dist", "kavendil-*.whl"))
    python = make_venv(args.venv, system_site_packages=args.numpy)
    before = files_under(args.venv)
    env = clean_env()
    env.update(PIP_NO_INDEX="1")
    run([python, "-m", "pip", "install", "--no-index", "--no-deps", wheel_file], env=env)
    return exercise(python, args.venv, before, env, args.version, args.numpy)


def exercise(python, venv, before, env, version, numpy):
    """The installed package's tables and checks, then its uninstalling."""
    installed = {os.path.basename(p) for p in files_under(venv) - before if "kavendil" in p.split(os.sep)}
    extension = "_vector.abi3.so" in installed and sys.version_info >= (3, 11)
    env = dict(env)
    env.update(
        KAVENDIL_EXPECTED_VERSION=version,
        KAVENDIL_EXPECT_NUMPY="1" if numpy else "0",
        KAVENDIL_EXPECT_EXTENSION="1" if extension else "0",
    )
    with tempfile.TemporaryDirectory() as elsewhere:  # nothing importable from the source tree
        run([python, "-B", "-m", "unittest", "discover", "-v", "-s", HERE, "-t", HERE, "-p", "test_*.py"],
            env=env, cwd=elsewhere)
        run([python, "-B", "-m", "kavendil"], env=env, cwd=elsewhere)
    print("the Python tables, `python -m kavendil check` among them, ran on CPython %s (%s), %s numpy, through %s"
          % (sys.version.split()[0], sys.executable, "with" if numpy else "without",
             "the compiled loop" if extension else "ctypes"), flush=True)

    run([python, "-m", "pip", "uninstall", "--yes", "kavendil"], env=env)
    after = files_under(venv)
    left = sorted(after - before)
    if left:
        sys.exit("pip uninstall left files behind:\n  " + "\n  ".join(left))
    removed = sorted(before - after)
    if removed:
        sys.exit("installing and uninstalling removed files:\n  " + "\n  ".join(removed))
    leftovers = [p for p in glob.glob(os.path.join(venv, "**", "*kavendil*"), recursive=True)]
    if leftovers:
        sys.exit("pip uninstall left kavendil behind:\n  " + "\n  ".join(leftovers))
    print("pip uninstall removed everything it installed")
    shutil.rmtree(venv)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Virtual environments for the Python package's tests, made here and only
here: nothing from PyPI ever goes into a system Python.

    run_in_venv.py tool --venv DIR --requirement REQ... -- COMMAND...
        tools/python_venv.py: the venv DIR with REQ from PyPI, COMMAND
        run in it.

    run_in_venv.py wheel --wheel-dir DIR --venv DIR --version V [--numpy]
        Installs the kavendil wheel into a fresh venv, offline, runs the
        package's tests there, then uninstalls it and checks that nothing
        of it is left. With --numpy the venv sees the interpreter's
        site-packages (where numpy is installed: nothing is fetched);
        without, it is bare and numpy must be absent. Exits 77 (skipped)
        with a message when --numpy is asked of an interpreter without
        numpy; under CI=true that fails instead.

Run by the interpreter the venvs are made from (it needs the venv module
with ensurepip: Debian's python3-venv).
"""

import argparse
import glob
import os
import shutil
import sys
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
    args = parser.parse_args()
    print("interpreter: %s (%s)" % (sys.executable, sys.version.split()[0]))
    if args.mode == "tool":
        return tool(args.venv, args.requirement, args.command)
    return wheel(args)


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
    wheels = glob.glob(os.path.join(args.wheel_dir, "dist", "kavendil-*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one wheel in %s, found %s" % (args.wheel_dir, wheels))

    python = make_venv(args.venv, system_site_packages=args.numpy)
    before = files_under(args.venv)

    env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH", "PYTHONHOME")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
    run([python, "-m", "pip", "install", "--no-index", "--no-deps", wheels[0]], env=env)

    env.update(
        KAVENDIL_EXPECTED_VERSION=args.version,
        KAVENDIL_EXPECT_NUMPY="1" if args.numpy else "0",
        KAVENDIL_EXPECT_EXTENSION="1" if "abi3" in os.path.basename(wheels[0]) else "0",
    )
    with tempfile.TemporaryDirectory() as elsewhere:  # nothing importable from the source tree
        run([python, "-B", "-m", "unittest", "discover", "-v", "-s", HERE, "-t", HERE, "-p", "test_*.py"],
            env=env, cwd=elsewhere)
        run([python, "-B", "-m", "kavendil"], env=env, cwd=elsewhere)

    run([python, "-m", "pip", "uninstall", "--yes", "kavendil"], env=env)
    after = files_under(args.venv)
    left = sorted(after - before)
    if left:
        sys.exit("pip uninstall left files behind:\n  " + "\n  ".join(left))
    removed = sorted(before - after)
    if removed:
        sys.exit("installing and uninstalling removed files:\n  " + "\n  ".join(removed))
    leftovers = [p for p in glob.glob(os.path.join(args.venv, "**", "*kavendil*"), recursive=True)]
    if leftovers:
        sys.exit("pip uninstall left kavendil behind:\n  " + "\n  ".join(leftovers))
    print("pip uninstall removed everything it installed")
    shutil.rmtree(args.venv)
    return 0


if __name__ == "__main__":
    sys.exit(main())

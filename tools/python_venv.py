"""A virtual environment with build tools from PyPI, and a command run in
it: the one place where the build and the tests get tools from the package
index, which never go into a system Python.

    python_venv.py --venv DIR --requirement REQ... -- COMMAND...

Makes the venv DIR (kept for the next run while it holds every REQ),
installs the requirements there from PyPI, and runs COMMAND with that
venv's python first on PATH (`python` is the venv's). Building the wheel
uses it for its backend, scikit-build-core. Run by the interpreter the venv
is made from (it needs the venv module with ensurepip: Debian's
python3-venv).
"""

import argparse
import os
import shutil
import subprocess
import sys


def run(command, **kwargs):
    print("+ " + " ".join(command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def venv_python(venv):
    return os.path.join(venv, "Scripts" if os.name == "nt" else "bin", "python")


def make_venv(venv, system_site_packages=False):
    shutil.rmtree(venv, ignore_errors=True)
    run([sys.executable, "-m", "venv", venv] + (["--system-site-packages"] if system_site_packages else []))
    return venv_python(venv)


def tool(venv, requirements, command):
    """The venv with the requirements from PyPI, then the command in it."""
    python = venv_python(venv)
    have = os.path.exists(python) and subprocess.run(
        [python, "-m", "pip", "install", "--no-index", "--quiet", "--dry-run"] + requirements,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not have:
        python = make_venv(venv)
        # --no-compile: a tool's modules are compiled when imported.
        run([python, "-m", "pip", "install", "--quiet", "--disable-pip-version-check", "--no-compile"] + requirements)
    env = dict(os.environ, VIRTUAL_ENV=os.path.abspath(venv))
    env["PATH"] = os.path.dirname(os.path.abspath(python)) + os.pathsep + env.get("PATH", "")
    env.pop("PYTHONHOME", None)
    command = command[1:] if command[:1] == ["--"] else command
    if not command:
        sys.exit("python_venv.py: no command after --")
    print("+ " + " ".join(command), flush=True)
    return subprocess.run(command, env=env).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--venv", required=True)
    parser.add_argument("--requirement", action="append", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    print("interpreter: %s (%s)" % (sys.executable, sys.version.split()[0]))
    return tool(args.venv, args.requirement, args.command)


if __name__ == "__main__":
    sys.exit(main())

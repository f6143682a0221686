"""Runs cluster_check.py in a virtual environment of its own with numpy,
dask and distributed from the package index (test-only: nothing of the
package needs them) and the kavendil wheel installed offline.

    run_cluster.py --wheel-dir DIR --venv DIR

Where the index cannot be reached, exits 77 (skipped) with a message,
unless CI=true, where that is a failure.
"""

import argparse
import glob
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wheel-dir", required=True)
    parser.add_argument("--venv", required=True)
    args = parser.parse_args()
    wheels = glob.glob(os.path.join(args.wheel_dir, "dist", "kavendil-*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one wheel in %s, found %s" % (args.wheel_dir, wheels))
    python = os.path.join(args.venv, "bin", "python")
    if not os.path.exists(python):
        subprocess.run([sys.executable, "-m", "venv", args.venv], check=True)
    env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH", "PYTHONHOME")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", OPENBLAS_NUM_THREADS="1")
    fetched = subprocess.run([python, "-m", "pip", "install", "-q", "numpy", "dask", "distributed"], env=env)
    if fetched.returncode != 0:
        message = "cannot install dask and distributed into %s (pip install numpy dask distributed)" % args.venv
        if os.environ.get("CI") == "true":
            sys.exit(message)
        print("SKIPPED: " + message)
        return SKIPPED
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", "--force-reinstall", wheels[0]],
                   env=env, check=True)
    return subprocess.run([python, "-B", os.path.join(HERE, "cluster_check.py")], env=env, cwd=args.venv).returncode


if __name__ == "__main__":
    sys.exit(main())

"""Runs a cluster check in a virtual environment of its own, with its
framework from the package index (test-only: nothing of the package needs
them) and the kavendil wheel installed offline.

    run_cluster.py dask --wheel-dir DIR --venv DIR    cluster_check.py: a dask LocalCluster
    run_cluster.py spark --wheel-dir DIR --venv DIR   spark_check.py: Spark local[4], which
                                                      also needs Java 17+ (java on PATH)

Where the index cannot be reached or Java is missing, exits 77 (skipped)
with a message, unless CI=true, where that is a failure.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77

FRAMEWORKS = {
    "dask": (["numpy", "dask", "distributed"], "cluster_check.py"),
    # pandas 3 is newer than this pyspark supports.
    "spark": (["numpy", "pandas<3", "pyarrow", "pyspark"], "spark_check.py"),
}


def skip(message):
    if os.environ.get("CI") == "true":
        sys.exit("CI=true: " + message)
    print("SKIPPED: " + message)
    return SKIPPED


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("framework", choices=sorted(FRAMEWORKS))
    parser.add_argument("--wheel-dir", required=True)
    parser.add_argument("--venv", required=True)
    args = parser.parse_args()
    requirements, script = FRAMEWORKS[args.framework]
    if args.framework == "spark" and shutil.which("java") is None:
        return skip("no java for Spark (apt-get install openjdk-17-jre-headless)")
    wheels = glob.glob(os.path.join(args.wheel_dir, "dist", "kavendil-*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one wheel in %s, found %s" % (args.wheel_dir, wheels))
    python = os.path.join(args.venv, "bin", "python")
    if not os.path.exists(python):
        subprocess.run([sys.executable, "-m", "venv", args.venv], check=True)
    env = {k: v for k, v in os.environ.items() if k not in ("KAVENDIL_MODULE", "PYTHONPATH", "PYTHONHOME")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", OPENBLAS_NUM_THREADS="1")
    # --no-compile: the frameworks' thousands of modules are compiled when
    # imported, if ever, not all at install (half of pip's time for Spark).
    fetched = subprocess.run([python, "-m", "pip", "install", "-q", "--no-compile"] + requirements, env=env)
    if fetched.returncode != 0:
        return skip("cannot install %s into %s" % (" ".join(requirements), args.venv))
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", "--force-reinstall", wheels[0]],
                   env=env, check=True)
    return subprocess.run([python, "-B", os.path.join(HERE, script)], env=env, cwd=args.venv).returncode


if __name__ == "__main__":
    sys.exit(main())

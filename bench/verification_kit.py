"""Wall time of `kavendil-eval --check` (every verification case and the
three dense grids) on 1 core and on 4, each run pinned with taskset to its
cores (the dense grids take one thread for each core the process may run
on); the median and the minimum of the rounds, against the target: under
1.5 s on 4 cores. Exits 1 when the target is missed or a check fails.

    python3 bench/verification_kit.py EVALUATOR [--rounds 3] [--first-core 0]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

TARGET_SECONDS = {4: 1.5}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("evaluator")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--first-core", type=int, default=0,
                        help="the runs use the n CPUs from FIRST up (the last n where too few are left)")
    args = parser.parse_args()
    if not shutil.which("taskset"):
        sys.exit("needs taskset (apt-get install util-linux)")
    help_text = subprocess.run([args.evaluator, "--help"], capture_output=True, text=True).stdout
    jobs_option = "--jobs" in help_text
    available = len(os.sched_getaffinity(0))
    print("kavendil-eval --check%s, %d rounds, wall time in s" % (" --jobs n" if jobs_option else "", args.rounds))
    print("%-6s %-12s %7s %7s %7s %-7s %s" % ("cores", "cpus", "median", "min", "target", "verdict", "rounds"))
    status = 0
    for cores in (1, 4):
        if cores > available:
            print("%-6d not run: only %d CPUs available" % (cores, available))
            continue
        # cores CPUs from --first-core up, or the last ones this process may use.
        allowed = sorted(os.sched_getaffinity(0))
        chosen = [c for c in allowed if c >= args.first_core][:cores]
        chosen = chosen if len(chosen) == cores else allowed[-cores:]
        cpus = ",".join(str(c) for c in chosen)
        command = ["taskset", "-c", cpus, args.evaluator, "--check"] + (["--jobs", str(cores)] if jobs_option else [])
        times = []
        for _ in range(args.rounds):
            start = time.monotonic()
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            times.append(time.monotonic() - start)
            if result.returncode != 0:
                print(result.stdout[-2000:])
                sys.exit("the check failed (exit %d)" % result.returncode)
        median = statistics.median(times)
        target = TARGET_SECONDS.get(cores)
        verdict = "" if target is None else "ok" if median < target else "MISSED"
        if verdict == "MISSED":
            status = 1
        print("%-6d %-12s %7.2f %7.2f %7s %-7s %s" % (cores, cpus, median, min(times),
                                                    "< %.1f" % target if target else "-", verdict,
                                                    " ".join("%.2f" % t for t in times)))
    return status


if __name__ == "__main__":
    sys.exit(main())

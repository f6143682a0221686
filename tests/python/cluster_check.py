"""The array path on a dask.distributed LocalCluster: 10^7 states in
chunks, a composition per value, mapped over worker processes through the
pickled friendly function, bit-identical to the local result. Prints the
times (docs/clusters.md quotes them).

    python cluster_check.py [--n 10000000] [--chunk 1000000] [--workers 4]
"""

import argparse
import sys
import time
import warnings

import numpy
from dask.distributed import Client, LocalCluster

import kavendil


def states(start, stop):
    """The states [start, stop) of the run, made where they are used."""
    i = numpy.arange(start, stop, dtype=numpy.float64)
    T = 250.0 + (i % 850.0)
    z1 = (i % 101.0) / 100.0
    return T, numpy.stack([z1, 1.0 - z1], axis=-1)


def chunk_cp(bounds):
    T, Z = states(*bounds)
    return kavendil.cp(T, Z)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--n", type=int, default=10_000_000)
    parser.add_argument("--chunk", type=int, default=1_000_000)
    parser.add_argument("--workers", type=int, default=4)
    args = parser.parse_args()
    warnings.simplefilter("error", kavendil.RangeWarning)  # every state lies inside cp's range

    start = time.perf_counter()
    T, Z = states(0, args.n)
    local = kavendil.cp(T, Z)
    local_s = time.perf_counter() - start
    bounds = [(a, min(a + args.chunk, args.n)) for a in range(0, args.n, args.chunk)]
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.submit(chunk_cp, (0, 10)).result()  # workers up, package imported
        start = time.perf_counter()
        parts = client.gather(client.map(chunk_cp, bounds))
        cluster_s = time.perf_counter() - start
        # The friendly function itself, pickled by reference, on data sent from here.
        first = client.submit(kavendil.cp, *client.scatter([T[: args.chunk], Z[: args.chunk]])).result()
    together = numpy.concatenate(parts)
    same = together.tobytes() == local.tobytes() and first.tobytes() == local[: args.chunk].tobytes()
    print("kavendil %s, %d states in %d chunks, %d worker processes" % (
        kavendil.__version__, args.n, len(bounds), args.workers))
    print("local, one process: %.3f s; LocalCluster: %.3f s; bit-identical: %s" % (local_s, cluster_s, same))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())

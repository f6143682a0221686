"""The array path in a local Spark session: 10^7 states, a composition per
value, evaluated by mapInPandas on four local cores (Python workers in
their own processes, Arrow batches), bit-identical to one local call.
Prints the times (docs/clusters.md quotes them).

    python spark_check.py [--n 10000000] [--partitions 8] [--cores 4]
"""

import argparse
import os
import sys
import time
import warnings

import numpy
from pyspark.sql import SparkSession

import kavendil


def states(i):
    """The states of the run at indices i, as cluster_check.py makes them."""
    i = numpy.asarray(i, dtype=numpy.float64)
    T = 250.0 + (i % 850.0)
    z1 = (i % 101.0) / 100.0
    return T, numpy.stack([z1, 1.0 - z1], axis=-1)


def batches_cp(batches):
    """mapInPandas: each Arrow batch of ids, its states' cp."""
    import pandas

    warnings.simplefilter("error", kavendil.RangeWarning)  # every state lies inside cp's range
    for batch in batches:
        T, Z = states(batch["id"].to_numpy())
        yield pandas.DataFrame({"id": batch["id"], "cp": kavendil.cp(T, Z)})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--n", type=int, default=10_000_000)
    parser.add_argument("--partitions", type=int, default=8)
    parser.add_argument("--cores", type=int, default=4)
    args = parser.parse_args()
    warnings.simplefilter("error", kavendil.RangeWarning)

    start = time.perf_counter()
    T, Z = states(numpy.arange(args.n))
    local = kavendil.cp(T, Z)
    local_s = time.perf_counter() - start

    # The workers run this interpreter, whose environment has the wheel.
    os.environ["PYSPARK_PYTHON"] = os.environ["PYSPARK_DRIVER_PYTHON"] = sys.executable
    # Spark looks up the machine's own name before it reads its
    # configuration; where that name resolves to nothing (a container, a
    # fresh root without /etc/hosts) it fails, so it is told the loopback's.
    os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
    os.environ.setdefault("SPARK_LOCAL_HOSTNAME", "localhost")
    spark = (
        SparkSession.builder.master("local[%d]" % args.cores)
        .appName("kavendil-spark-check")
        .config("spark.driver.host", "127.0.0.1")
        .config("spark.driver.bindAddress", "127.0.0.1")
        .config("spark.driver.memory", "2g")
        .config("spark.ui.enabled", "false")
        .config("spark.ui.showConsoleProgress", "false")
        .config("spark.sql.execution.arrow.pyspark.enabled", "true")
        .config("spark.sql.shuffle.partitions", str(args.partitions))
        .getOrCreate()
    )
    spark.sparkContext.setLogLevel("ERROR")
    try:
        # Workers up, the package imported in each.
        spark.range(0, 100, numPartitions=args.cores).mapInPandas(batches_cp, schema="id long, cp double").collect()
        ids = spark.range(0, args.n, numPartitions=args.partitions)
        start = time.perf_counter()
        result = ids.mapInPandas(batches_cp, schema="id long, cp double").toPandas()
        spark_s = time.perf_counter() - start
    finally:
        spark.stop()
    result = result.sort_values("id", kind="stable")
    cp = result["cp"].to_numpy(dtype=numpy.float64)
    same = (len(result) == args.n and bool((result["id"].to_numpy() == numpy.arange(args.n)).all())
            and cp.tobytes() == local.tobytes())
    print("kavendil %s, %d states in %d partitions, Spark local[%d]" % (
        kavendil.__version__, args.n, args.partitions, args.cores))
    print("local, one process: %.3f s; Spark mapInPandas and collect: %.3f s; bit-identical: %s" % (
        local_s, spark_s, same))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())

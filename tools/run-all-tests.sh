#!/usr/bin/env bash
# Builds and runs every test suite of the project, one CMake workflow each.
# Usage: tools/run-all-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

run() {
  echo "== cmake --workflow --preset $1"
  cmake --workflow --preset "$1"
}

# The module as released, then built with a host's aggressive flags: the
# bit-exact suite must pass unchanged under both.
run default
run host-flags
# The benchmarks are built, not run (timings belong to a quiet machine), so
# that they keep compiling.
run bench
echo "all test suites passed"

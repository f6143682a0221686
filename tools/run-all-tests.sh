#!/usr/bin/env bash
# Builds and runs every test suite of the project, one CMake workflow each.
# Usage: tools/run-all-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Each workflow is bounded in time (seconds, default 20 minutes).
run() {
  echo "== cmake --workflow --preset $1"
  timeout "${2:-1200}" cmake --workflow --preset "$1"
}

# The module as released, then built with a host's aggressive flags: the
# bit-exact suite must pass unchanged under both.
run default
run host-flags
# Clang with warnings as errors and clang-tidy on its compile commands; the
# whole suite under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer; then the fuzz target against the instrumented module for
# about a minute.
run clang
timeout 600 tools/run-clang-tidy.sh build/clang
run asan
run tsan
run fuzz
echo "all test suites passed"

#!/usr/bin/env bash
# Builds and runs every test suite of the project, one CMake workflow each,
# several side by side. Run with --help for the options.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: tools/run-all-tests.sh [--parallel N] [--jobs N] [--logs DIR] [--only NAME,...] [--list]

Runs every workflow preset (configure from fresh, build, test), up to N of
them at a time, each with its output in DIR/NAME.log; prints a summary with
each workflow's wall and CPU time, and each failure in a failing
workflow's log with the lines after it, then the log's end.
Exits 0 only when every workflow passed.

  --parallel N   workflows at a time (default: one for every 4 cores, at least 2)
  --jobs N       cores to use in all (default: the cores this process may run on, nproc)
                 Each workflow builds and tests with jobs/parallel jobs, unless
                 CMAKE_BUILD_PARALLEL_LEVEL / CTEST_PARALLEL_LEVEL are set: then
                 those are used as they are.
  --logs DIR     where the logs go (default: build/logs)
  --only LIST    only these workflows, comma-separated (see --list)
  --list         print the workflows in the order they start, and exit

A workflow whose tools are missing is skipped, saying what to install; with
CI=true (as .ci/run sets) that fails the run instead.
EOF
}

# Each workflow's name and its time bound in seconds; the longest first (as
# measured, docs/testing.md), so that none ends up alone at the end.
workflows=(
  release-checks:2400
  linux-aarch64:1200
  clang:1200
  default:1200
  host-fast-math:1200
  host-flags:1200
  fuzz:1200
  windows-x64:1200
  tsan:1200
  asan:1200
  wasm:1200
)

cores=$(nproc)
parallel=
logs=build/logs
only=
while (($#)); do
  case $1 in
  -h | --help) usage; exit 0 ;;
  --parallel) parallel=$2; shift 2 ;;
  --jobs) cores=$2; shift 2 ;;
  --logs) logs=$2; shift 2 ;;
  --only) only=$2; shift 2 ;;
  --list) printf '%s\n' "${workflows[@]%%:*}"; exit 0 ;;
  *) echo "run-all-tests.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ $cores =~ ^[1-9][0-9]*$ ]] || { echo "run-all-tests.sh: --jobs wants a positive number" >&2; exit 2; }
# Two at least: one workflow's serial stretches (configure, link, its
# longest test) leave the cores to the other.
parallel=${parallel:-$((cores / 4 > 2 ? cores / 4 : 2))}
[[ $parallel =~ ^[1-9][0-9]*$ ]] || { echo "run-all-tests.sh: --parallel wants a positive number" >&2; exit 2; }
if [[ -n $only ]]; then
  selected=()
  IFS=, read -ra names <<<"$only"
  for name in "${names[@]}"; do
    found=
    for entry in "${workflows[@]}"; do
      [[ ${entry%%:*} == "$name" ]] && selected+=("$entry") && found=1
    done
    [[ -n $found ]] || { echo "run-all-tests.sh: no workflow $name (see --list)" >&2; exit 2; }
  done
  workflows=("${selected[@]}")
fi
jobs=$((cores / parallel > 0 ? cores / parallel : 1))
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$jobs}
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

# What a workflow needs beyond the default toolchain; empty when all is
# there, else what to install.
missing_tools() {
  case $1 in
  clang | asan | tsan | fuzz)
    command -v clang >/dev/null && command -v clang-tidy >/dev/null ||
      echo "needs clang and clang-tidy (apt-get install clang clang-tidy libclang-rt-14-dev)" ;;
  windows-x64)
    { command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
      { command -v wine >/dev/null || [ -x /usr/lib/wine/wine64 ]; } &&
      [ -f /usr/src/googletest/CMakeLists.txt ]; } ||
      echo "needs g++-mingw-w64-x86-64-posix, wine64 and googletest (apt-get install g++-mingw-w64-x86-64-posix wine wine64 googletest)" ;;
  linux-aarch64)
    { command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null &&
      [ -f /usr/src/googletest/CMakeLists.txt ]; } ||
      echo "needs g++-aarch64-linux-gnu, qemu-user and googletest (apt-get install g++-aarch64-linux-gnu gfortran-aarch64-linux-gnu qemu-user googletest)" ;;
  wasm)
    { command -v emcc >/dev/null && command -v node >/dev/null && command -v npm >/dev/null; } ||
      echo "needs emscripten, nodejs and npm (tools/debian-packages.sh --install)" ;;
  esac
}

# One workflow, from a fresh configure (no cache of an earlier state of this
# machine hides a test), bounded in time. Runs in the background with its
# output in its log.
#   clang: then clang-tidy over its compile commands.
#   default and wasm: the benchmark of the WebAssembly module against the
#     native one needs both builds; whichever ends second runs it.
run_workflow() {
  local name=$1 bound=$2
  timeout "$bound" cmake --workflow --preset "$name" --fresh || return
  case $name in
  clang) timeout 600 tools/run-clang-tidy.sh build/clang ;;
  default | wasm) wasm_benchmark_if_both_built "$name" ;;
  esac
}
wasm_benchmark_if_both_built() {
  (
    flock 9
    touch "$logs/.built-$1"
    if [[ -e $logs/.built-default && -e $logs/.built-wasm ]]; then
      echo "== the WebAssembly benchmark against the native module, both builds made"
      ctest --test-dir build/default -R '^bench\.wasm_vs_native$' --output-on-failure --no-tests=error
    fi
  ) 9>"$logs/.wasm-benchmark.lock"
}
rm -f "$logs"/.built-*
# The release checks build every release file twice, from two copies of
# the sources, and compare the bytes; with them in this run, the other
# workflows leave their own two-build checks (kavendil_reproducible,
# kavendil_windows_reproducible) to them.
if [[ " ${workflows[*]%%:*} " == *" release-checks "* ]]; then
  export KAVENDIL_RELEASE_CHECKS_IN_RUN=1
fi
# A whole run keeps every workflow's build: about 7 GB (docs/testing.md).
free_mb=$(df -Pm build 2>/dev/null | awk 'NR == 2 { print $4 }')
if [[ -n $free_mb ]] && ((free_mb < 8192 * ${#workflows[@]} / 11)); then
  echo "== WARNING: $free_mb MB free under build/; a run of ${#workflows[@]} workflows needs up to $((8192 * ${#workflows[@]} / 11)) MB" >&2
fi
# The benchmark runs in the default build only when the wasm workflow is
# not part of this run (its build may be left from an earlier one).
[[ " ${workflows[*]%%:*} " == *" wasm "* ]] || touch "$logs/.built-wasm"

declare -A pid_of=() status_of=()
start_one() {
  local name=${1%%:*} bound=${1#*:} why
  why=$(missing_tools "$name")
  if [[ -n $why ]]; then
    if [[ ${CI:-} == true ]]; then
      echo "== MISSING $name: $why (CI=true: every toolchain must be present)"
      status_of[$name]="failed: $why"
    else
      echo "== SKIPPED $name: $why"
      status_of[$name]="skipped: $why"
    fi
    return
  fi
  echo "== started $name ($CMAKE_BUILD_PARALLEL_LEVEL build jobs, $CTEST_PARALLEL_LEVEL test jobs): $logs/$name.log"
  /usr/bin/env time -f "%e %U %S" -o "$logs/$name.time" bash -c "$(declare -f run_workflow wasm_benchmark_if_both_built)
    logs='$logs'; set -euo pipefail; run_workflow $name $bound" >"$logs/$name.log" 2>&1 &
  pid_of[$!]=$name
}

queue=("${workflows[@]}")
running=0
started=$(date +%s)
while ((${#queue[@]} || running)); do
  while ((${#queue[@]} && running < parallel)); do
    before=${#pid_of[@]}
    start_one "${queue[0]}"
    queue=("${queue[@]:1}")
    ((${#pid_of[@]} > before)) && running=$((running + 1))
  done
  ((running)) || continue
  set +e
  wait -n -p done_pid
  code=$?
  set -e
  name=${pid_of[$done_pid]}
  unset "pid_of[$done_pid]"
  running=$((running - 1))
  if ((code == 0)); then
    status_of[$name]=passed
  elif ((code == 124)); then
    status_of[$name]="failed: timed out"
  else
    status_of[$name]="failed: exit status $code"
  fi
  echo "== ${status_of[$name]%%:*} $name"
done

echo
echo "== summary ($(($(date +%s) - started)) s in all, $parallel workflows at a time on $cores cores)"
printf '%-16s %-8s %8s %8s  %s\n' workflow result "wall s" "CPU s" log
failed=0
for entry in "${workflows[@]}"; do
  name=${entry%%:*}
  result=${status_of[$name]}
  wall=- cpu=-
  if [[ -s $logs/$name.time ]]; then
    read -r wall user sys < <(tail -n 1 "$logs/$name.time")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
    wall=${wall%.*}
  fi
  printf '%-16s %-8s %8s %8s  %s\n' "$name" "${result%%:*}" "$wall" "$cpu" \
    "$([[ -e $logs/$name.log ]] && echo "$logs/$name.log" || echo "${result#*: }")"
  [[ $result == failed* ]] && failed=1
done
for entry in "${workflows[@]}"; do
  name=${entry%%:*}
  if [[ ${status_of[$name]} == failed* && -e $logs/$name.log ]]; then
    # Each failure with what follows it (a test's output comes right
    # after its result line), then the end of the log.
    echo
    echo "== what failed in $logs/$name.log (${status_of[$name]})"
    grep -n -E -A 30 '\*\*\*(Failed|Timeout|Exception)|^CMake Error|error:' "$logs/$name.log" | head -n 400 || true
    echo "== the end of $logs/$name.log"
    tail -n 40 "$logs/$name.log"
  fi
done
if ((failed)); then
  echo "some test suites failed"
  exit 1
fi
echo "all test suites passed"

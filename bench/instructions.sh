#!/usr/bin/env bash
# Instructions per call of each export, counted by callgrind, beside those of
# the same formula compiled inline in the caller's loop. Counts do not drift
# with the machine's load, so they show what the module adds to the formula.
#
# Usage: bench/instructions.sh [BUILD_DIR]
#   BUILD_DIR defaults to build/bench, built first with the bench preset.
#
# Each figure is the difference between two runs of kavendil_bench_instructions
# that make P and 2P passes over 2048 states, divided by the P * 2048 extra
# calls; start-up and loading cancel out.
#   export    instructions the export executes per call, its own return
#             included: the run through the export less the run through the
#             empty routine, plus the empty routine's one instruction (ret)
#   function  the same for the formula compiled in the driver as one function
#             with the same seven arguments
#   inline    the inline-formula loop less the bare loop (no call, no formula)
#   over      export - inline: what the module costs beyond the formula
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# > 0)); then
  build=$1
else
  build=build/bench
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
fi
driver=$build/bin/kavendil_bench_instructions
command -v valgrind >/dev/null || {
  echo "instructions.sh: valgrind is not installed" >&2
  exit 1
}

passes=${KAVENDIL_BENCH_PASSES:-50} # fewer for a smoke run
states=2048
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions of one run: PROPERTY VARIANT PASSES COUNT.
total() {
  local out=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" "$driver" "$@" >/dev/null 2>&1
  awk '/^summary:/ { print $2 }' "$out"
}

# Instructions per call of one variant: PROPERTY VARIANT COUNT.
per_call() {
  local once twice
  once=$(total "$1" "$2" "$passes" "$3")
  twice=$(total "$1" "$2" $((2 * passes)) "$3")
  awk -v a="$once" -v b="$twice" -v calls=$((passes * states)) 'BEGIN { print (b - a) / calls }'
}

empty=$(per_call molar_mass empty 2)
bare=$(per_call molar_mass bare 2)
printf 'callgrind, instructions per call (empty routine loop %.2f, bare loop %.2f)\n' "$empty" "$bare"
printf '%-17s %5s %8s %9s %7s %6s  %s\n' property count export function inline over \
  "target <= 6"
status=0
for row in molar_mass:2 enthalpy:1 enthalpy:2 heat_capacity:2 heat_capacity_cv:2 \
  viscosity:1 viscosity:2; do
  property=${row%:*}
  count=${row#*:}
  through_export=$(per_call "$property" export "$count")
  through_function=$(per_call "$property" function "$count")
  in_loop=$(per_call "$property" inline "$count")
  awk -v property="$property" -v count="$count" -v export_loop="$through_export" \
    -v function_loop="$through_function" -v in_loop="$in_loop" -v empty="$empty" -v bare="$bare" '
    BEGIN {
      own = export_loop - empty + 1
      formula = in_loop - bare
      over = sprintf("%.2f", own - formula) + 0
      printf "%-17s %5s %8.2f %9.2f %7.2f %6.2f  %s\n", property, count, own,
        function_loop - empty + 1, formula, over, over <= 6 ? "ok" : "MISSED"
      exit over <= 6 ? 0 : 1
    }' || status=1
done
exit $status

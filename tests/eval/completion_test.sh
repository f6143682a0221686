#!/usr/bin/env bash
# completion_test.sh COMPLETION: the bash completion of kavendil-eval offers
# the options, the counts and file names where each belongs.
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kavendil_eval
  echo "${COMPREPLY[*]}"
}
failures=0
expect() {
  local got
  got=$(complete_words "${@:2}")
  if [[ " $got " != *" $1 "* ]]; then
    echo "completing '${*:2}' gave '$got', not '$1'"
    failures=$((failures + 1))
  fi
}
cd "$(dirname "$1")"
expect --check kavendil-eval --che
expect --compare kavendil-eval --comp
expect --temperature kavendil-eval --temp
expect 2 kavendil-eval --count ""
expect mass kavendil-eval --basis m
expect --digits kavendil-eval --dig
expect --exact kavendil-eval --ex
expect 17 kavendil-eval --digits 1
expect "$(basename "$1")" kavendil-eval --module "$(basename "$1" | cut -c1-5)"
if [[ -n $(complete_words kavendil-eval -T "") ]]; then
  echo "completing a temperature offered something"
  failures=$((failures + 1))
fi
((failures == 0)) && echo "completion: as expected"
exit $((failures != 0))

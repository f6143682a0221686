#!/usr/bin/env bash
# check_man_page.sh SOURCE_DIR BUILD_DIR WORK_DIR
# The manual page of kavendil-eval opens with the commands the docs give:
# from the build tree (README.md) and from an installed prefix
# (docs/install.md: man -M, and MANPATH), here a scratch install of the
# build.
set -euo pipefail
source_dir=$1 build=$2 work=$3
. "$(dirname "$0")/helpers.sh"
command -v man >/dev/null || missing "needs man (apt-get install man-db)"
fail() {
  echo "FAILED: $*"
  exit 1
}
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install into $work/prefix"
}

# Rows: doc file | the command as documented | the command as run here.
rows=(
  "README.md|man -l build/default/tools/kavendil-eval/kavendil-eval.1|man -l $build/tools/kavendil-eval/kavendil-eval.1"
  "docs/install.md|man -M /opt/kavendil/share/man kavendil-eval|man -M $work/prefix/share/man kavendil-eval"
  "docs/install.md|MANPATH=/opt/kavendil/share/man: man kavendil-eval|MANPATH=$work/prefix/share/man: man kavendil-eval"
)
for row in "${rows[@]}"; do
  IFS='|' read -r doc documented command <<<"$row"
  grep -qF -- "$documented" "$source_dir/$doc" || fail "$doc does not give the command: $documented"
  # man formats for a terminal of 80 columns and prints through cat.
  env MANPAGER=cat PAGER=cat MANWIDTH=80 bash -c "$command" >"$work/page.txt" 2>"$work/page.err" || {
    cat "$work/page.err"
    fail "$command"
  }
  grep -q '^KAVENDIL-EVAL(1)' "$work/page.txt" && grep -q -- '--check' "$work/page.txt" || {
    head -20 "$work/page.txt"
    fail "$command does not show kavendil-eval's page"
  }
  echo "$doc: $documented: the page opens"
done

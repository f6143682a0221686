#!/usr/bin/env bash
# release_twice.sh SOURCE_DIR WORK_DIR
# Makes the release with tools/release.sh from two copies of the sources, in
# folders of different names and depths, each a git repository with the same
# one commit (so that the source archive is made too). Both sets must hold
# the same files with the same bytes, and their SHA256SUMS must check. The
# first set stays in WORK_DIR/a/dist for the checks that read it.
set -euo pipefail
source_dir=$1
work=$2
. "$(dirname "$0")/helpers.sh"
# What tools/release.sh needs besides the native build.
for tool in x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++ dpkg-deb python3 git emcc npm wasm-metadce; do
  command -v $tool >/dev/null || missing "needs $tool (tools/debian-packages.sh --install)"
done
# The wheel's target puts its build backend into a venv of its own.
python3 -c 'import venv, ensurepip' 2>/dev/null ||
  missing "needs python3's venv for the wheel (apt-get install python3-venv)"
rm -rf "$work"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
# The working tree as it is now, without build folders or git data: one
# snapshot for both copies.
mkdir -p "$work"
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude=./.cache --exclude='./.venv*' \
  --exclude=./test_package/build -cf "$work/sources.tar" .
for tree in a second/b-with-a-longer-name; do
  copy=$work/$tree/kavendil
  mkdir -p "$copy"
  tar -C "$copy" -xf "$work/sources.tar"
  (
    cd "$copy"
    export GIT_AUTHOR_DATE=@$epoch GIT_COMMITTER_DATE=@$epoch
    git init -q
    git add -A
    git -c user.name=release-test -c user.email=release-test@invalid -c commit.gpgsign=false commit -q -m release
  )
  start=$(date +%s)
  SOURCE_DATE_EPOCH=$epoch "$copy/tools/release.sh" --build "$work/$tree/build" --out "$work/$tree/dist" \
    >"$work/$tree/release.log" 2>&1 || {
    tail -40 "$work/$tree/release.log"
    echo "release.sh failed in $tree (log: $work/$tree/release.log)"
    exit 1
  }
  echo "release in $tree: $(($(date +%s) - start)) s"
  (cd "$work/$tree/dist" && sha256sum -c --quiet SHA256SUMS)
done
first=$work/a/dist
second=$work/second/b-with-a-longer-name/dist
if ! diff <(cd "$first" && ls) <(cd "$second" && ls); then
  echo "the two releases hold different files"
  exit 1
fi
if ! cmp "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  diff "$first/SHA256SUMS" "$second/SHA256SUMS" || true
  echo "not reproducible: the files above differ (compare them with diffoscope)"
  exit 1
fi
for kind in 'kavendil_*_amd64.deb' 'kavendil-dbgsym_*_amd64.deb' 'kavendil_*_arm64.deb' 'kavendil-dbgsym_*_arm64.deb' \
  '*-linux-x86_64.tar.gz' '*-linux-aarch64.tar.gz' '*-windows-x64.zip' '*.whl' '*.tgz' 'kavendil-web-*.zip' \
  '*.spdx.json'; do
  count=$(find "$first" -name "$kind" | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "no $kind in the release"
    exit 1
  fi
done
echo "the two releases are the same bytes: $(wc -l <"$first/SHA256SUMS") files"
cat "$first/SHA256SUMS"

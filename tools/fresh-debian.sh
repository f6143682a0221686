#!/usr/bin/env bash
# Tries the project as a new user on a fresh Debian 12 would: makes a
# `debootstrap --variant=minbase bookworm` root, copies this checkout into it
# (the git-tracked files with their uncommitted changes, and new files git
# does not ignore; never build/) to /home/kavendil, and runs there, with Debian's own PATH:
#   1. the README's set-up, tools/debian-packages.sh --install
#   2. the README's first command (configure, build, run the evaluator)
#   3. the .deb: built from a /usr build, `apt install ./kavendil_<v>_<arch>.deb`,
#      lintian --pedantic on it, `/usr/bin/python3 -c "import kavendil"`, and
#      the examples by their documented commands against /usr, Pascal and MEX
#      as the user nobody
#   4. .ci/run (every workflow, CI=true), with the package removed again
# It prints each step's time and, for .ci/run, the counts of tests run and
# skipped. Needs root and Debian's debootstrap; not part of .ci/run.
# The bootstrapped packages are cached as a tarball, so reruns start in
# seconds: ${XDG_CACHE_HOME:-~/.cache}/kavendil/fresh-debian (or
# KAVENDIL_FRESH_DEBIAN_CACHE). Each run unpacks a fresh root from it.
# Usage: tools/fresh-debian.sh [--no-ci]   (--no-ci: steps 1-3 only)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${KAVENDIL_FRESH_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kavendil/fresh-debian}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-minbase.tgz
root=$cache/root
logs=$cache/logs
run_ci=true
[[ ${1:-} == --no-ci ]] && run_ci=false

if [[ $(id -u) != 0 ]]; then
  echo "fresh-debian.sh: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  echo "fresh-debian.sh: needs debootstrap (apt-get install debootstrap)" >&2
  exit 1
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap unmount_all EXIT
bind() {
  mkdir -p "$root$1"
  mount --rbind "$1" "$root$1"
  mount --make-rslave "$root$1"
  mounted+=("$root$1")
}

seconds() { date +%s; }
declare -A took
# step NAME COMMAND: runs COMMAND inside the root (bash, in the checkout),
# its output into $logs/NAME.log and on the terminal; records its time.
step() {
  local name=$1 start status
  shift
  echo "== $name: $*"
  start=$(seconds)
  set +e
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
    DEBIAN_FRONTEND=noninteractive CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" \
    /bin/bash -c "cd /home/kavendil && $*" 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  set -e
  took[$name]=$(($(seconds) - start))
  echo "== $name: exit $status after ${took[$name]} s"
  return "$status"
}

mkdir -p "$cache" "$logs"
start=$(seconds)
if [[ ! -s $tarball ]]; then
  echo "== downloading bookworm (minbase) into $tarball"
  rm -rf "$cache/make-tarball"
  debootstrap --variant=minbase --make-tarball="$tarball.part" bookworm "$cache/make-tarball" "$mirror"
  mv "$tarball.part" "$tarball"
  rm -rf "$cache/make-tarball"
fi
# Never delete through a mount left by an interrupted run.
for m in $(findmnt -rno TARGET | grep "^$root/" | sort -r); do
  umount -R -l "$m" || true
done
if findmnt -rno TARGET | grep -q "^$root/"; then
  echo "fresh-debian.sh: mounts below $root remain; not removing it" >&2
  exit 1
fi
rm -rf "$root"
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
  {
    tail -20 "$logs/debootstrap.log"
    exit 1
  }
# The sources of a default Debian 12 installation.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
# The root reaches the network as the host does: its resolver and, where the
# host trusts certificate authorities of its own (a proxy's, in
# /usr/local/share/ca-certificates), the host's CA bundle for pip.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/host-ca-certificates.crt"
  printf '[global]\ncert = /etc/host-ca-certificates.crt\n' >"$root/etc/pip.conf"
fi
took[bootstrap]=$(($(seconds) - start))
echo "== fresh root in $root after ${took[bootstrap]} s"

# The checkout: tracked files as they are now (uncommitted changes
# included, deleted ones left out) and untracked files git does not ignore.
mkdir -p "$root/home/kavendil"
(
  cd "$source_dir"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      [[ -e $f && $f != build/* ]] && printf '%s\0' "$f"
    done |
    tar --null -T - -cf - | tar -xf - -C "$root/home/kavendil"
)

bind /proc
bind /sys
bind /dev

failed=()
step setup tools/debian-packages.sh --install || failed+=(setup)
step first-command 'cmake --preset default && cmake --build --preset default && build/default/bin/kavendil-eval' ||
  failed+=(first-command)

version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$root/home/kavendil/CMakeLists.txt" | head -1)
arch=$(chroot "$root" dpkg --print-architecture)
deb=kavendil_${version}_${arch}.deb
step deb-build "cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
-DBUILD_TESTING=OFF && cmake --build build/deb && (cd build/deb && cpack -G DEB)" || failed+=(deb-build)
step deb-lintian "lintian --pedantic --fail-on error,warning build/deb/$deb" || failed+=(deb-lintian)
step deb-install "apt install -y ./build/deb/$deb && /usr/bin/python3 -c 'import kavendil; print(kavendil.__file__)'" ||
  failed+=(deb-install)
multiarch=$(chroot "$root" dpkg-architecture -qDEB_HOST_MULTIARCH)
step deb-examples "python3 -B tests/examples/documented_commands.py --source . --prefix /usr \
--libdir lib/$multiarch --work /tmp/documented" || failed+=(deb-examples)
# .ci/run's tests must find the module of their own build, not the system's.
step deb-remove "apt-get purge -y kavendil" || failed+=(deb-remove)

if $run_ci; then
  step ci-run .ci/run || failed+=(ci-run)
fi

echo
echo "== figures (seconds)"
for name in bootstrap setup first-command deb-build deb-lintian deb-install deb-examples deb-remove ci-run; do
  if [[ -n ${took[$name]:-} ]]; then
    printf '  %-14s %6s\n' "$name" "${took[$name]}"
  fi
done
if [[ -f $logs/ci-run.log ]]; then
  # CTest's summary lines of every workflow: "N tests failed out of M", and
  # each skipped test on a line of its own.
  run_total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/ci-run.log" | awk '{n += $1} END {print n + 0}')
  skipped=$(grep -cE '\*\*\*Skipped' "$logs/ci-run.log" || true)
  echo "  .ci/run: ${run_total:-0} tests run, $skipped skipped (log: $logs/ci-run.log)"
fi
if ((${#failed[@]})); then
  echo "== failed: ${failed[*]} (logs in $logs)"
  exit 1
fi
echo "== every step passed (logs in $logs)"

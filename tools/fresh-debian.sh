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
#   4. the README's build and the default suite (cmake --workflow --preset
#      default) where users run it: with the .deb installed; as root in a
#      private folder under /root (mode 700); with a private TMPDIR (mode
#      700, owned by the runner); at a source path of 120 characters; and as
#      an ordinary user (no root: what needs root says so and is skipped)
#   5. .ci/run (every workflow, CI=true), with the package removed again
# It prints each step's time and, for .ci/run, the counts of tests run and
# skipped. Needs root and Debian's debootstrap; not part of .ci/run.
# The bootstrapped packages are cached as a tarball, so reruns start in
# seconds: ${XDG_CACHE_HOME:-~/.cache}/kavendil/fresh-debian (or
# KAVENDIL_FRESH_DEBIAN_CACHE). Each run unpacks a fresh root from it.
# A run that passes removes its root (some 15 GB once every build is made);
# a failing run, or one given --keep, leaves it for a look inside.
# Usage: tools/fresh-debian.sh [--no-ci] [--keep]   (--no-ci: steps 1-4 only)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${KAVENDIL_FRESH_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kavendil/fresh-debian}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-minbase.tgz
root=$cache/root
logs=$cache/logs
run_ci=true keep=false
for option in "$@"; do
  case $option in
  --no-ci) run_ci=false ;;
  --keep) keep=true ;;
  *) echo "fresh-debian.sh: unknown option $option (--no-ci, --keep)" >&2; exit 2 ;;
  esac
done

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
# In step_dir (default /home/kavendil), as step_user (default root), with
# step_env (VAR=VALUE words) added to the environment.
step_dir=/home/kavendil
step_user=root
step_env=
step() {
  local name=$1 start status home=/root
  shift
  [[ $step_user == root ]] || home=/home/$step_user
  echo "== $name ($step_user in $step_dir${step_env:+, $step_env}): $*"
  start=$(seconds)
  set +e
  # shellcheck disable=SC2086 # step_env is a list of words
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=$home LANG=C.UTF-8 TERM=dumb \
    DEBIAN_FRONTEND=noninteractive CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" \
    CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-4}" $step_env \
    /usr/bin/setpriv --reuid="$step_user" --regid="$step_user" --init-groups \
    /bin/bash -c "cd $step_dir && $*" 2>&1 | tee "$logs/$name.log"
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
# remove_root: the root, never through a mount (one left by an
# interrupted run, or this run's own).
remove_root() {
  unmount_all
  for m in $(findmnt -rno TARGET | grep "^$root/" | sort -r); do
    umount -R -l "$m" || true
  done
  if findmnt -rno TARGET | grep -q "^$root/"; then
    echo "fresh-debian.sh: mounts below $root remain; not removing it" >&2
    return 1
  fi
  rm -rf "$root"
}
remove_root || exit 1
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

# copy_checkout DIR: the checkout into DIR inside the root: tracked files as
# they are now (uncommitted changes included, deleted ones left out) and
# untracked files git does not ignore.
copy_checkout() {
  mkdir -p "$root$1"
  (
    cd "$source_dir"
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do
        [[ -e $f && $f != build/* ]] && printf '%s\0' "$f"
      done |
      tar --null -T - -cf - | tar -xf - -C "$root$1"
  )
}
copy_checkout /home/kavendil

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
# The default suite must pass with the package installed: its tests find
# the module of their own build, never the system's.
suite='cmake --workflow --preset default --fresh'
step with-deb "$suite" || failed+=(with-deb)
step deb-remove "apt-get purge -y kavendil" || failed+=(deb-remove)
# The purge after an import as root leaves nothing: the bytecode went with it.
step deb-purged "test ! -e /usr/lib/python3/dist-packages/kavendil && ! dpkg -s kavendil 2>/dev/null" ||
  failed+=(deb-purged)

# Root in a private folder, as /root is: nothing run as another user may
# reach the checkout or the build.
mkdir -m 700 "$root/root/private"
copy_checkout /root/private/kavendil
step_dir=/root/private/kavendil
step root-private "$suite" || failed+=(root-private)
# A private TMPDIR, mode 700, owned by the runner.
mkdir -m 700 "$root/root/private-tmp"
step_dir=/home/kavendil step_env=TMPDIR=/root/private-tmp
step private-tmpdir "$suite" || failed+=(private-tmpdir)
step_env=
# A source path of 120 characters: sockets, Wine prefixes and the like
# below the build folder get long names.
deep=/home/deep/$(printf 'p%.0s' {1..80})
deep=$deep/$(printf 's%.0s' $(seq $((120 - ${#deep} - 1))))
copy_checkout "$deep"
step_dir=$deep
step deep-path "$suite" || failed+=(deep-path)
# An ordinary user, in a home of its own.
chroot "$root" useradd --create-home --shell /bin/bash kavendil-user
copy_checkout /home/kavendil-user/kavendil
chroot "$root" chown -R kavendil-user:kavendil-user /home/kavendil-user
step_dir=/home/kavendil-user/kavendil step_user=kavendil-user
step ordinary-user "$suite" || failed+=(ordinary-user)
step_dir=/home/kavendil step_user=root

if $run_ci; then
  step ci-run .ci/run || failed+=(ci-run)
fi

echo
echo "== figures (seconds)"
for name in bootstrap setup first-command deb-build deb-lintian deb-install deb-examples with-deb deb-remove deb-purged \
  root-private private-tmpdir deep-path ordinary-user ci-run; do
  if [[ -n ${took[$name]:-} ]]; then
    printf '  %-14s %6s\n' "$name" "${took[$name]}"
  fi
done
ci_logs=$root/home/kavendil/build/logs
if [[ -f $logs/ci-run.log && -d $ci_logs ]]; then
  # CTest's summary lines of every workflow's log: "N% tests passed, N tests
  # failed out of M", and each skipped test on a line of its own.
  run_total=$(cat "$ci_logs"/*.log | sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' | awk '{n += $1} END {print n + 0}')
  skipped=$(cat "$ci_logs"/*.log | grep -cE '\*\*\*Skipped' || true)
  echo "  .ci/run: ${run_total:-0} tests run, $skipped skipped (logs: $ci_logs)"
fi
if ((${#failed[@]})); then
  echo "== failed: ${failed[*]} (logs in $logs; the root stays in $root)"
  exit 1
fi
if $keep; then
  echo "== every step passed (logs in $logs; the root stays in $root)"
else
  # The workflows' logs outlive the root.
  rm -rf "$logs/ci-run-logs"
  [[ -d $ci_logs ]] && cp -r "$ci_logs" "$logs/ci-run-logs"
  remove_root
  echo "== every step passed (logs in $logs; the root is removed, --keep keeps it)"
fi

#!/usr/bin/env bash
# install_purge_deb.sh DEB WORK_DIR
# Installs the package with dpkg as a user does, imports the Python
# package as root with the system's python3, purges the package, and checks
# that nothing of it is left: no __pycache__, no folder, no file. All of it
# in a mount namespace of its own, with /usr, /etc and /var as overlays over
# the machine's (their changes in WORK_DIR), so that the machine's packages
# are not touched. Needs root and overlay mounts; skipped (exit 77) without.
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the .deb needs root (run as root, or see tools/fresh-debian.sh)"
  exit 77
fi
for tool in unshare dpkg mount /usr/bin/python3; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: needs $tool"
    exit 77
  }
done
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
case $work/ in /usr/* | /etc/* | /var/*)
  echo "FAILED: $work lies below a folder this test lays an overlay over"
  exit 1
  ;;
esac
if ! unshare --mount --propagation private sh -c "mkdir -p '$work/probe/u' '$work/probe/w' '$work/probe/m' &&
  mount -t overlay overlay -o lowerdir=/etc,upperdir='$work/probe/u',workdir='$work/probe/w' '$work/probe/m'" \
  2>"$work/probe.log"; then
  echo "SKIPPED: no overlay mount in a mount namespace here: $(cat "$work/probe.log")"
  exit 77
fi

unshare --mount --propagation private bash -s "$deb" "$work" <<'EOF'
set -euo pipefail
deb=$1 work=$2
for top in usr etc var; do
  mkdir -p "$work/$top/upper" "$work/$top/work"
  mount -t overlay overlay -o "lowerdir=/$top,upperdir=$work/$top/upper,workdir=$work/$top/work" "/$top"
done
fail() {
  echo "FAILED: $*"
  exit 1
}
package=/usr/lib/python3/dist-packages/kavendil
dpkg -i "$deb"
[ -f "$package/__init__.py" ] || fail "dpkg -i installed no $package/__init__.py"
ls "$package"/__pycache__/*.pyc >/dev/null 2>&1 || fail "postinst compiled no bytecode into $package/__pycache__"
echo "installed; postinst compiled: $(cd "$package/__pycache__" && ls | head -3 | tr '\n' ' ')..."
(cd / && env -u PYTHONPATH /usr/bin/python3 -I -c "import kavendil, kavendil.__main__; print('imported', kavendil.__file__)")
dpkg --purge kavendil
[ ! -e "$package" ] || fail "dpkg --purge left $package: $(find "$package" | head -5 | tr '\n' ' ')"
# What the install and purge left in the overlays: nothing of kavendil
# (whiteouts, character devices, only hide a copy installed on the machine).
left=$(find "$work/usr/upper" "$work/etc/upper" "$work/var/upper" -path '*kavendil*' ! -type c | sed "s|^$work/[a-z]*/upper||")
[ -z "$left" ] || fail "the purged package left: $left"
echo "purged: no file or folder of kavendil is left"
EOF

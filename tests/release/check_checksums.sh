#!/usr/bin/env bash
# check_checksums.sh SOURCE_DIR WORK_DIR
# tools/release/checksums.sh over a small set of files, signed by a
# throwaway "maker" key, and what a user runs on it: tools/release/verify.sh
# and the commands of docs/install.md, against the maker's public key only.
# Both accept the set as made and refuse
#   - the set re-signed by another key the user's gpg also holds,
#   - a changed SHA256SUMS,
#   - a changed package, and a changed package under a name not listed
#     (sha256sum -c --ignore-missing would pass that one by in silence),
#   - a file added to the set.
# A listed file that is missing is named, not refused. Without a key there
# is no signature. The published key's fingerprint is the one the docs give.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
. "$(dirname "$0")/helpers.sh"
command -v sha256sum >/dev/null || missing "needs sha256sum (coreutils)"
command -v gpgv >/dev/null || missing "needs gpgv (apt-get install gpgv)"
verify=$source_dir/tools/release/verify.sh
install_doc=$source_dir/docs/install.md
rm -rf "$work"
mkdir -p "$work/set"
printf 'first package\n' >"$work/set/kavendil-1.0.0.tar.gz"
head -c 4096 /dev/urandom >"$work/set/kavendil_1.0.0_amd64.deb"
printf '{}\n' >"$work/set/kavendil_1.0.0_amd64.deb.spdx.json"

fail() {
  echo "FAILED: $*"
  exit 1
}

# Without a key: SHA256SUMS only.
KAVENDIL_GPG_KEY= "$source_dir/tools/release/checksums.sh" "$work/set"
for signature in SHA256SUMS.asc SHA256SUMS.minisig; do
  [ ! -e "$work/set/$signature" ] || fail "$signature without a key"
done
[ "$(wc -l <"$work/set/SHA256SUMS")" -eq 3 ] || {
  cat "$work/set/SHA256SUMS"
  fail "SHA256SUMS does not list the three files"
}

# The maker's key and another one, both in the one GNUPGHOME, as a user
# who has imported some key of their own has it; the maker's public key
# alone is the keyring the checks trust.
make_test_gpg_key
maker=$test_gpg_key

# The published key, read in the test's GNUPGHOME: its fingerprint is the
# one keys/README.md and docs/install.md give, in gpg's groups of four.
published=$(gpg --batch --with-colons --show-keys "$source_dir/keys/kavendil-release.asc" 2>/dev/null |
  awk -F: '/^fpr/ { print $10; exit }')
[ ${#published} -eq 40 ] || fail "keys/kavendil-release.asc holds no key"
grouped=$(sed -E 's/(.{4})/\1 /g; s/ $//; s/^(.{24}) /\1  /' <<<"$published")
for doc in keys/README.md docs/install.md; do
  grep -qF "$grouped" "$source_dir/$doc" || fail "$doc does not give the release key's fingerprint $grouped"
done

gpg --batch --quiet --passphrase '' --quick-generate-key 'someone else <someone@invalid>' ed25519 sign 1d
other=$(gpg --batch --with-colons --list-secret-keys 'someone else' | awk -F: '/^fpr/ { print $10; exit }')
gpg --batch --armor --export "$maker" >"$work/maker.asc"
KAVENDIL_GPG_KEY=$maker "$source_dir/tools/release/checksums.sh" "$work/set" | tee "$work/sign.log"
grep -q -- '-----BEGIN PGP SIGNATURE-----' "$work/set/SHA256SUMS.asc" || fail "SHA256SUMS.asc is not armored"
grep -q "not the published release key" "$work/sign.log" || fail "checksums.sh does not say a test key is not the published one"

# The documented commands, word for word: the key's file dearmored into
# the user's home (here a scratch one, with the maker's key in place of the
# published one), then run in the set's folder.
documented=(
  "gpg --dearmor <kavendil-release.asc >~/kavendil-release.gpg"
  "gpgv --keyring ~/kavendil-release.gpg SHA256SUMS.asc SHA256SUMS"
  "for f in kavendil*; do awk -v f=\"\$f\" '\$2 == f' SHA256SUMS | sha256sum -c - || echo \"REFUSED: \$f\"; done"
)
for command in "${documented[@]}"; do
  grep -qF -- "$command" "$install_doc" || fail "docs/install.md does not give the command: $command"
done
mkdir -p "$work/home" "$work/key"
cp "$work/maker.asc" "$work/key/kavendil-release.asc"
(cd "$work/key" && HOME=$work/home bash -c "${documented[0]}") || fail "the documented gpg --dearmor failed"
# user_check: the other documented commands; fails as the user would read
# them: gpgv's exit status, or a REFUSED line.
user_check() {
  (
    cd "$work/set"
    export HOME=$work/home
    bash -c "${documented[1]}" || exit 1
    bash -c "${documented[2]}" | tee "$work/user.log"
    ! grep -q '^REFUSED' "$work/user.log"
  ) >"$work/user-check.log" 2>&1
}
# expect NAME accepted|refused [OUTPUT-REGEX]: verify.sh and the documented
# commands both accept or both refuse the set as it is now, and verify.sh
# says why.
expect() {
  local name=$1 verdict=$2 regex=${3:-}
  local status=0
  "$verify" --keyring "$work/maker.asc" "$work/set" >"$work/verify.log" 2>&1 || status=$?
  cat "$work/verify.log"
  case $verdict in
    accepted) [ "$status" -eq 0 ] || fail "$name: verify.sh refused (exit $status)" ;;
    refused) [ "$status" -eq 1 ] || fail "$name: verify.sh exit $status, not 1 (refused)" ;;
  esac
  [ -z "$regex" ] || grep -qE "$regex" "$work/verify.log" || fail "$name: verify.sh does not say '$regex'"
  status=0
  user_check || status=$?
  case $verdict in
    accepted) [ "$status" -eq 0 ] || { cat "$work/user-check.log"; fail "$name: the documented commands refused"; } ;;
    refused) [ "$status" -ne 0 ] || { cat "$work/user-check.log"; fail "$name: the documented commands accepted"; } ;;
  esac
  echo "-- $name: $verdict by verify.sh and by the documented commands"
}
# restore: the set as made.
cp -a "$work/set" "$work/set.orig"
restore() {
  rm -rf "$work/set"
  cp -a "$work/set.orig" "$work/set"
}

expect "the set as made" accepted '^OK: kavendil_1\.0\.0_amd64\.deb$'

rm "$work/set/kavendil-1.0.0.tar.gz"
expect "a listed file not downloaded" accepted '^not here \(not checked\): kavendil-1\.0\.0\.tar\.gz$'
restore

KAVENDIL_GPG_KEY=$other "$source_dir/tools/release/checksums.sh" "$work/set" >/dev/null
gpg --batch --verify "$work/set/SHA256SUMS.asc" "$work/set/SHA256SUMS" 2>/dev/null ||
  fail "the re-signed set does not verify with gpg --verify and the user's whole keyring"
expect "the set re-signed by another key" refused '^REFUSED: SHA256SUMS\.asc is not a good signature'
restore

sed -i '1s/^./x/' "$work/set/SHA256SUMS"
expect "a changed SHA256SUMS" refused '^REFUSED: SHA256SUMS\.asc'
restore

# flip FILE OFFSET: one byte of FILE changed in place.
flip() {
  local old
  old=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $(((old + 1) % 256)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
flip "$work/set/kavendil_1.0.0_amd64.deb" 100
expect "a changed package" refused '^REFUSED: kavendil_1\.0\.0_amd64\.deb differs'
mv "$work/set/kavendil_1.0.0_amd64.deb" "$work/set/kavendil_1.0.1_amd64.deb"
(cd "$work/set" && sha256sum -c --ignore-missing --quiet SHA256SUMS) >/dev/null 2>&1 ||
  fail "sha256sum -c --ignore-missing refused the renamed package: this test no longer shows why it is not used"
expect "a changed package under a name not listed" refused '^REFUSED: kavendil_1\.0\.1_amd64\.deb is not listed'
restore

printf 'more\n' >"$work/set/kavendil-extra.sh"
expect "a file added to the set" refused '^REFUSED: kavendil-extra\.sh is not listed'
restore

# verify.sh takes the published key by default: the maker's set is not
# signed by it.
status=0
"$verify" "$work/set" >"$work/verify.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/verify.log"; fail "verify.sh with the published key accepted a test key's set"; }
echo "checksums, signature and the user's checks: checked"

#!/usr/bin/env bash
# check_minisign.sh SOURCE_DIR WORK_DIR
# SHA256SUMS.minisig (tools/release/checksums.sh with KAVENDIL_MINISIGN_KEY)
# over a small set, signed by a throwaway "maker" key, and what a user runs
# on it: tools/release/verify.sh and the commands of docs/install.md, against
# the maker's public key only. Both accept the set as made and refuse
#   - the set re-signed by another minisign key,
#   - a changed SHA256SUMS, and a changed trusted comment.
# verify.sh with an OpenPGP signature beside it (a throwaway key): both
# checked, a bad one refuses the set whatever the other says, --require
# asks for one, a set with neither is refused, and a signature whose tool
# is missing is named and not checked unless required. The published key's
# key id and key are the ones keys/README.md and docs/install.md give.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
. "$(dirname "$0")/helpers.sh"
command -v minisign >/dev/null || missing "needs minisign (apt-get install minisign)"
command -v sha256sum >/dev/null || missing "needs sha256sum (coreutils)"
command -v gpgv >/dev/null || missing "needs gpgv (apt-get install gpgv)"
checksums=$source_dir/tools/release/checksums.sh
verify=$source_dir/tools/release/verify.sh
rm -rf "$work"
mkdir -p "$work/set" "$work/keys"
printf 'first package\n' >"$work/set/kavendil-1.0.0.tar.gz"
head -c 4096 /dev/urandom >"$work/set/kavendil_1.0.0_amd64.deb"
fail() {
  echo "FAILED: $*"
  exit 1
}

# The published key: its key id, read from the key's bytes ("Ed", then the
# id's 8 bytes little-endian, then the 32-byte Ed25519 key), not from its
# untrusted comment; keys/README.md and docs/install.md give both.
published_key=$(sed -n 2p "$source_dir/keys/kavendil-release.pub")
key_bytes=$(base64 -d <<<"$published_key" | od -An -v -tx1 | tr -d ' \n')
[ ${#key_bytes} -eq 84 ] && [ "${key_bytes:0:4}" = 4564 ] || fail "keys/kavendil-release.pub holds no Ed25519 minisign key"
key_id=$(for i in 9 8 7 6 5 4 3 2; do printf '%s' "${key_bytes:$((2 * i)):2}"; done | tr a-f A-F)
for doc in keys/README.md docs/install.md; do
  grep -qF "$key_id" "$source_dir/$doc" || fail "$doc does not give the minisign key id $key_id"
  grep -qF "$published_key" "$source_dir/$doc" || fail "$doc does not give the minisign key $published_key"
done
echo "published minisign key: id $key_id, as keys/README.md and docs/install.md give it"

# Throwaway keys without a password: the maker's and another's.
for who in maker other; do
  minisign -G -W -p "$work/keys/$who.pub" -s "$work/keys/$who.key" >/dev/null
done
KAVENDIL_GPG_KEY= KAVENDIL_MINISIGN_KEY=$work/keys/maker.key "$checksums" --version 1.0.0 "$work/set" |
  tee "$work/sign.log"
[ ! -e "$work/set/SHA256SUMS.asc" ] || fail "SHA256SUMS.asc without an OpenPGP key"
grep -qx 'trusted comment: kavendil 1.0.0: SHA256SUMS of the release files' "$work/set/SHA256SUMS.minisig" ||
  fail "the trusted comment does not name the version"
grep -qF 'Trusted comment: kavendil <version>: SHA256SUMS of the release files' "$source_dir/docs/install.md" ||
  fail "docs/install.md does not give the trusted comment minisign shows"
grep -q "not the published release key" "$work/sign.log" || fail "checksums.sh does not say a test key is not the published one"

# The documented commands, word for word, with the maker's public key in
# place of the published one in the user's (scratch) home.
documented=(
  "minisign -Vm SHA256SUMS -p ~/kavendil-release.pub"
  "for f in kavendil*; do awk -v f=\"\$f\" '\$2 == f' SHA256SUMS | sha256sum -c - || echo \"REFUSED: \$f\"; done"
)
for command in "${documented[@]}"; do
  grep -qF -- "$command" "$source_dir/docs/install.md" || fail "docs/install.md does not give the command: $command"
done
mkdir -p "$work/home"
cp "$work/keys/maker.pub" "$work/home/kavendil-release.pub"
user_check() {
  (
    cd "$work/set"
    export HOME=$work/home
    bash -c "${documented[0]}" || exit 1
    bash -c "${documented[1]}" | tee "$work/user.log"
    ! grep -q '^REFUSED' "$work/user.log"
  ) >"$work/user-check.log" 2>&1
}
# run_verify [ARGS...]: verify.sh on the set with the maker's keys; its
# exit status in status, its output in verify.log.
run_verify() {
  status=0
  "$verify" --minisign-key "$work/keys/maker.pub" ${maker_asc:+--keyring "$maker_asc"} "$@" "$work/set" \
    >"$work/verify.log" 2>&1 || status=$?
  cat "$work/verify.log"
}
# expect NAME accepted|refused|missing-tool REGEX [VERIFY ARGS...]: the
# verdict of verify.sh (exit 0, 1 or 2), which says REGEX.
expect() {
  local name=$1 verdict=$2 regex=$3
  shift 3
  run_verify "$@"
  local want
  case $verdict in accepted) want=0 ;; refused) want=1 ;; missing-tool) want=2 ;; esac
  [ "$status" -eq "$want" ] || fail "$name: verify.sh exit $status, not $want ($verdict)"
  grep -qE "$regex" "$work/verify.log" || fail "$name: verify.sh does not say '$regex'"
  echo "-- $name: $verdict by verify.sh"
}
# expect_user NAME accepted|refused: the documented commands' verdict too.
expect_user() {
  local status=0
  user_check || status=$?
  case $2 in
    accepted) [ "$status" -eq 0 ] || { cat "$work/user-check.log"; fail "$1: the documented commands refused"; } ;;
    refused) [ "$status" -ne 0 ] || { cat "$work/user-check.log"; fail "$1: the documented commands accepted"; } ;;
  esac
  echo "-- $1: $2 by the documented commands"
}
cp -a "$work/set" "$work/set.orig"
restore() {
  rm -rf "$work/set"
  cp -a "$work/set.orig" "$work/set"
}

# The minisign signature alone, as verify.sh and the documented commands
# take it.
expect "the set as made" accepted '^OK: SHA256SUMS signed by the minisign key' --require minisign
grep -q '^OK: kavendil_1\.0\.0_amd64\.deb$' "$work/verify.log" || fail "the set as made: the files were not checked"
expect_user "the set as made" accepted

KAVENDIL_MINISIGN_KEY=$work/keys/other.key "$checksums" --version 1.0.0 "$work/set" >/dev/null
minisign -Vm "$work/set/SHA256SUMS" -p "$work/keys/other.pub" >/dev/null || fail "the re-signed set is not signed by the other key"
expect "the set re-signed by another key" refused '^REFUSED: SHA256SUMS\.minisig is not a good signature'
expect_user "the set re-signed by another key" refused
restore

sed -i '1s/^./x/' "$work/set/SHA256SUMS"
expect "a changed SHA256SUMS" refused '^REFUSED: SHA256SUMS\.minisig'
expect_user "a changed SHA256SUMS" refused
restore

# The trusted comment (the version) is signed too.
sed -i 's/^trusted comment: kavendil 1\.0\.0:/trusted comment: kavendil 9.9.9:/' "$work/set/SHA256SUMS.minisig"
expect "a changed trusted comment" refused '^REFUSED: SHA256SUMS\.minisig'
expect_user "a changed trusted comment" refused
restore

expect "the published key, for a test key's set" refused '^REFUSED: SHA256SUMS\.minisig' \
  --minisign-key "$source_dir/keys/kavendil-release.pub"

# With an OpenPGP signature beside it, by a throwaway key.
make_test_gpg_key
gpg --batch --armor --export "$test_gpg_key" >"$work/keys/maker.asc"
maker_asc=$work/keys/maker.asc
KAVENDIL_GPG_KEY=$test_gpg_key KAVENDIL_MINISIGN_KEY=$work/keys/maker.key "$checksums" --version 1.0.0 "$work/set" >/dev/null
cp -a "$work/set" "$work/set.both"
restore_both() {
  rm -rf "$work/set"
  cp -a "$work/set.both" "$work/set"
}
expect "both signatures" accepted '^OK: SHA256SUMS signed by the minisign key' --require openpgp --require minisign
grep -q '^OK: SHA256SUMS signed by a key of' "$work/verify.log" || fail "both signatures: the OpenPGP one was not checked"

gpg --batch --quiet --passphrase '' --quick-generate-key 'someone else <someone@invalid>' ed25519 sign 1d
gpg --batch --yes --local-user 'someone else' --armor --detach-sign --output "$work/set/SHA256SUMS.asc" \
  "$work/set/SHA256SUMS"
expect "a good minisign signature beside an OpenPGP one by another key" refused '^REFUSED: SHA256SUMS\.asc'
restore_both

# Signing again with one key leaves no signature of the other over the
# older SHA256SUMS.
printf 'later\n' >"$work/set/kavendil-later.tar.gz"
KAVENDIL_GPG_KEY= KAVENDIL_MINISIGN_KEY=$work/keys/maker.key "$checksums" "$work/set" >/dev/null
[ ! -e "$work/set/SHA256SUMS.asc" ] || fail "checksums.sh left SHA256SUMS.asc over an older SHA256SUMS"
restore_both
# A good OpenPGP signature beside a minisign one by another key.
minisign -S -s "$work/keys/other.key" -m "$work/set/SHA256SUMS" -x "$work/set/SHA256SUMS.minisig" >/dev/null
expect "a good OpenPGP signature beside a minisign one by another key" refused '^REFUSED: SHA256SUMS\.minisig'
restore_both

rm "$work/set/SHA256SUMS.minisig"
expect "the OpenPGP signature alone" accepted '^OK: SHA256SUMS signed by a key of'
expect "the OpenPGP signature alone, minisign required" refused '^REFUSED: no SHA256SUMS\.minisig' --require minisign
rm "$work/set/SHA256SUMS.asc"
expect "no signature" refused '^REFUSED: SHA256SUMS is not signed'
restore_both

# minisign not installed: a PATH of every program but minisign.
mkdir -p "$work/path"
for program in /usr/local/bin/* /usr/bin/* /bin/*; do
  name=${program##*/}
  [ "$name" = minisign ] || [ -e "$work/path/$name" ] || ln -s "$program" "$work/path/$name"
done
PATH=$work/path expect "minisign not installed" accepted '^not checked: SHA256SUMS\.minisig \(minisign not found'
PATH=$work/path expect "minisign not installed, minisign required" missing-tool 'minisign not found' --require minisign
echo "minisign signature and the user's checks: checked"

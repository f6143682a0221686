#!/usr/bin/env bash
# checksums.sh DIR: writes DIR/SHA256SUMS, the SHA-256 of every other file
# in DIR (sorted by name, `sha256sum -c` checks it), and, with an OpenPGP
# key named in KAVENDIL_GPG_KEY, DIR/SHA256SUMS.asc: a detached, armored
# signature by that key from $GNUPGHOME. A key with a passphrase reads it
# from KAVENDIL_GPG_PASSPHRASE_FILE where given, else from gpg-agent.
# A user checks a release with tools/release/verify.sh (docs/install.md):
# the signature against keys/kavendil-release.asc only, then each file.
set -euo pipefail
dir=${1:?usage: checksums.sh DIR}
release_key=$(cd "$(dirname "$0")/../.." && pwd)/keys/kavendil-release.asc
cd "$dir"
rm -f SHA256SUMS SHA256SUMS.asc
sums=$(find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
  while IFS= read -r name; do sha256sum -- "$name"; done)
printf '%s\n' "$sums" >SHA256SUMS
echo "checksums.sh: SHA256SUMS over $(wc -l <SHA256SUMS) files"
if [ -z "${KAVENDIL_GPG_KEY:-}" ]; then
  echo "checksums.sh: no OpenPGP key given (KAVENDIL_GPG_KEY): SHA256SUMS is not signed"
  exit 0
fi
if ! command -v gpg >/dev/null; then
  echo "checksums.sh: gpg not found (apt-get install gnupg)" >&2
  exit 2
fi
passphrase=()
if [ -n "${KAVENDIL_GPG_PASSPHRASE_FILE:-}" ]; then
  passphrase=(--pinentry-mode loopback --passphrase-file "$KAVENDIL_GPG_PASSPHRASE_FILE")
fi
gpg --batch --yes "${passphrase[@]}" --local-user "$KAVENDIL_GPG_KEY" --armor --detach-sign \
  --output SHA256SUMS.asc SHA256SUMS
echo "checksums.sh: SHA256SUMS.asc signed by $KAVENDIL_GPG_KEY"
# Users trust only the published key: say so when the set is signed by
# another (a test key, or a new key not yet in keys/).
published=$(gpg --batch --with-colons --show-keys "$release_key" 2>/dev/null |
  awk -F: '/^fpr/ { print $10 }')
signer=$(gpg --batch --with-colons --list-secret-keys "$KAVENDIL_GPG_KEY" | awk -F: '/^fpr/ { print $10 }')
if ! grep -qxF -f <(printf '%s\n' "$published") <<<"$signer"; then
  echo "checksums.sh: WARNING: $KAVENDIL_GPG_KEY is not the published release key (keys/kavendil-release.asc):" \
    "users' checks refuse this signature"
fi

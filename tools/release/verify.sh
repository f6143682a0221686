#!/usr/bin/env bash
# verify.sh [--keyring FILE] [--minisign-key FILE] [--require KIND]... DIR:
# checks the release files in DIR against the keys of their maker.
#   1. SHA256SUMS is signed by the maker, by either signature or both:
#      - SHA256SUMS.asc, a detached OpenPGP signature checked by gpgv, which
#        trusts that keyring and no other (not the user's own keys). The
#        keyring is the project's release key, keys/kavendil-release.asc of
#        this tree, or FILE (armored or not).
#      - SHA256SUMS.minisig, a minisign signature checked against the
#        project's minisign key, keys/kavendil-release.pub, or FILE.
#      Each signature in DIR is checked, and one that fails refuses the set;
#      at least one must be there and good. --require openpgp or
#      --require minisign (repeatable): that one must be there. A signature
#      not required whose tool is not installed is named, not checked.
#   2. Every other file in DIR is listed in SHA256SUMS under its own name,
#      with the SHA-256 of its whole content. A file that is not listed, a
#      renamed one among them, is refused, not skipped; a listed file that
#      is not in DIR is only named, since few users download them all.
# Exit 0: a signature and every file in DIR verified; 1: something was
# refused; 2: a usage error or a missing tool.
set -euo pipefail
keys=$(cd "$(dirname "$0")/../.." && pwd)/keys
keyring=$keys/kavendil-release.asc
minisign_key=$keys/kavendil-release.pub
usage="usage: verify.sh [--keyring FILE] [--minisign-key FILE] [--require openpgp|minisign]... DIR"
declare -A required=()
while [ $# -gt 0 ]; do
  case $1 in
    --keyring | --minisign-key | --require)
      [ $# -ge 2 ] || {
        echo "$usage" >&2
        exit 2
      }
      ;;&
    --keyring) keyring=$2 ;;
    --minisign-key) minisign_key=$2 ;;
    --require)
      case $2 in
        openpgp | minisign) required[$2]=1 ;;
        *)
          echo "verify.sh: --require openpgp or --require minisign, not $2" >&2
          exit 2
          ;;
      esac
      ;;
    -*)
      echo "$usage" >&2
      exit 2
      ;;
    *) break ;;
  esac
  shift 2
done
[ $# -eq 1 ] || {
  echo "$usage" >&2
  exit 2
}
dir=$1
# The keys as named from here, before the cd into DIR.
[[ $keyring == /* ]] || keyring=$PWD/$keyring
[[ $minisign_key == /* ]] || minisign_key=$PWD/$minisign_key
[ -d "$dir" ] || {
  echo "verify.sh: no folder $dir" >&2
  exit 2
}
command -v sha256sum >/dev/null || {
  echo "verify.sh: sha256sum not found (apt-get install coreutils)" >&2
  exit 2
}
cd "$dir"
[ -f SHA256SUMS ] || {
  echo "REFUSED: no SHA256SUMS in $dir"
  exit 1
}
# A required signature that is not there refuses the set before any check.
for kind in "${!required[@]}"; do
  file=SHA256SUMS.asc
  [ "$kind" = minisign ] && file=SHA256SUMS.minisig
  [ -f "$file" ] || {
    echo "REFUSED: no $file in $dir (--require $kind)"
    exit 1
  }
done
# signature KIND FILE TOOL...: whether KIND's signature FILE is to be
# checked: 0 yes, 1 no (not there, or a tool missing and not required);
# exit 2 for a required one whose tool is missing.
signature() {
  local kind=$1 file=$2 tool
  shift 2
  [ -f "$file" ] || return 1
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    local package=$tool
    [ "$tool" = gpg ] && package=gnupg
    if [ -n "${required[$kind]+set}" ]; then
      echo "verify.sh: $tool not found, which checks $file (apt-get install $package)" >&2
      exit 2
    fi
    echo "not checked: $file ($tool not found: apt-get install $package)"
    missing_tool=1
    return 1
  done
  return 0
}
verified=0
missing_tool=0
home=$(mktemp -d /tmp/kvverify.XXXXXX)
trap 'rm -rf "$home"' EXIT

if signature openpgp SHA256SUMS.asc gpgv gpg; then
  [ -f "$keyring" ] || {
    echo "verify.sh: no keyring $keyring" >&2
    exit 2
  }
  # gpgv reads only binary keyrings, and looks for a bare name in its home:
  # an absolute path to a binary copy, and an empty home of its own.
  if grep -q -- '-----BEGIN PGP PUBLIC KEY BLOCK-----' "$keyring"; then
    GNUPGHOME=$home gpg --batch --quiet --dearmor <"$keyring" >"$home/keyring.gpg"
  else
    cp "$keyring" "$home/keyring.gpg"
  fi
  if ! GNUPGHOME=$home gpgv --keyring "$home/keyring.gpg" SHA256SUMS.asc SHA256SUMS 2>"$home/gpgv.log"; then
    sed 's/^/  /' "$home/gpgv.log"
    echo "REFUSED: SHA256SUMS.asc is not a good signature over SHA256SUMS by a key of $keyring"
    exit 1
  fi
  sed 's/^/  /' "$home/gpgv.log"
  echo "OK: SHA256SUMS signed by a key of $keyring"
  verified=1
fi

if signature minisign SHA256SUMS.minisig minisign; then
  [ -f "$minisign_key" ] || {
    echo "verify.sh: no minisign public key $minisign_key" >&2
    exit 2
  }
  if ! minisign -V -p "$minisign_key" -m SHA256SUMS -x SHA256SUMS.minisig >"$home/minisign.log" 2>&1; then
    sed 's/^/  /' "$home/minisign.log"
    echo "REFUSED: SHA256SUMS.minisig is not a good signature over SHA256SUMS by the key $minisign_key"
    exit 1
  fi
  sed 's/^/  /' "$home/minisign.log"
  echo "OK: SHA256SUMS signed by the minisign key $minisign_key"
  verified=1
fi

if [ "$verified" -eq 0 ]; then
  if [ "$missing_tool" -eq 1 ]; then
    echo "verify.sh: no signature in $dir could be checked: install the tool named above" >&2
    exit 2
  fi
  echo "REFUSED: SHA256SUMS is not signed (no SHA256SUMS.asc or SHA256SUMS.minisig in $dir)"
  exit 1
fi

# The listed names and their digests, as sha256sum writes them: the
# digest, two spaces (a space and '*' in binary mode), the name.
declare -A listed
while IFS= read -r line; do
  [[ $line =~ ^([0-9a-f]{64})\ [\ *](.+)$ ]] || continue
  listed[${BASH_REMATCH[2]}]=${BASH_REMATCH[1]}
done <SHA256SUMS

refused=0
while IFS= read -r -d '' file; do
  name=${file#./}
  case $name in SHA256SUMS | SHA256SUMS.asc | SHA256SUMS.minisig) continue ;; esac
  if [ -z "${listed[$name]+set}" ]; then
    echo "REFUSED: $name is not listed in SHA256SUMS"
    refused=1
    continue
  fi
  digest=$(sha256sum -- "$name")
  digest=${digest%% *}
  digest=${digest#\\}
  if [ "$digest" = "${listed[$name]}" ]; then
    echo "OK: $name"
  else
    echo "REFUSED: $name differs from the file SHA256SUMS lists under that name"
    refused=1
  fi
  unset "listed[$name]"
done < <(find . -mindepth 1 -maxdepth 1 ! -type d -print0 | LC_ALL=C sort -z)
for name in "${!listed[@]}"; do
  echo "not here (not checked): $name"
done | LC_ALL=C sort
[ "$refused" -eq 0 ] || exit 1

# Sourced by the release checks.

# The checks sign with throwaway keys they make, never with a maker's key
# named in the environment (tools/release.sh's settings).
unset KAVENDIL_GPG_KEY KAVENDIL_GPG_PASSPHRASE_FILE KAVENDIL_MINISIGN_KEY KAVENDIL_MINISIGN_PASSWORD_FILE \
  KAVENDIL_SIGN_PFX KAVENDIL_SIGN_PASSWORD_FILE KAVENDIL_SIGN_PKCS11_MODULE KAVENDIL_SIGN_PKCS11_CERT \
  KAVENDIL_SIGN_CERTS KAVENDIL_SIGN_KEY KAVENDIL_TIMESTAMP_URL

# missing WHAT: under CI=true a missing tool fails the check; elsewhere the
# check is skipped (exit 77) and says what to install.
missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $* (CI=true: every tool must be there)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

# venv_with DIR REQUIREMENT...: a virtual environment in DIR, made by the
# python3 on PATH, with these from PyPI (test-only tools, never installed
# into a system Python).
venv_with() {
  local dir=$1
  shift
  local python
  python=$(command -v python3 || true)
  [ -n "$python" ] || missing "needs python3"
  "$python" -c 'import venv, ensurepip' 2>/dev/null || missing "needs python3's venv (apt-get install python3-venv)"
  "$python" -m venv "$dir"
  "$dir/bin/python" -m pip install -q "$@" >"$dir.pip.log" 2>&1 || {
    cat "$dir.pip.log"
    missing "could not install $* from PyPI into a virtual environment"
  }
}

# make_test_signer DIR: a throwaway CA (DIR/ca.pem) and a code-signing
# certificate issued by it, with its key in DIR/signer.pfx under the
# password in DIR/password.
make_test_signer() {
  command -v openssl >/dev/null || missing "needs openssl (apt-get install openssl)"
  mkdir -p "$1"
  (
    cd "$1"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=kavendil test CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=kavendil test signer" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
      -out signer.pem 2>/dev/null
    printf 'throwaway-password' >password
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout file:password -out signer.pfx
  )
}

# make_test_gpg_key: a throwaway OpenPGP signing key in a new GNUPGHOME
# (exported), removed at exit; its fingerprint goes into test_gpg_key. The
# home is a short folder under /tmp, not under the build folder: gpg-agent
# puts its sockets there, and a socket's path may not exceed 107 bytes.
make_test_gpg_key() {
  command -v gpg >/dev/null || missing "needs gpg (apt-get install gnupg)"
  GNUPGHOME=$(mktemp -d /tmp/kvgpg.XXXXXX)
  export GNUPGHOME
  trap 'gpgconf --kill all >/dev/null 2>&1 || true; rm -rf "$GNUPGHOME"' EXIT
  gpg --batch --quiet --passphrase '' --quick-generate-key 'kavendil release test <release-test@invalid>' \
    ed25519 sign 1d
  test_gpg_key=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr/ { print $10; exit }')
}

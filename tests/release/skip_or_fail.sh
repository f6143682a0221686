# Sourced by the release checks: missing WHAT: under CI=true a missing tool
# fails the check; elsewhere the check is skipped (exit 77) and says what to
# install.
missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $* (CI=true: every tool must be there)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

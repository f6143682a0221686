#!/bin/bash
# Runs a Windows program under Wine for CTest: wine-run.sh PREFIX [PROGRAM [ARGS...]]
#
# PREFIX is the Wine prefix to use; it is created on first use (once, under a
# lock, however many tests start at the same moment) and proved able to run
# a program (cmd /c exit 0) before any test uses it. Wine runs quiet and
# headless: no debug channels, no display, no Mono or Gecko installer, no
# crash dialog. The program's exit status is returned unchanged.
#
# Wine's own failure is told from the program's: a run that fails before the
# program started (Wine's loader or wineserver could not start it, which a
# loaded machine makes happen now and then) is retried, up to twice, saying
# why; a program that ran and failed is never run again. After three
# failed starts the last status is returned, with the reason.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PREFIX [PROGRAM [ARGS...]]" >&2
  exit 2
fi
# Wine wants an absolute prefix.
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
shift

# The loader: $WINE, else Debian's wine wrapper, else its 64-bit loader.
wine=${WINE:-}
if [ -z "$wine" ]; then
  if command -v wine >/dev/null 2>&1; then
    wine=wine
  elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
  else
    echo "wine-run.sh: no Wine found (Debian: apt-get install wine64)" >&2
    exit 127
  fi
fi
wineserver=${WINESERVER:-$(command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver64)}
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# What Wine prints on stderr when it fails before the program's first
# instruction: the loader, the server or the prefix, never the program.
# (A crash of the program is "wine: Unhandled ..." and is not among them.)
wine_failed_to_start='^wine: (could not|cannot|failed to|a wine ?server seems|chdir to)|^wineserver: '

ready="$prefix/.kavendil-ready"
if [ ! -e "$ready" ]; then
  (
    flock 9
    if [ ! -e "$ready" ]; then
      echo "wine-run.sh: creating the Wine prefix $prefix" >&2
      log="$prefix/wineboot.log"
      if ! "$wine" wineboot -i >"$log" 2>&1; then
        echo "wine-run.sh: wineboot failed:" >&2
        cat "$log" >&2
        exit 125
      fi
      # A crashing program gets no dialog: Wine's debugger prints a
      # backtrace on stderr and the program ends with a failing status.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      "$wineserver" -w
      # The start-up check: Wine runs a trivial program in this prefix.
      if ! "$wine" cmd /c exit 0 >"$log" 2>&1; then
        echo "wine-run.sh: Wine cannot run a program in $prefix (cmd /c exit 0 failed):" >&2
        cat "$log" >&2
        exit 125
      fi
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi

# Without a program, only prepare the prefix.
[ $# -eq 0 ] && exit 0

# One wineserver for the prefix that outlives each program by a minute:
# without it every test starts and stops a server, and a test that starts
# while the last one's server is going away loses its connection.
"$wineserver" -p60 >/dev/null 2>&1 || true

# The program's output is kept, and passed on, to tell Wine's failure
# to start it from the program's own: Wine's loader prints one of the lines
# above, or (with its debug channels off, under load) nothing at all and
# fails within milliseconds. Every program the tests run prints something
# when it fails, so a failing run that printed nothing at all never ran.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
retries=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$errors" "$output" "$retries"' EXIT
attempt=1
while :; do
  status=0
  # Into files, then passed on: CTest shows a test's output once it ends.
  "$wine" "$@" >"$output" 2>"$errors" || status=$?
  pass_on() {
    cat "$output"
    cat "$errors" >&2
  }
  if [ "$status" -eq 0 ]; then
    pass_on
    exit 0
  fi
  reason=$(grep -E -m 1 "$wine_failed_to_start" "$errors" || true)
  if [ -z "$reason" ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
    reason="it failed without a line of output"
  fi
  # A wineserver that went away under load: the client's message, and not a
  # line of the program's own on stdout.
  if [ -z "$reason" ] && [ ! -s "$output" ]; then
    reason=$(grep -E -m 1 '^wine client error' "$errors" || true)
  fi
  if [ -z "$reason" ]; then
    pass_on
    exit "$status" # the program ran and failed: its own status
  fi
  if [ "$attempt" -ge 3 ]; then
    pass_on
    cat "$retries" >&2
    echo "wine-run.sh: Wine could not start $1 in $attempt attempts (last: $reason)" >&2
    exit "$status"
  fi
  # The reason goes to the prefix's log, and to stderr only if every attempt
  # fails: a run that succeeds on a retry shows the program's output alone,
  # as the tests that read its stderr want.
  echo "wine-run.sh: Wine failed before $1 ran (exit status $status: $reason); retrying" |
    tee -a "$prefix/retries.log" >>"$retries"
  attempt=$((attempt + 1))
  sleep "$attempt"
done

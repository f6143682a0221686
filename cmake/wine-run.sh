#!/bin/sh
# Runs a Windows program under Wine for CTest: wine-run.sh PREFIX [PROGRAM [ARGS...]]
#
# PREFIX is the Wine prefix to use; it is created on first use (once, under a
# lock, however many tests start at the same moment). Wine runs quiet and
# headless: no debug channels, no display, no Mono or Gecko installer, no
# crash dialog. The program's exit status is returned unchanged.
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
wineserver=$(command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver64)
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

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
        exit 1
      fi
      # A crashing program gets no dialog: Wine's debugger prints a
      # backtrace on stderr and the program ends with a failing status.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      "$wineserver" -w
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi

# Without a program, only prepare the prefix.
[ $# -eq 0 ] && exit 0
exec "$wine" "$@"

#!/bin/bash
# cmake/wine-run.sh against a stand-in Wine whose runs are scripted: a
# program that ran and failed keeps its status and runs once; a run Wine
# failed to start (its loader's message, or no output at all) is retried
# and the program's status comes back; three failed starts give up.
# Usage: wine_run_test.sh WINE_RUN_SH WORK_DIR
set -euo pipefail
wine_run=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

# The stand-in: prefix set-up succeeds; each program run takes the next
# line of $work/script: "ok", "fails" (prints, exit 3), "silent" (no
# output, exit 1), "loader" (Wine's loader's message, exit 1), "server"
# (the wineserver gone before the program printed) or "late" (gone after it
# printed: the program ran, so it is not run again).
cat >"$work/wine" <<'STANDIN'
#!/bin/bash
case $1 in wineboot | reg | cmd) exit 0 ;; esac
n=$(($(cat "$WORK/runs" 2>/dev/null || echo 0) + 1))
echo "$n" >"$WORK/runs"
case $(sed -n "${n}p" "$WORK/script") in
  ok) echo "program ran"; exit 0 ;;
  fails) echo "program ran and failed" >&2; exit 3 ;;
  silent) exit 1 ;;
  loader) echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 1 ;;
  server) echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
  late) echo "program ran"; echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
esac
exit 99
STANDIN
chmod +x "$work/wine"
printf '#!/bin/sh\nexit 0\n' >"$work/wineserver"
chmod +x "$work/wineserver"

failures=0
# case SCRIPT EXPECTED_STATUS EXPECTED_RUNS: the runs scripted, one a word.
case_of() {
  local script=$1 expected=$2 runs=$3 status=0
  printf '%s\n' $script >"$work/script"
  rm -f "$work/runs"
  WORK=$work WINE=$work/wine WINESERVER=$work/wineserver "$wine_run" "$work/prefix" program.exe \
    >"$work/out" 2>"$work/err" || status=$?
  local ran
  ran=$(cat "$work/runs")
  if [ "$status" != "$expected" ] || [ "$ran" != "$runs" ]; then
    echo "FAILED: runs '$script': status $status after $ran runs, expected $expected after $runs"
    cat "$work/err"
    failures=$((failures + 1))
  else
    echo "ok: runs '$script': status $status after $ran runs"
  fi
}
case_of "ok" 0 1
case_of "fails ok" 3 1
case_of "silent ok" 0 2
case_of "loader fails" 3 2
case_of "late ok" 1 1
case_of "silent silent silent ok" 1 3
case_of "server ok" 0 2
grep -q "retrying" "$work/prefix/retries.log" || { echo "FAILED: no reason logged for a retry"; failures=$((failures + 1)); }
# A run that succeeded on a retry shows the program's output alone.
if [ -s "$work/err" ]; then
  echo "FAILED: a retried run that succeeded left on stderr:"
  cat "$work/err"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]

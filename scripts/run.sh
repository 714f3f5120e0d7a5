#!/bin/bash
# Builds the release and runs the program we ship, dist/i686/Corvale.exe, in report mode under
# Wine; prints where the report is. On a kernel that refuses 32-bit programs it says so and
# runs dist/x86_64/Corvale.exe instead.
# Usage: scripts/run.sh [report file name]   (default: build/report.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/release.sh >/dev/null
. scripts/wine-env.sh
report=${1:-$root/build/report.txt}
exe=$root/dist/i686/Corvale.exe
why=$(wine32_unusable_reason)
if [ -n "$why" ]; then
  echo "32-bit programs cannot run here ($why): running the 64-bit build"
  exe=$root/dist/x86_64/Corvale.exe
fi
export WINEPREFIX=$root/build/run-wineprefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then echo "creating a Wine prefix in $WINEPREFIX (once)"; fi
wine_make_prefix
# Wine itself may note on stderr that it cannot read a volume label; Corvale prints nothing.
rc=0
wine_run "$exe" "$(winepath -w "$report" 2>/dev/null)" </dev/null 2>/dev/null || rc=$?
echo "$exe exited with $rc; report written to $report"
exit $rc

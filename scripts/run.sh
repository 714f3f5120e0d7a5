#!/bin/bash
# Builds Corvale and runs it in report mode under Wine; prints where the report is.
# Usage: scripts/run.sh [report file name]   (default: build/report.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
scripts/build.sh x86_64 -DCORVALE_TESTS=OFF >/dev/null
report=${1:-$root/build/report.txt}
export WINEPREFIX=$root/build/run-wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating a Wine prefix in $WINEPREFIX (once)"
  wineboot -i >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# Wine itself may note on stderr that it cannot read a volume label; Corvale prints nothing.
wine build/x86_64/bin/Corvale.exe "$(winepath -w "$report" 2>/dev/null)" </dev/null 2>/dev/null
echo "report written to $report"

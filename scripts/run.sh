#!/bin/bash
# Builds the release and runs the program we ship, dist/i686/Corvale.exe, in report mode under
# Wine; prints where the report is. On a kernel that refuses 32-bit programs it runs it through
# qemu-i386 (scripts/emulate32.sh), in a prefix made there; only where that cannot work either
# does it say so and run dist/x86_64/Corvale.exe instead.
# Usage: scripts/run.sh [report file name]   (default: build/report.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/release.sh >/dev/null
. scripts/wine-env.sh
report=${1:-$root/build/report.txt}
exe=$root/dist/i686/Corvale.exe
route_info=$(wine32_route)
route=${route_info%%$'\n'*}
export WINEPREFIX=$root/build/run-wineprefix
case $route in
  native) ;;
  emulated)
    echo "running $exe through qemu-i386 (scripts/emulate32.sh)"
    # A prefix made where 32-bit code cannot run fails every 32-bit program: this one is made
    # inside the emulator's namespace.
    export WINEPREFIX=$root/build/run-wineprefix-emulated ;;
  *)
    echo "32-bit programs cannot run here (${route_info#*$'\n'}): running the 64-bit build"
    exe=$root/dist/x86_64/Corvale.exe ;;
esac
if [ ! -f "$WINEPREFIX/system.reg" ]; then echo "creating a Wine prefix in $WINEPREFIX (once)"; fi
# Wine itself may note on stderr that it cannot read a volume label; Corvale prints nothing.
run='. scripts/wine-env.sh && wine_make_prefix && wine_run "$1" "$(winepath -w "$2" 2>/dev/null)" </dev/null 2>/dev/null'
rc=0
if [ "$route" = emulated ]; then
  scripts/emulate32.sh bash -c "$run" _ "$exe" "$report" || rc=$?
else
  bash -c "$run" _ "$exe" "$report" || rc=$?
fi
echo "$exe exited with $rc; report written to $report"
exit $rc

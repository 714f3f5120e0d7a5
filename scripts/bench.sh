#!/bin/bash
# Runs the benchmarks on the release build of the 64-bit program under wine64:
#  1. report mode against the floor: `Corvale.exe report.txt` and an empty Win32 program,
#     started alternately, several rounds, one persistent wine server; medians and ratio
#     (goal: ratio <= 1.5);
#  2. inside the process: each category shown in a list box (goal < 20 ms), the whole report
#     written to a file (goal < 30 ms), and the report pane's growth to 100,000 lines.
# The processor clock is read from the registry's ~MHz value (added when Wine has none).
# Usage: scripts/bench.sh [rounds]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-15}
scripts/setup.sh
scripts/build.sh x86_64-bench -DCORVALE_TESTS=OFF -DCORVALE_BENCH=ON >/dev/null
bin=$root/build/x86_64-bench/bin
export WINEPREFIX=$root/build/x86_64-bench/wineprefix DISPLAY=:95
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
bash tests/wine/start.sh >/dev/null
trap 'bash "$root/tests/wine/stop.sh"' EXIT

key='HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0'
if ! wine reg query "$key" /v '~MHz' >/dev/null 2>&1; then
  mhz=$(awk -F: '/cpu MHz/ {printf "%d", $2; exit}' /proc/cpuinfo)
  wine reg add "$key" /v '~MHz' /t REG_DWORD /d "${mhz:-2000}" /f >/dev/null 2>&1
fi

work=$root/build/x86_64-bench/run
mkdir -p "$work"
cd "$work"
now() { date +%s%N; }
corvale=() empty=()
wine "$bin/Corvale.exe" warmup.txt; wine "$bin/EmptyProgram.exe"
for _ in $(seq "$rounds"); do
  t0=$(now); wine "$bin/Corvale.exe" report.txt; t1=$(now)
  wine "$bin/EmptyProgram.exe"; t2=$(now)
  corvale+=($(((t1 - t0) / 1000))) empty+=($(((t2 - t1) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mc=$(median "${corvale[@]}") me=$(median "${empty[@]}")
awk -v c="$mc" -v e="$me" -v r="$rounds" 'BEGIN {
  ratio = c / e
  printf "report mode against the floor (median of %d alternate runs):\n", r
  printf "  Corvale.exe report.txt %8.1f ms\n  empty program          %8.1f ms\n", c / 1000, e / 1000
  printf "  ratio %.2f (goal <= 1.5)  %s\n", ratio, (ratio <= 1.5) ? "met" : "MISSED" }'
echo
wine "$bin/InProcessBench.exe" "$rounds" 'bench-report.txt'

# corvale-merge: 10,000 reports merged into one table (native build, one core; goal < 2 s).
echo
"$root/scripts/bench-merge.sh"

#!/bin/bash
# Runs the benchmarks under Wine, for both builds:
#  1. report mode against a fair floor: the shipped `dist/ARCH/Corvale.exe report.txt` and a
#     program that loads user32 and asks one system metric (bench/MetricProgram.cpp), started
#     alternately, several rounds, one persistent wine server, with a background program
#     holding Wine's desktop open (as Windows always has one); medians and ratio
#     (goal: ratio <= 1.15 for each build). Each build is started through the loader a user's
#     `wine` would pick for it: the 32-bit loader for i686, the 64-bit one for x86_64.
#  2. inside the process (64-bit build): each category shown in a list box (goal < 20 ms), the
#     whole report written to a file (goal < 30 ms), and the report pane's growth to 100,000
#     lines.
# The processor clock is read from the registry's ~MHz value (added when Wine has none).
# Usage: scripts/bench.sh [rounds]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-15}
scripts/setup.sh
scripts/release.sh >/dev/null
for arch in x86_64 i686; do
  scripts/build.sh "$arch-bench" -DCORVALE_TESTS=OFF -DCORVALE_BENCH=ON >/dev/null
done
. scripts/wine-env.sh
export WINEPREFIX=$root/build/bench-wineprefix DISPLAY=:95
# A fresh server for the measurements, stopped at the end.
bash tests/wine/stop.sh --all >/dev/null
bash tests/wine/start.sh >/dev/null
holder=
finish() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  bash "$root/tests/wine/stop.sh" --all
}
trap finish EXIT

key='HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0'
if ! wine reg query "$key" /v '~MHz' >/dev/null 2>&1; then
  mhz=$(awk -F: '/cpu MHz/ {printf "%d", $2; exit}' /proc/cpuinfo)
  wine reg add "$key" /v '~MHz' /t REG_DWORD /d "${mhz:-2000}" /f >/dev/null 2>&1
fi

work=$root/build/bench-run
mkdir -p "$work"
cd "$work"
wine_run "$root/build/x86_64-bench/bin/HoldDesktop.exe" </dev/null >/dev/null 2>&1 &
holder=$!
sleep 2

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
why32=$(wine32_unusable_reason)
echo "report mode against the floor (median of $rounds alternate runs, desktop held open):"
for arch in x86_64 i686; do
  if [ "$arch" = i686 ] && [ -n "$why32" ]; then
    echo "  $arch: not measured: $why32"
    continue
  fi
  exe=$root/dist/$arch/Corvale.exe floor=$root/build/$arch-bench/bin/MetricProgram.exe
  # Wine's own notes (an unreadable volume label) go to stderr; Corvale prints nothing.
  wine_run "$exe" warmup.txt 2>/dev/null; wine_run "$floor"
  corvale=() metric=()
  for _ in $(seq "$rounds"); do
    t0=$(now); wine_run "$exe" report.txt 2>/dev/null; t1=$(now)
    wine_run "$floor"; t2=$(now)
    corvale+=($(((t1 - t0) / 1000))) metric+=($(((t2 - t1) / 1000)))
  done
  awk -v a="$arch" -v c="$(median "${corvale[@]}")" -v m="$(median "${metric[@]}")" \
    -v l="$(basename "$(wine_loader_for "$exe")")" 'BEGIN {
    ratio = c / m
    printf "  %-6s (loader %s): Corvale.exe report.txt %7.1f ms, one-metric program %7.1f ms, ratio %.2f (goal <= 1.15)  %s\n",
      a, l, c / 1000, m / 1000, ratio, (ratio <= 1.15) ? "met" : "MISSED" }'
done
echo
# A missed goal makes the exit code 1, after every benchmark has run.
status=0
wine_run "$root/build/x86_64-bench/bin/InProcessBench.exe" "$rounds" 'bench-report.txt' \
  2> >(grep -v 'volume label' >&2) || status=1

# corvale-merge (native build, one core): the wide and long tables of large shares, a folder's
# listing and --diff, against the goals in scripts/bench-merge.sh.
echo
"$root/scripts/bench-merge.sh" || status=1
exit $status

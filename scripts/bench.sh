#!/bin/bash
# Runs the benchmarks under Wine, for both builds:
#  1. report mode against two floors: the shipped `dist/ARCH/Corvale.exe report.txt`, a program
#     that loads user32 and asks one system metric (bench/MetricProgram.cpp, the floor of any
#     GUI program) and one that also starts Windows Sockets and looks up localhost and its own
#     host name (bench/WinsockFloor.cpp: what any program answering the Socket category must
#     do), each started once a round, several rounds, one persistent wine server, with a
#     background program holding Wine's desktop open (as Windows always has one). Prints the
#     median times and the median of the rounds' ratios (goal: Corvale at most 1.05 times the
#     Winsock floor, for each build that runs here). Each build is started through the loader a
#     user's `wine` would pick for it: the 32-bit loader for i686, the 64-bit one for x86_64.
#  2. inside the process (64-bit build): each category shown in a list box (goal < 20 ms), the
#     whole report written to a file (goal < 30 ms), and the report pane's growth to 100,000
#     lines.
#  3. corvale-merge (scripts/bench-merge.sh).
# The processor clock is read from the registry's ~MHz value (added when Wine has none).
# Usage: scripts/bench.sh [rounds]   (default 15)
# Environment:
#   CORVALE_BENCH_DISPLAY   the X display number (default 96, clear of the test suite's)
#   CORVALE_BENCH_BASELINE  a folder with an earlier build's ARCH/Corvale.exe (and, for the
#                           in-process figures, x86_64/InProcessBench.exe), measured in the
#                           same rounds: before-and-after figures from one run
#   CORVALE_BENCH_MERGE=0   leaves out the corvale-merge benchmark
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
export WINEPREFIX=$root/build/bench-wineprefix DISPLAY=:${CORVALE_BENCH_DISPLAY:-96}
# A fresh server for the measurements, stopped at the end, with its desktop held open all the
# while: on Windows the desktop is always there, and no run pays for starting it.
export CORVALE_DESKTOP_HOLDER=$root/build/x86_64-bench/bin/HoldDesktop.exe
bash tests/wine/stop.sh --all >/dev/null
bash tests/wine/start.sh >/dev/null
trap 'bash "$root/tests/wine/stop.sh" --all' EXIT

key='HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0'
if ! wine reg query "$key" /v '~MHz' >/dev/null 2>&1; then
  mhz=$(awk -F: '/cpu MHz/ {printf "%d", $2; exit}' /proc/cpuinfo)
  wine reg add "$key" /v '~MHz' /t REG_DWORD /d "${mhz:-2000}" /f >/dev/null 2>&1
fi

work=$root/build/bench-run
mkdir -p "$work"
cd "$work"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Each round's ratio of the times in the lists $1 and $2 (microseconds, one a round).
ratios() { paste -d' ' <(tr ' ' '\n' <<<"$1" | grep .) <(tr ' ' '\n' <<<"$2" | grep .) | awk '{printf "%.4f\n", $1 / $2}'; }
# A missed goal makes the exit code 1, after every benchmark has run.
status=0
baseline=${CORVALE_BENCH_BASELINE:-}
why32=$(wine32_unusable_reason)
echo "report mode against the floors (median of $rounds rounds, each program once a round, desktop held open):"
for arch in x86_64 i686; do
  if [ "$arch" = i686 ] && [ -n "$why32" ]; then
    # The tests run 32-bit code through qemu-i386 on such a kernel, but an emulator's times are
    # its own, not the program's: the 32-bit start-up is measured on a native run only.
    echo "  $arch: cannot measure the 32-bit start-up here: $why32; the emulator the tests use there (scripts/emulate32.sh) would time itself, not the program"
    continue
  fi
  metric=$root/build/$arch-bench/bin/MetricProgram.exe
  winsock=$root/build/$arch-bench/bin/WinsockFloor.exe
  names=(Corvale) exes=("$root/dist/$arch/Corvale.exe")
  if [ -n "$baseline" ] && [ -f "$baseline/$arch/Corvale.exe" ]; then
    names+=(baseline) exes+=("$baseline/$arch/Corvale.exe")
  fi
  # Wine's own notes (an unreadable volume label) go to stderr; Corvale prints nothing.
  for exe in "${exes[@]}"; do wine_run "$exe" warmup.txt 2>/dev/null; done
  wine_run "$metric"; wine_run "$winsock"
  declare -A times=([metric]="" [winsock]="")
  for _ in $(seq "$rounds"); do
    for i in "${!exes[@]}"; do
      t0=$(now); wine_run "${exes[$i]}" report.txt 2>/dev/null; t1=$(now)
      times[${names[$i]}]+=" $(((t1 - t0) / 1000))"
    done
    t0=$(now); wine_run "$metric"; t1=$(now); wine_run "$winsock"; t2=$(now)
    times[metric]+=" $(((t1 - t0) / 1000))"
    times[winsock]+=" $(((t2 - t1) / 1000))"
  done
  m=$(median ${times[metric]}) w=$(median ${times[winsock]})
  echo "  $arch (loader $(basename "$(wine_loader_for "${exes[0]}")")):"
  awk -v m="$m" -v w="$w" 'BEGIN {
    printf "    one-metric program     %7.1f ms\n", m / 1000
    printf "    Winsock floor          %7.1f ms  %.3f x the one-metric program\n", w / 1000, w / m }'
  for name in "${names[@]}"; do
    c=$(median ${times[$name]})
    rm=$(median $(ratios "${times[$name]}" "${times[metric]}"))
    rw=$(median $(ratios "${times[$name]}" "${times[winsock]}"))
    if [ "$name" = Corvale ]; then
      label="Corvale.exe report.txt" goal=1
    else
      label="baseline report.txt" goal=0
    fi
    awk -v l="$label" -v c="$c" -v rm="$rm" -v rw="$rw" -v goal=$goal 'BEGIN {
      printf "    %-22s %7.1f ms  %.3f x the one-metric program, %.3f x the Winsock floor", l, c / 1000, rm, rw
      if (goal) printf " (goal <= 1.05)  %s", (rw <= 1.05) ? "met" : "MISSED"
      printf "\n"
      exit (goal && rw > 1.05) }' || status=1
  done
  unset times
done
echo
wine_run "$root/build/x86_64-bench/bin/InProcessBench.exe" "$rounds" 'bench-report.txt' \
  2> >(grep -v 'volume label' >&2) || status=1
if [ -n "$baseline" ] && [ -f "$baseline/x86_64/InProcessBench.exe" ]; then
  echo
  echo "baseline, inside the process:"
  wine_run "$baseline/x86_64/InProcessBench.exe" "$rounds" 'bench-report.txt' \
    2> >(grep -v 'volume label' >&2) || true
fi

# corvale-merge (native build, one core): the wide and long tables of large shares, a folder's
# listing and --diff, against the goals in scripts/bench-merge.sh.
if [ "${CORVALE_BENCH_MERGE:-1}" != 0 ]; then
  echo
  "$root/scripts/bench-merge.sh" || status=1
fi
exit $status

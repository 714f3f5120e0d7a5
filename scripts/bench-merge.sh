#!/bin/bash
# Benchmarks corvale-merge (native build) on one core with reports of the size the build
# machine makes: merge/tests/fixtures/win7.txt, written by Corvale.exe under Wine on it (drives
# C: and Z:), each copy with a machine name, addresses, serial numbers and sizes of its own.
#  - the wide table of 100,000 reports: goal under 6 s with a peak under 256 MB;
#  - the long table of 10,000 and of 100,000 reports: peak memory within 10 % of each other
#    (one report in memory at a time, whatever the count).
# Prints the time (best of three runs) and the peak memory (largest of them) of each. The
# reports are made once under build/merge-bench and kept; --kb N pads each to about N KB with
# more fixed drives (the bench of earlier versions used 10).
# Usage: scripts/bench-merge.sh [--kb N] [count]   (count: the large set, default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kb=0
if [ "${1:-}" = "--kb" ]; then kb=$2; shift 2; fi
count=${1:-100000}
small=$((count / 10))
build=$root/build/merge-native
cmake -S merge -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target corvale-merge >/dev/null
exe=$build/corvale-merge
work=$root/build/merge-bench
mkdir -p "$work"

# reports N: the folder of N reports (made once).
reports() {
  local n=$1 folder=$work/reports-$kb-$1
  if [ ! -f "$folder/.done" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    /usr/bin/python3 - "$root/merge/tests/fixtures/win7.txt" "$folder" "$n" "$kb" <<'PY'
import os, sys
source, folder, count, kb = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(source, 'rb').read()
start, end = text.index(b'-Drive: C:\\'), text.index(b'-Drive: Z:\\')
drive, letter, extra = text[start:end], ord('D'), b''
while len(text) + len(extra) < kb * 1024 and letter < ord('Z'):
    extra += drive.replace(b'C:\\', bytes([letter]) + b':\\')
    letter += 1
text = text[:end] + extra + text[end:]
for i in range(count):
    data = text.replace(b'Machine Name : VM', b'Machine Name : PC-%05d' % i)
    data = data.replace(b'-Local Machine vm Info', b'-Local Machine pc-%05d Info' % i)
    data = data.replace(b'(# 0) 192.0.2.2', b'(# 0) 10.%d.%d.%d' % (i >> 16, (i >> 8) & 255, i & 255))
    data = data.replace(b'Serial Number : 4300-0000', b'Serial Number : %04X-%04X' % (i & 0xFFFF, i * 7 & 0xFFFF))
    data = data.replace(b'Used Memory: 1.10 GB', b'Used Memory: %d.%02d GB' % (i % 20, i % 100))
    data = data.replace(b'Bytes Free 74.12 GB', b'Bytes Free %d.%02d GB' % (i % 250, i * 3 % 100))
    with open(os.path.join(folder, 'PC-%05d.txt' % i), 'wb') as f:
        f.write(data)
PY
    touch "$folder/.done"
  fi
  echo "$folder"
}

# measure NAME ARGS...: three runs on core 0; sets seconds (best) and kb (largest peak, KiB).
measure() {
  local name=$1 t rss
  shift
  seconds= kb=0
  for _ in 1 2 3; do
    /usr/bin/time -v -o "$work/time.txt" taskset -c 0 "$exe" "$@"
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); print p[n] + 60 * p[n-1]}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ -z "$seconds" ] || awk -v a="$t" -v b="$seconds" 'BEGIN {exit !(a < b)}'; then seconds=$t; fi
    [ "$rss" -le "$kb" ] || kb=$rss
  done
  printf '  %-28s %6.2f s  peak %6.1f MB\n' "$name" "$seconds" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')"
}

big=$(reports "$count")
few=$(reports "$small")
echo "corvale-merge on one core: reports of $(wc -c <"$big/PC-00000.txt") bytes each;" \
  "$(nproc) cores here, $(df -h --output=avail "$work" | tail -1 | tr -d ' ') free beside the bench files"
"$exe" -o "$work/fleet.csv" "$big"   # warms the file cache
measure "wide, $count reports" -o "$work/fleet.csv" "$big"
wide_s=$seconds wide_kb=$kb
echo "    table: $(wc -c <"$work/fleet.csv") bytes, $(head -1 "$work/fleet.csv" | tr ',' '\n' | wc -l) columns"
measure "long, $small reports" --long -o "$work/facts.csv" "$few"
few_kb=$kb
measure "long, $count reports" --long -o "$work/facts.csv" "$big"
long_kb=$kb
echo "    table: $(wc -c <"$work/facts.csv") bytes, $(($(wc -l <"$work/facts.csv") - 1)) rows"
rm -f "$work/facts.csv"

status=0
verdict() { if awk "BEGIN {exit !($2)}"; then echo "  $1: met"; else echo "  $1: MISSED"; status=1; fi; }
verdict "wide in under 6 s (${wide_s} s)" "$wide_s < 6"
verdict "wide peak under 256 MB ($((wide_kb / 1024)) MB)" "$wide_kb < 256 * 1024"
verdict "long peak flat: $small and $count reports within 10 % (${few_kb} and ${long_kb} KiB)" \
  "$long_kb <= $few_kb * 1.1 && $few_kb <= $long_kb * 1.1"
exit $status

#!/bin/bash
# Benchmarks corvale-merge (native build): 10,000 reports of about 10 KB each, made from a real
# report by giving it more fixed drives and a machine name of its own, merged into one table on
# one core. Prints the best of three runs and the peak memory (goal: under 2 s).
# Usage: scripts/bench-merge.sh [count]   (default 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
count=${1:-10000}
build=$root/build/merge-native
cmake -S merge -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target corvale-merge >/dev/null
work=$root/build/merge-bench
reports=$work/reports-$count
if [ ! -f "$reports/.done" ]; then
  rm -rf "$reports"
  mkdir -p "$reports"
  /usr/bin/python3 - "$root/merge/tests/fixtures/win7.txt" "$reports" "$count" <<'PY'
import os, sys
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(source, 'rb').read()
start = text.index(b'-Drive: C:\\')
end = text.index(b'-Drive: Z:\\')
drive = text[start:end]
extra = b''
letter = ord('D')
while len(text) + len(extra) < 10 * 1024 and letter < ord('Z'):
    extra += drive.replace(b'C:\\', bytes([letter]) + b':\\')
    letter += 1
text = text[:end] + extra + text[end:]
for i in range(count):
    data = text.replace(b'Machine Name : ', b'Machine Name : PC-%05d ' % i, 1)
    with open(os.path.join(folder, 'PC-%05d.txt' % i), 'wb') as f:
        f.write(data)
PY
  touch "$reports/.done"
fi
size=$(du -sk --apparent-size "$reports" | cut -f1)
echo "corvale-merge: $count reports, $((size / 1024)) MB in all ($(wc -c <"$reports/PC-00000.txt") bytes each)"
"$build/corvale-merge" -o "$work/fleet.csv" "$reports"   # warms the file cache
best=
for _ in 1 2 3; do
  /usr/bin/time -v -o "$work/time.txt" taskset -c 0 "$build/corvale-merge" -o "$work/fleet.csv" "$reports"
  t=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = p[n] + 60 * p[n-1]; print s}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "  run: ${t} s, peak memory $((rss / 1024)) MB"
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$t; fi
done
echo "  table: $(wc -c <"$work/fleet.csv") bytes, $(head -1 "$work/fleet.csv" | tr ',' '\n' | wc -l) columns"
awk -v t="$best" 'BEGIN { printf "  best %.2f s on one core (goal < 2 s)  %s\n", t, (t < 2) ? "met" : "MISSED" }'

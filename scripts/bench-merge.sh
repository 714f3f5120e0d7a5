#!/bin/bash
# Benchmarks corvale-merge (native build) on one core. The reports are copies of
# merge/tests/fixtures/win7.txt (written by Corvale.exe under Wine on the build machine), each
# with a machine name, addresses, serial numbers and sizes of its own; they are made once under
# build/merge-bench and kept (delete that folder when done: the largest set takes about 4 GB).
#  - wide: 100,000 reports of about 10 KB (16 drives): the wide table's peak under 128 MB and
#    its time within 2x the long table's on the same files;
#  - long: 100,000 and 1,000,000 reports of 3.3 KB: the long table's peak under 64 MB and the
#    million's time within 12x that of 100,000;
#  - listing: folders of 50,000 and 400,000 empty *.txt files (each refused at once, so the
#    run is the folder's listing and one open per name): the larger within 10x the time;
#  - diff: --diff of two reports of 16,000 facts each in under 0.2 s;
#  - page: the fleet page (--html) of 10,000 machines: under 10 MB, and drawn by headless
#    Chromium within 3 s (from the start of its load to the first frame with the page laid
#    out); of 100,000 machines: its first screen within 2 s of opening (the table of all
#    machines drawn), and a sort (by processor, then the other way) and a filter (the last
#    machine's name) over all of them each within 1 s to the next frame.
#    The machines are copies of the real reports of merge/tests/fleet with names, processors,
#    memory, free space and ages of their own.
#  - json: --json over 100,000 reports of 3.3 KB: its peak under 64 MB (it is written as the
#    reports are read, as the long table is) and its time within 2x the long table's;
#  - changes: --changes of two copies of 100,000 reports of about 10 KB (16 drives): the second
#    a week on, every machine's live figures changed, one in ten its memory, one in fifty a
#    drive fewer, 1,000 machines gone and 1,000 new; its time within 2x that of one --latest
#    wide table of one side, its peak under 128 MB (it holds each side's machines and two
#    reports, never their facts);
#  - names: --latest over 20,000 reports whose Machine Names are 15,000 characters long (each
#    refused) and over 20,000 of 255 characters (the longest kept): each peak under 64 MB;
#  - handles: the wide table of the 100,000 reports of "wide" by an earlier build (--before)
#    and by this one: following every path through held folders costs at most 5 % of it.
# Each figure is the best time and the largest peak of the runs (three; one for the million).
# The goals are judged on processor time (user and system), which other work on the machine
# does not stretch; the wall-clock time is printed beside it.
# Usage: scripts/bench-merge.sh [--exe PROGRAM] [--before PROGRAM] [wide|long|listing|diff|page|json|changes|names|handles]...
#   (default: all but handles)
#   --exe     measure another build of corvale-merge (an earlier one, for a before-and-after)
#   --before  the earlier build that "handles" compares with
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=
before=
while [ "${1:-}" = "--exe" ] || [ "${1:-}" = "--before" ]; do
  if [ "$1" = "--exe" ]; then exe=$(realpath "$2"); else before=$(realpath "$2"); fi
  shift 2
done
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(wide long listing diff page json changes names)
if [ -z "$exe" ]; then
  build=$root/build/merge-native
  cmake -S merge -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target corvale-merge >/dev/null
  exe=$build/corvale-merge
fi
work=$root/build/merge-bench
mkdir -p "$work"

# reports DRIVES N: a folder of N reports with DRIVES drives each (made once).
reports() {
  local drives=$1 n=$2 folder=$work/reports-$1-$2
  if [ ! -f "$folder/.done" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    /usr/bin/python3 - "$root/merge/tests/fixtures/win7.txt" "$folder" "$n" "$drives" <<'PY'
import os, sys
source, folder, count, drives = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(source, 'rb').read()
start, end = text.index(b'-Drive: C:\\'), text.index(b'-Drive: Z:\\')
drive = text[start:end]
# The fixture has C: and Z:; the others are copies of C: from D: on.
extra = b''.join(drive.replace(b'C:\\', bytes([ord('D') + d]) + b':\\') for d in range(drives - 2))
text = text[:end] + extra + text[end:]
for i in range(count):
    data = text.replace(b'Machine Name : VM', b'Machine Name : PC-%06d' % i)
    data = data.replace(b'-Local Machine vm Info', b'-Local Machine pc-%06d Info' % i)
    data = data.replace(b'(# 0) 192.0.2.2', b'(# 0) 10.%d.%d.%d' % (i >> 16, (i >> 8) & 255, i & 255))
    data = data.replace(b'Serial Number : 4300-0000', b'Serial Number : %04X-%04X' % (i & 0xFFFF, i * 7 & 0xFFFF))
    data = data.replace(b'Used Memory: 1.10 GB', b'Used Memory: %d.%02d GB' % (i % 20, i % 100))
    data = data.replace(b'Bytes Free 74.12 GB', b'Bytes Free %d.%02d GB' % (i % 250, i * 3 % 100))
    with open(os.path.join(folder, 'PC-%06d.txt' % i), 'wb') as f:
        f.write(data)
PY
    touch "$folder/.done"
  fi
  echo "$folder"
}

# empties N: a folder of N empty *.txt files (made once).
empties() {
  local folder=$work/empty-$1
  if [ ! -f "$folder/.done" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    /usr/bin/python3 -c '
import os, sys
for i in range(int(sys.argv[2])):
    os.close(os.open(os.path.join(sys.argv[1], "PC-%06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))
' "$folder" "$1"
    touch "$folder/.done"
  fi
  echo "$folder"
}

# measure ROUNDS NAME ARGS...: runs on core 0, standard output to $work/stdout; sets seconds
# (best wall-clock time), cpu (best user and system time) and kb (largest peak, KiB). On a
# machine shared with other work the wall-clock time waits for the core; the processor time
# does not.
measure() {
  local rounds=$1 name=$2 t c rss
  shift 2
  seconds= cpu= kb=0
  for _ in $(seq "$rounds"); do
    /usr/bin/time -v -o "$work/time.txt" taskset -c 0 "$exe" "$@" >"$work/stdout" 2>/dev/null || true
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); print p[n] + 60 * p[n-1]}' "$work/time.txt")
    c=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ -z "$seconds" ] || awk -v a="$t" -v b="$seconds" 'BEGIN {exit !(a < b)}'; then seconds=$t; fi
    if [ -z "$cpu" ] || awk -v a="$c" -v b="$cpu" 'BEGIN {exit !(a < b)}'; then cpu=$c; fi
    [ "$rss" -le "$kb" ] || kb=$rss
  done
  printf '  %-28s %7.2f s (processor %7.2f s)  peak %7.1f MB\n' "$name" "$seconds" "$cpu" \
    "$(awk -v k="$kb" 'BEGIN {print k / 1024}')"
}

# pagefleet N: a folder of N machines for the page (made once).
pagefleet() {
  local folder=$work/page-$1
  if [ ! -f "$folder/.done" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    /usr/bin/python3 - "$root/merge/tests/fleet" "$folder" "$1" <<'PY'
import os, re, sys, time
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
bases = [open(os.path.join(source, n), 'rb').read() for n in ('ws-101.txt', 'ws-103.txt', 'ws-104.txt')]
cpus = [b'Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz', b'Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz',
        b'AMD Ryzen 5 PRO 4650G with Radeon Graphics']
now = time.time()
for i in range(count):
    text = re.sub(rb'Machine Name : [^\r]*', b'Machine Name : PC-%05d' % i, bases[i % 3], count=1)
    text = re.sub(rb'Processor Name : [^\r]*', b'Processor Name : ' + cpus[i * 7 % 3], text, count=1)
    text = re.sub(rb'Total Physical Memory: [^\r]*', b'Total Physical Memory: %d.%02d GB' % ([4, 8, 16, 32][i % 4] - 1, i % 100), text, count=1)
    text = re.sub(rb'Bytes Free [^\r]*', b'Bytes Free %d.%02d GB' % (i * 37 % 250, i % 100), text, count=1)
    path = os.path.join(folder, 'PC-%05d.txt' % i)
    with open(path, 'wb') as f:
        f.write(text)
    # One machine in fifty has stopped reporting weeks ago.
    age = (i % 20) * 86400 * (1 if i % 50 else 3)
    os.utime(path, (now - age, now - age))
PY
    touch "$folder/.done"
  fi
  echo "$folder"
}

status=0
verdict() { if awk "BEGIN {exit !($2)}"; then echo "  $1: met"; else echo "  $1: MISSED"; status=1; fi; }
echo "corvale-merge on one core ($exe); $(nproc) cores here, load $(cut -d' ' -f1-3 /proc/loadavg)"

for part in "${parts[@]}"; do
  case $part in
    wide)
      big=$(reports 16 100000)
      echo "wide and long table, 100,000 reports of $(wc -c <"$big/PC-000000.txt") bytes (16 drives)"
      "$exe" --long "$big" >/dev/null 2>&1  # warms the file cache
      measure 3 "wide" -o "$work/fleet.csv" "$big"
      wide_s=$cpu wide_kb=$kb
      echo "    table: $(wc -c <"$work/fleet.csv") bytes, $(head -1 "$work/fleet.csv" | tr ',' '\n' | wc -l) columns"
      measure 3 "long" --long -o "$work/facts.csv" "$big"
      long_s=$cpu
      echo "    table: $(wc -c <"$work/facts.csv") bytes, $(($(wc -l <"$work/facts.csv") - 1)) rows"
      rm -f "$work/fleet.csv" "$work/facts.csv"
      verdict "wide peak under 128 MB ($((wide_kb / 1024)) MB)" "$wide_kb < 128 * 1024"
      verdict "wide time within 2x the long table's (${wide_s} s, ${long_s} s)" "$wide_s <= 2 * $long_s"
      ;;
    long)
      few=$(reports 2 100000)
      many=$(reports 2 1000000)
      echo "long table, 100,000 and 1,000,000 reports of $(wc -c <"$few/PC-000000.txt") bytes"
      "$exe" --long "$few" >/dev/null 2>&1
      measure 3 "long, 100,000 reports" --long -o "$work/facts.csv" "$few"
      few_s=$cpu
      measure 1 "long, 1,000,000 reports" --long -o "$work/facts.csv" "$many"
      many_s=$cpu many_kb=$kb
      echo "    table: $(wc -c <"$work/facts.csv") bytes"
      rm -f "$work/facts.csv"
      verdict "long peak for 1,000,000 under 64 MB ($((many_kb / 1024)) MB)" "$many_kb < 64 * 1024"
      verdict "1,000,000 within 12x the time of 100,000 (${many_s} s, ${few_s} s)" "$many_s <= 12 * $few_s"
      ;;
    listing)
      few=$(empties 50000)
      many=$(empties 400000)
      echo "listing: folders of 50,000 and 400,000 empty *.txt files"
      "$exe" --long "$many" >/dev/null 2>&1 || true
      measure 3 "50,000 names" --long "$few"
      few_s=$cpu
      measure 3 "400,000 names" --long "$many"
      many_s=$cpu
      verdict "400,000 within 10x the time of 50,000 (${many_s} s, ${few_s} s)" "$many_s <= 10 * $few_s"
      ;;
    diff)
      mkdir -p "$work/diff"
      /usr/bin/python3 - "$root/merge/tests/fixtures/win7.txt" "$work/diff" <<'PY'
import sys
source, folder = sys.argv[1], sys.argv[2]
text = open(source, 'rb').read()
for name, changed in (('a.txt', False), ('b.txt', True)):
    lines = b''.join(b'\t Extra %05d : %d\r\n' % (i, i + (1 if changed and i % 10 == 0 else 0))
                     for i in range(16000 - 90))
    open('%s/%s' % (folder, name), 'wb').write(text.replace(b'\t Revision', lines + b'\t Revision'))
PY
      echo "--diff of two reports of $(($("$exe" --long "$work/diff/a.txt" 2>/dev/null | wc -l) - 1)) facts"
      measure 3 "--diff" --diff "$work/diff/a.txt" "$work/diff/b.txt"
      echo "    $(wc -l <"$work/stdout") facts differ"
      verdict "--diff under 0.2 s (${cpu} s)" "$cpu < 0.2"
      ;;
    page)
      for n in 10000 100000; do
        folder=$(pagefleet "$n")
        echo "fleet page, $n machines"
        measure $([ "$n" = 10000 ] && echo 3 || echo 1) "--html" --html "$work/fleet.html" "$folder"
        bytes=$(wc -c <"$work/fleet.html")
        echo "    page: $bytes bytes"
        read -r drawn whole sort filter < <(/usr/bin/python3 - "$root/merge/tests" "$work/fleet.html" "$n" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import browser
why = browser.missing()
if why:
    print('- - - -')
    sys.exit()
# From an event given to the page to the next frame after it, in the page's own clock.
TIMED = ('var done = arguments[arguments.length - 1], start = performance.now();'
         'ARGS;'
         'requestAnimationFrame(function () { requestAnimationFrame(function () {'
         '  done((performance.now() - start) / 1000); }); });')
SORT = TIMED.replace('ARGS', "document.querySelectorAll('#all thead th')[2].click()")
FILTER = TIMED.replace('ARGS', "var box = document.getElementById('filter'); box.value = arguments[0];"
                               "box.dispatchEvent(new Event('input'))")
driver = browser.start()
try:
    times = [browser.draw(driver, sys.argv[2]) for _ in range(3)]
    sorts = [driver.execute_async_script(SORT) for _ in range(3)]
    filters = []
    for _ in range(3):
        filters.append(driver.execute_async_script(FILTER, 'PC-%05d' % (int(sys.argv[3]) - 1)))
        driver.execute_async_script(FILTER, '')
    shown = driver.execute_script("return document.getElementById('shown').textContent;")
finally:
    driver.quit()
# The first sort and the first filter are the dearest (each makes the keys it then keeps): the
# slowest of three is given.
print('%.2f %.2f %.2f %.2f' % (min(t[0] for t in times), min(t[1] for t in times), max(sorts), max(filters)))
PY
        )
        if [ "$n" = 10000 ]; then
          verdict "page under 10 MB ($bytes bytes)" "$bytes < 10 * 1024 * 1024"
        fi
        if [ "$drawn" = - ]; then
          echo "  draw time: not measured (Chromium or Selenium is not installed: scripts/setup.sh)"
          status=1
        elif [ "$n" = 10000 ]; then
          echo "    drawn in $drawn s (best of three); the table of all machines drawn in $whole s"
          verdict "drawn within 3 s ($drawn s)" "$drawn <= 3"
        else
          echo "    first screen in $whole s (best of three), a sort in $sort s, a filter in $filter s (slowest of three)"
          verdict "first screen within 2 s ($whole s)" "$whole <= 2"
          verdict "sort within 1 s ($sort s)" "$sort <= 1"
          verdict "filter within 1 s ($filter s)" "$filter <= 1"
        fi
        rm -f "$work/fleet.html"
      done
      ;;
    json)
      few=$(reports 2 100000)
      echo "--json and --long, 100,000 reports of $(wc -c <"$few/PC-000000.txt") bytes"
      "$exe" --long "$few" >/dev/null 2>&1
      measure 3 "--json" --json -o "$work/fleet.jsonl" "$few"
      json_s=$cpu json_kb=$kb
      echo "    $(wc -c <"$work/fleet.jsonl") bytes, $(wc -l <"$work/fleet.jsonl") lines"
      measure 3 "--long" --long -o "$work/facts.csv" "$few"
      long_s=$cpu
      rm -f "$work/fleet.jsonl" "$work/facts.csv"
      verdict "--json peak under 64 MB ($((json_kb / 1024)) MB)" "$json_kb < 64 * 1024"
      verdict "--json time within 2x the long table's (${json_s} s, ${long_s} s)" "$json_s <= 2 * $long_s"
      ;;
    changes)
      big=$(reports 16 100000)
      later=$work/changes-16-100000
      if [ ! -f "$later/.done" ]; then
        rm -rf "$later"
        mkdir -p "$later"
        /usr/bin/python3 - "$big" "$later" 100000 <<'PY'
import os, re, sys
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    if i % 100 == 1:
        continue  # no longer reports
    text = open(os.path.join(source, 'PC-%06d.txt' % i), 'rb').read()
    if i % 100 == 2:
        text = text.replace(b'Machine Name : PC-%06d' % i, b'Machine Name : NEW-%06d' % i)
    text = re.sub(rb'Used Memory: [^\r]*', b'Used Memory: %d.%02d GB' % (i % 7, i % 91), text, count=1)
    text = re.sub(rb'Bytes Free [^\r]*', b'Bytes Free %d.%02d GB' % (i % 199, i % 83), text)
    if i % 10 == 0:
        text = text.replace(b'Total Physical Memory: 23.54 GB', b'Total Physical Memory: 15.54 GB')
    if i % 50 == 0:
        start = text.index(b'-Drive: E:\\')
        text = text[:start] + text[text.index(b'-Drive: F:\\'):]
    with open(os.path.join(folder, 'PC-%06d.txt' % i), 'wb') as f:
        f.write(text)
PY
        touch "$later/.done"
      fi
      echo "--changes of two copies of 100,000 reports of $(wc -c <"$big/PC-000000.txt") bytes (16 drives)"
      "$exe" --long "$later" >/dev/null 2>&1
      measure 3 "--latest wide, one side" --latest -o "$work/fleet.csv" "$big"
      latest_s=$cpu latest_kb=$kb
      measure 3 "--changes" --changes -o "$work/changes.csv" "$big" "$later"
      changes_s=$cpu changes_kb=$kb
      echo "    $(($(wc -l <"$work/changes.csv") - 1)) changes"
      rm -f "$work/fleet.csv" "$work/changes.csv"
      verdict "--changes peak under 128 MB ($((changes_kb / 1024)) MB; --latest $((latest_kb / 1024)) MB)" "$changes_kb < 128 * 1024"
      verdict "--changes time within 2x one --latest wide run (${changes_s} s, ${latest_s} s)" "$changes_s <= 2 * $latest_s"
      ;;
    names)
      for length in 15000 255; do
        folder=$work/names-$length
        if [ ! -f "$folder/.done" ]; then
          rm -rf "$folder"
          mkdir -p "$folder"
          /usr/bin/python3 - "$root/merge/tests/fixtures/win7.txt" "$folder" 20000 "$length" <<'PY'
import os, sys
source, folder, count, length = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(source, 'rb').read()
for i in range(count):
    name = (b'PC-%05d-' % i).ljust(length, b'N')
    with open(os.path.join(folder, 'PC-%05d.txt' % i), 'wb') as f:
        f.write(text.replace(b'Machine Name : VM', b'Machine Name : ' + name))
PY
          touch "$folder/.done"
        fi
        echo "--latest over 20,000 reports of Machine Names of $length characters"
        measure 3 "--latest" --latest "$folder"
        verdict "peak under 64 MB ($((kb / 1024)) MB)" "$kb < 64 * 1024"
      done
      ;;
    handles)
      big=$(reports 16 100000)
      if [ -z "$before" ]; then
        echo "handles: no earlier build to compare with (--before PROGRAM)"
        status=1
        continue
      fi
      echo "the wide table of 100,000 reports: $before, then this build"
      "$exe" --long "$big" >/dev/null 2>&1
      this=$exe
      exe=$before
      measure 5 "wide, before" -o "$work/fleet.csv" "$big"
      before_s=$cpu
      exe=$this
      measure 5 "wide, this build" -o "$work/fleet.csv" "$big"
      after_s=$cpu
      rm -f "$work/fleet.csv"
      verdict "within 5 % of the earlier build's time (${after_s} s, ${before_s} s)" "$after_s <= 1.05 * $before_s"
      ;;
    *) echo "unknown part $part (wide, long, listing, diff, page, json, changes, names, handles)"; exit 2 ;;
  esac
done
exit $status

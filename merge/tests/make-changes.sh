#!/bin/bash
# Regenerates merge/tests/changes: a fleet of a dozen machines before and after, for the tests
# of --changes. before/ holds real reports written by Corvale.exe under Wine, each with a host
# name of its own (unshare -u), a Windows version and drives of chosen sizes (sized_drives);
# after/ is the same fleet a week on, made from those reports by the known edits below, so
# that the test knows every change there is:
#   pc-01  Total Physical Memory (the build machine's) -> 7.95 GB (a module taken out)
#   pc-02  a drive added: E: (the Data volume of pc-03's E:, as a new disk)
#   pc-03  a drive removed: E:
#   pc-04  D: resized: 119 GB -> 238 GB (Bytes Total)
#   pc-05  the OS line: Windows 7 SP1 -> Windows 10 (Build 19045)
#   pc-06  no longer reports (not in after/)
#   pc-13  new (a real report made for after/ only)
#   every machine of after/: the live figures changed (used and free memory; each drive's
#   used, free and quota bytes)
# The test sets the files' last-write times (the Report Times) itself.
# Usage (as root): merge/tests/make-changes.sh [Corvale.exe]   (default: builds build/x86_64-changes)
set -euo pipefail
kind=changes display=:120
. "$(dirname "$0")/report-maker.sh"
out=$out/before
mkdir -p "$out"
rm -f "$out"/*.txt "$out/../after"/*.txt "$out/../pc-13.txt"

sized_drives "d 477 300 0000c101 Data"
report pc-01.txt win10 pc-01
sized_drives "d 954 500 0000c102 Projects"
report pc-02.txt win10 pc-02
sized_drives "d 1863 200 0000c103 Archive
e 238 900 0000c1e3 Spare"
report pc-03.txt win7 pc-03
sized_drives "d 119 400 0000c104 Scratch"
report pc-04.txt win7 pc-04
sized_drives ""
report pc-05.txt win7 pc-05
report pc-06.txt win10 pc-06
sized_drives "d 477 700 0000c107 Data"
for n in 07 08 09 10 11 12; do
  report pc-$n.txt "$([ $((10#$n % 2)) = 0 ] && echo win10 || echo win7)" pc-$n
done
report pc-13.txt win10 pc-13
mv "$out/pc-13.txt" "$out/../pc-13.txt"

/usr/bin/python3 - "$out" "$out/../after" "$out/../pc-13.txt" <<'PY'
import os, re, sys
before, after, new = sys.argv[1:4]
os.makedirs(after, exist_ok=True)


def edit(text, old, new, count=1):
    """Replaces old with new count times; a report without old is a fault of this script."""
    assert text.count(old) >= count, (old, count)
    return text.replace(old, new, count)


def drive(text, letter):
    """The block of drive LETTER:, from its header to the next block's."""
    start = text.index(b'-Drive: %s:\\' % letter)
    end = re.compile(rb'\r\n(?=-Drive: |\r\n-{20})').search(text, start).end()
    return start, end


def live(text, step):
    """Every live figure changed: each used, free and quota figure a different number."""
    def changed(m):
        return m.group(1) + b'%d.%02d %s' % (int(m.group(2)) + step, (int(m.group(3)) + 37) % 100, m.group(4))
    text, n = re.subn(rb'((?:Used|Free) Memory: )([0-9]+)\.([0-9]+) ([KMGT]?B)', changed, text)
    assert n == 2, n
    text, n = re.subn(rb'(Bytes (?:Used|Free|Quota) )([0-9]+)\.([0-9]+) ([KMGT]?B)', changed, text)
    assert n >= 6 and n % 3 == 0, n
    return text


reports = {n: open(os.path.join(before, n), 'rb').read() for n in sorted(os.listdir(before))}
pc03 = reports['pc-03.txt']
for step, (name, text) in enumerate(sorted(reports.items()), 1):
    if name == 'pc-06.txt':
        continue
    if name == 'pc-01.txt':
        text, n = re.subn(rb'Total Physical Memory: [^\r]*', b'Total Physical Memory: 7.95 GB', text)
        assert n == 1, n
    elif name == 'pc-02.txt':
        start, end = drive(pc03, b'E')
        at = drive(text, b'D')[1]
        text = text[:at] + pc03[start:end] + text[at:]
    elif name == 'pc-03.txt':
        start, end = drive(text, b'E')
        text = text[:start] + text[end:]
    elif name == 'pc-04.txt':
        start, end = drive(text, b'D')
        text = text[:start] + edit(text[start:end], b'Bytes Total 119.00 GB', b'Bytes Total 238.00 GB') + text[end:]
    elif name == 'pc-05.txt':
        text = edit(text, b'Windows 6.1 (Build 7601) Service Pack 1', b'Windows 10.0 (Build 19045) ')
    open(os.path.join(after, name), 'wb').write(live(text, step))
os.replace(new, os.path.join(after, 'pc-13.txt'))
PY
ls -l "$out" "$out/../after"

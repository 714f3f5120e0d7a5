#!/usr/bin/python3
# --changes over the fleet of changes/ (make-changes.sh: real reports before, the known edits
# after), its CSV read by Python's csv module and its JSON Lines by Python's json and by jq:
#  - exactly the known edits are listed (memory total, a drive added, one removed, one
#    resized, the OS line, a machine new, one gone), with each side's File, Report Time and
#    a size's bytes; with --all, the live figures of every machine as well;
#  - the CSV begins with the byte-order mark (JSON does not); the CSV and the JSON say the
#    same; the closing line counts the machines and reports;
#  - refused and future-dated reports on either side change nothing but the exit code;
#  - with -r, a side that is a tree of folders gives the same changes;
#  - the fleet guide's jq recipe (the machines whose memory went down) finds PC-01.
# Usage: changes-test.py CORVALE-MERGE CHANGES-FIXTURES FLEET-GUIDE WORK
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import time

program, fixtures, guide, work = sys.argv[1:5]
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def merge(*args):
    return subprocess.run([program, *args], capture_output=True, timeout=120)


# The two sides copied, dated a week apart (the Report Times the test then expects).
now = int(time.time())
week = 7 * 86400
dates = {'before': now - week - 3600, 'after': now - 3600}
shutil.rmtree(work, ignore_errors=True)
for side in ('before', 'after'):
    os.makedirs(os.path.join(work, side))
    for name in sorted(os.listdir(os.path.join(fixtures, side))):
        path = os.path.join(work, side, name)
        shutil.copyfile(os.path.join(fixtures, side, name), path)
        os.utime(path, (dates[side], dates[side]))
before, after = os.path.join(work, 'before'), os.path.join(work, 'after')
stamp = {side: time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t)) for side, t in dates.items()}


def read(side, name):
    return open(os.path.join(fixtures, side, name), 'rb').read()


def drives(text):
    return re.findall(rb'-Drive: ([A-Z]):\\', text)


def size_bytes(text):
    number, unit = text.split(' ')
    return round(float(number.replace(',', '')) * 1024 ** ['B', 'KB', 'MB', 'GB', 'TB', 'PB'].index(unit))


def value(text, pattern):
    return re.search(pattern, text).group(1).decode()


# What the edits of make-changes.sh must give, one (machine, change, fact, before, after) a row.
DRIVE_FACTS = ['', '/Volume Name', '/File System', '/Serial Number', '/Max File Name Length', '/Volume Flags',
               '/Bytes Total']
pc03 = read('before', 'pc-03.txt')
e_drive = {'': 'Fixed Disk', '/Volume Name': 'Spare', '/File System': 'NTFS', '/Serial Number': '0000-C1E3 ',
           '/Max File Name Length': '255',
           '/Volume Flags': 'File Case Is Preserved. | Security Is Preserved And Enforced.',
           '/Bytes Total': '238.00 GB'}
check(b'Volume Name: Spare' in pc03 and b'Serial Number : 0000-C1E3 ' in pc03, "pc-03's E: is the fixture's")
expected = [('PC-01', 'changed', 'General/Memory Information/Total Physical Memory',
             value(read('before', 'pc-01.txt'), rb'Total Physical Memory: ([^\r]*)'), '7.95 GB')]
expected += [('PC-02', 'new', 'Disk/E:' + f, '', e_drive[f]) for f in DRIVE_FACTS]
expected += [('PC-03', 'gone', 'Disk/E:' + f, e_drive[f], '') for f in DRIVE_FACTS]
expected += [('PC-04', 'changed', 'Disk/D:/Bytes Total', '119.00 GB', '238.00 GB'),
             ('PC-05', 'changed', 'General/OS Version', 'Windows 6.1 (Build 7601) Service Pack 1',
              'Windows 10.0 (Build 19045) '),
             ('PC-06', 'gone', '', '', ''), ('PC-13', 'new', '', '', '')]

# With --all: every live figure of every machine on both sides, each changed by the edits.
LIVE = ('Used Memory', 'Free Memory')
live = []
for name in sorted(os.listdir(os.path.join(fixtures, 'after'))):
    if not os.path.exists(os.path.join(fixtures, 'before', name)):
        continue
    b, a = read('before', name), read('after', name)
    machine = value(a, rb'Machine Name : ([^\r]*)')
    for label in LIVE:
        live.append((machine, 'changed', 'General/Memory Information/' + label,
                     value(b, (label + r': ([^\r]*)').encode()), value(a, (label + r': ([^\r]*)').encode())))
    for letter in drives(b):
        for label in ('Bytes Used', 'Bytes Free', 'Bytes Quota'):
            fact = 'Disk/%s:/%s' % (letter.decode(), label)
            block = lambda text: text[text.index(b'-Drive: %s:\\' % letter):]
            if letter in drives(a):
                live.append((machine, 'changed', fact, value(block(b), (label + r' ([^\r]*)').encode()),
                             value(block(a), (label + r' ([^\r]*)').encode())))
            else:
                live.append((machine, 'gone', fact, value(block(b), (label + r' ([^\r]*)').encode()), ''))
    for letter in drives(a):
        if letter not in drives(b):
            for label in ('Bytes Used', 'Bytes Free', 'Bytes Quota'):
                block = a[a.index(b'-Drive: %s:\\' % letter):]
                live.append((machine, 'new', 'Disk/%s:/%s' % (letter.decode(), label), '',
                             value(block, (label + r' ([^\r]*)').encode())))
# Two memory figures a machine; three a drive: 33 drives before (C:, Z:, and D: on all but
# PC-05, E: on PC-03), and PC-02's new E:.
check(len(live) == 11 * 2 + 3 * 33 + 3, 'every live figure of the eleven machines is expected (%d)' % len(live))

CLOSING = ('corvale-merge: 11 machines compared, 5 changed, 1 new, 1 gone; 24 reports merged, 0 skipped, '
           '0 refused, 0 older left out\n')
HEADER = ['Machine', 'Change', 'Fact', 'Before', 'After', 'Before (bytes)', 'After (bytes)', 'Before File',
          'Before Report Time', 'After File', 'After Report Time']


def csv_rows(out):
    # Made for spreadsheets as the wide table is: the UTF-8 byte-order mark first, once.
    check(out.startswith(b'\xef\xbb\xbfMachine,') and out.count(b'\xef\xbb\xbf') == 1,
          'the CSV begins with the byte-order mark: %r' % out[:12])
    text = out[3:].decode('utf-8')
    records = list(csv.reader(io.StringIO(text, newline='')))
    check(records and records[0] == HEADER, 'the CSV header')
    check(text.count('\r\n') == len(records) and '\n' not in text.replace('\r\n', ''), 'CR LF ends every row')
    return records[1:]


def run_csv(what, args, want, closing=CLOSING, code=0, sides=(before, after)):
    r = merge(*args, '--changes', *sides)
    said = r.stderr.decode()
    check(r.returncode == code, '%s: exit %d (%d)' % (what, code, r.returncode) + ('' if r.returncode == code else said))
    check(said.endswith(closing), '%s: the closing line' % what + ('' if said.endswith(closing) else ': ' + said))
    rows = csv_rows(r.stdout)
    got = [tuple(row[:5]) for row in rows]
    if want is None:
        return rows, r
    check(got == want, '%s: the rows are the known edits, in machine order' % what)
    if got != want:
        for row in sorted(set(got) ^ set(want)):
            print('     ', 'unexpected' if row in got else 'missing', row)
    return rows, r


rows, _ = run_csv('--changes', [], expected)
for row in rows:
    machine, change, fact, was, now_, was_bytes, now_bytes, bfile, btime, afile, atime = row
    file = machine.lower() + '.txt'
    one_side = fact == ''
    check((bfile, btime) == ((file, stamp['before']) if change != 'new' or not one_side else ('', '')) and
          (afile, atime) == ((file, stamp['after']) if change != 'gone' or not one_side else ('', '')),
          'File and Report Time of each side: %s %s' % (machine, fact))
    sized = fact.endswith('Bytes Total') or fact.endswith('Total Physical Memory')
    check(was_bytes == (str(size_bytes(was)) if sized and was else '') and
          now_bytes == (str(size_bytes(now_)) if sized and now_ else ''), 'bytes of a size only: %s %s' % (machine, fact))

# --all: the known edits and every live figure, in the machines' order, each machine's facts in
# report order (the live ones among the rest).
all_closing = CLOSING.replace('5 changed', '11 changed')
rows_all, _ = run_csv('--changes --all', ['--all'], None, closing=all_closing)
got_all = [tuple(row[:5]) for row in rows_all]
check(sorted(got_all) == sorted(expected + live), '--all adds exactly the live figures')
check([row[0] for row in got_all] == sorted(row[0] for row in got_all), '--all: machine order')


# JSON Lines: strict parsing (no key twice), read by jq too; the same changes as the CSV.
def no_twice(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError('a key twice: %r' % keys)
    return dict(pairs)


def flatten(objects):
    rows = []
    for o in objects:
        if o['Change'] != 'changed':
            check(o['Facts'] == [], 'a machine new or gone has no facts: %s' % o['Machine'])
            rows.append((o['Machine'], o['Change'], '', '', ''))
        for f in o['Facts']:
            join = lambda v: '' if v is None else ' | '.join(v) if isinstance(v, list) else v
            rows.append((o['Machine'], f['Change'], f['Fact'], join(f['Before']), join(f['After'])))
    return rows


for extra, want in (([], expected), (['--all'], got_all)):
    what = ' '.join(['--json'] + extra)
    r = merge('--json', *extra, '--changes', before, after)
    check(r.returncode == 0, what + ': exit 0')
    lines = r.stdout.decode('utf-8').split('\n')
    check(lines[-1] == '', what + ': each line ends with LF')
    check(r.stdout.startswith(b'{"Machine":'), what + ': no byte-order mark: %r' % r.stdout[:12])
    try:
        objects = [json.loads(line, object_pairs_hook=no_twice) for line in lines[:-1]]
    except ValueError as e:
        objects = []
        check(False, '%s: valid JSON (%s)' % (what, e))
    check(flatten(objects) == want, what + ': the same changes as the CSV')
    check(r.stderr.decode().endswith(all_closing if extra else CLOSING), what + ': the closing line')
    for o in objects:
        for f in o['Facts']:
            for side in ('Before', 'After'):
                v = f[side]
                sized = f['Fact'].endswith('Bytes Total') or f['Fact'].endswith('Memory') or \
                    re.search(r'Bytes (Used|Free|Quota)$', f['Fact'])
                check(((side + ' (bytes)') in f) == bool(sized and v is not None) and
                      (v is None or not sized or f[side + ' (bytes)'] == size_bytes(v)),
                      '%s: %s (bytes) of %s %s' % (what, side, o['Machine'], f['Fact']))
        for side in ('Before', 'After'):
            present = not (o['Change'] == 'new' and side == 'Before') and not (o['Change'] == 'gone' and side == 'After')
            check((o[side + ' File'], o[side + ' Report Time']) ==
                  ((o['Machine'].lower() + '.txt', stamp[side.lower()]) if present else (None, None)),
                  '%s: %s File and Report Time of %s' % (what, side, o['Machine']))
    jq = subprocess.run(['jq', '-r', '.Machine as $m | if .Change == "changed" then .Facts[] | [$m, .Change, .Fact] '
                         'else [$m, .Change, ""] end | @tsv'], input=r.stdout, capture_output=True, timeout=60)
    check(jq.returncode == 0 and jq.stdout.decode().splitlines() == ['\t'.join(w[:3]) for w in want],
          what + ': jq reads every line and finds the same changes')

# The guide's recipe, as it is written there.
recipe = re.search(r'The machines whose memory went down:\n\n```sh\n[^\n]*\|\n(.*?)\n```', open(guide).read(), re.S)
check(recipe is not None, "the guide's jq recipe is found")
if recipe:
    r = merge('--json', '--changes', before, after)
    jq = subprocess.run(['sh', '-c', recipe.group(1)], input=r.stdout, capture_output=True, timeout=60)
    check(jq.stdout.decode() == 'PC-01\t%s -> 7.95 GB\n' % expected[0][3],
          "the guide's jq recipe finds PC-01's memory (%r)" % jq.stdout.decode())

# Refused and future-dated reports on either side: each would make or hide a change if it
# stood for its machine; none does. Each is named, and the exit code is 1.
future = now + 30 * 86400
bad = [
    # A newer copy of PC-07 with its memory changed, dated next month: no change of PC-07.
    ('after', 'zz-pc07.txt', read('after', 'pc-07.txt').replace(b'Total Physical Memory: ', b'Total Physical Memory: 1'),
     future, 'dated in the future'),
    # PC-05's old OS line in before, dated next month: the OS change is still listed.
    ('before', 'zz-pc05.txt', read('after', 'pc-05.txt'), future, 'dated in the future'),
    # PC-04's old size in after, newest but with a line past the bound: the resize still listed.
    ('after', 'zz-pc04.txt', read('before', 'pc-04.txt').replace(b'\t Revision', b'\t Extra : ' + b'x' * 20000 +
                                                                 b'\r\n\t Revision'), dates['after'] + 60, 'line'),
    # A machine of next month: not new.
    ('after', 'zz-new.txt', read('after', 'pc-13.txt').replace(b'Machine Name : PC-13', b'Machine Name : PC-99'),
     future, 'dated in the future'),
    # PC-06 in after, dated next month: still gone.
    ('after', 'zz-pc06.txt', read('before', 'pc-06.txt'), future, 'dated in the future'),
]
for side, name, text, date, why in bad:
    path = os.path.join(work, side, name)
    open(path, 'wb').write(text)
    os.utime(path, (date, date))
_, r = run_csv('refused reports', [], expected, code=1,
               closing=CLOSING.replace('0 refused', '%d refused' % len(bad)))
err = r.stderr.decode()
for side, name, _, _, why in bad:
    check(re.search(re.escape(name) + r': [^\n]*' + why + r'[^\n]*; refused\n', err) is not None,
          'named and refused: %s (%s)' % (name, why))
for side, name, _, _, _ in bad:
    os.remove(os.path.join(work, side, name))

# -r: after as a tree of two sites; the same changes, File with the site's folder.
tree = os.path.join(work, 'tree')
for name in sorted(os.listdir(after)):
    site = os.path.join(tree, 'site-1' if name < 'pc-07' else 'site-2')
    os.makedirs(site, exist_ok=True)
    shutil.copy2(os.path.join(after, name), os.path.join(site, name))
rows, _ = run_csv('-r', ['-r'], expected, sides=(before, tree))
check(all(row[9] in ('', 'site-1/' + row[0].lower() + '.txt', 'site-2/' + row[0].lower() + '.txt') for row in rows),
      '-r: File is the path in the tree')

if failures:
    print('%d FAILED' % len(failures))
    sys.exit(1)
print('all passed')

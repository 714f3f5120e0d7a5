#!/usr/bin/python3
# --json read back by Debian's jq and by Python's json module, over the real reports of
# fixtures/ and hand-made ones whose texts no JSON writer may pass on raw (quotes, backslashes,
# control characters, bytes of the code page's upper half):
#  - every line is one valid JSON object (strict parsing, no key twice), and jq reads them all;
#  - each object's facts equal the long table's rows of its report (value by value, in Seq
#    order, the bytes beside each size), with --latest as well;
#  - -o writes what standard output gets; the closing line and exit code are the long table's;
#  - the README's jq recipe (machines with a fixed drive under 10 % free) answers what the long
#    table says.
# Usage: json-test.py CORVALE-MERGE FIXTURES README WORK
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import time

program, fixtures, readme, work = sys.argv[1:5]
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def merge(*args):
    return subprocess.run([program, *args], capture_output=True, timeout=120)


# The fleet: the real reports, a nearly full C:, texts that JSON must escape, and a second
# report of one machine for --latest; a report cut short (skipped) and a note (set aside).
shutil.rmtree(work, ignore_errors=True)
folder = os.path.join(work, 'fleet')
os.makedirs(folder)
for name in sorted(os.listdir(fixtures)):
    shutil.copyfile(os.path.join(fixtures, name), os.path.join(folder, name))
win7 = open(os.path.join(fixtures, 'win7.txt'), 'rb').read()
full = win7.replace(b'Machine Name : VM', b'Machine Name : FULL-1').replace(b'Bytes Free 74.12 GB', b'Bytes Free 10.00 GB', 1)
open(os.path.join(folder, 'full.txt'), 'wb').write(full)
hostile = win7.replace(b'Machine Name : VM', b'Machine Name : "Q\\\\uote"\x1b[31m\x07\x7f\x80\x9d\xe9')
hostile = hostile.replace(b'\t\t Volume Name: \r\n', b'\t\t Volume Name: a\tb "c" \\d\x01\r\n', 1)
hostile = hostile.replace(b'\t Revision', b'\t Label "with" \\ quotes\x1f : x\r\n\t Revision')
open(os.path.join(folder, 'hostile.txt'), 'wb').write(hostile)
older = os.path.join(folder, 'vm-older.txt')
open(older, 'wb').write(win7)
os.utime(older, (time.time() - 86400, time.time() - 86400))
open(os.path.join(folder, 'cut.txt'), 'wb').write(win7[:-300])
open(os.path.join(folder, 'README.txt'), 'wb').write(b'Reports of the second floor.\r\n')


def name_of(category, block, key, label):
    """The fact's name as the reports' README gives it: / and \\ escaped, a plain block named
    like a drive key marked."""
    def part(text):
        return text.replace('\\', '\\\\').replace('/', '\\/')
    if key:
        head = key
    else:
        head = ('\\' if re.fullmatch(r'[A-Z]:', block) else '') + part(block)
    return category + '/' + head + ('/' + part(label) if label else '')


def from_long(text):
    """The objects the long table's rows make, by File, in file order."""
    objects = {}
    for row in csv.DictReader(io.StringIO(text, newline='')):
        o = objects.setdefault(row['File'], {'File': row['File'], 'Machine': row['Machine'],
                                             'Report Time': row['Report Time'], '_values': {}, '_bytes': {}})
        name = name_of(row['Category'], row['Block'], row['Key'], row['Label'])
        o['_values'].setdefault(name, []).append((int(row['Seq']), row['Value']))
        if row['Bytes'] != '':
            o['_bytes'][name] = int(row['Bytes'])
    for file, o in objects.items():
        values, sizes = o.pop('_values'), o.pop('_bytes')
        gaps = [name for name, seqs in values.items() if [s for s, _ in seqs] != list(range(1, len(seqs) + 1))]
        check(gaps == [], '%s: the long table\'s Seq counts 1, 2, ... for each name: %s' % (file, gaps))
        for name, seqs in values.items():
            o[name] = seqs[0][1] if len(seqs) == 1 else [v for _, v in seqs]
            if name in sizes and len(seqs) == 1:
                o[name + ' (bytes)'] = sizes[name]
    return objects


def no_key_twice(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError('a key twice: %s' % keys)
    return dict(pairs)


def strict(constant):
    raise ValueError('not JSON: %s' % constant)


for options in ([], ['--latest']):
    what = ' '.join(options) or 'all reports'
    run = merge(*options, '--json', folder)
    long_run = merge(*options, '--long', folder)
    check(run.returncode == long_run.returncode == 1, '%s: exit %d, as the long table\'s %d' %
          (what, run.returncode, long_run.returncode))
    check(run.stderr == long_run.stderr and run.stderr.endswith(b'set aside (not a report)\n'),
          '%s: the messages and closing line are the long table\'s: %r' % (what, run.stderr[-200:]))
    lines = run.stdout.split(b'\n')
    check(lines[-1] == b'' and b'\r' not in run.stdout, '%s: lines end in LF, the last one too' % what)
    objects = []
    for line in lines[:-1]:
        try:
            objects.append(json.loads(line.decode('utf-8'), object_pairs_hook=no_key_twice, parse_constant=strict))
        except ValueError as e:
            check(False, '%s: not one JSON object: %s: %r' % (what, e, line[:200]))
    expected = from_long(long_run.stdout.decode('utf-8'))
    check([o['File'] for o in objects] == list(expected), '%s: one object per report, in order: %s' %
          (what, [o['File'] for o in objects]))
    for o in objects:
        check(o == expected.get(o['File']), '%s: %s: the facts equal the long table\'s' % (what, o['File']))
    # jq reads every line as it is.
    path = os.path.join(work, 'fleet.jsonl')
    open(path, 'wb').write(run.stdout)
    jq = subprocess.run(['jq', '-c', '.', path], capture_output=True)
    check(jq.returncode == 0 and len(jq.stdout.splitlines()) == len(objects),
          '%s: jq reads %d objects: %s' % (what, len(objects), jq.stderr.decode()))
    jq = subprocess.run(['jq', '-r', '.Machine', path], capture_output=True)
    check(jq.stdout.decode('utf-8').split('\n')[:-1] == [o['Machine'] for o in objects],
          '%s: jq sees the machine names Python does' % what)

hostile = [o for o in map(json.loads, merge('--json', folder).stdout.splitlines()) if o['File'] == 'hostile.txt'][0]
check(hostile['Machine'] == '"Q\\\\uote"\x1b[31m\x07\x7f\u20ac\x9d\xe9', 'the hostile machine name, as the code page maps it: %r'
      % hostile['Machine'])
check(hostile['Disk/C:/Volume Name'] == 'a\tb "c" \\d\x01', 'the hostile volume label: %r' % hostile['Disk/C:/Volume Name'])
check(hostile.get('General/Processor/Label "with" \\\\ quotes\x1f') == 'x', 'the hostile label')

# -o writes what standard output gets; a failed write is exit 2 with nothing in place.
target = os.path.join(work, 'out.jsonl')
run = merge('--latest', '--json', '-o', target, folder)
check(run.returncode == 1 and open(target, 'rb').read() == merge('--latest', '--json', folder).stdout,
      '-o: the same lines as standard output')

# The README's recipe: machines with a fixed drive under 10 % free, by the long table.
text = open(readme, encoding='utf-8').read()
recipe = re.search(r'```sh\n(jq -r [^`]*?)\n```', text)
check(recipe is not None, 'the README has a jq recipe')
if recipe:
    command = recipe.group(1).replace(' fleet.jsonl', ' ' + target)
    answer = subprocess.run(['sh', '-c', command], capture_output=True)
    got = sorted(answer.stdout.decode('utf-8').splitlines())
    rows = list(csv.DictReader(io.StringIO(merge('--latest', '--long', folder).stdout.decode('utf-8'), newline='')))
    drives = {}
    for r in rows:
        if r['Category'] == 'Disk':
            d = drives.setdefault((r['Machine'], r['Key']), {})
            d[r['Label']] = r['Bytes'] if r['Label'].startswith('Bytes') else r['Value']
    want = sorted('%s\t%s' % k for k, d in drives.items()
                  if d.get('') == 'Fixed Disk' and d.get('Bytes Total') and int(d['Bytes Free']) * 10 < int(d['Bytes Total']))
    check(answer.returncode == 0 and got == want and len(want) > 0, 'the recipe: %s, expected %s %s' %
          (got, want, answer.stderr.decode()))

print('%d checks failed' % len(failures) if failures else '--json: every check passed')
sys.exit(1 if failures else 0)

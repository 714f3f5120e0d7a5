#!/usr/bin/python3
# Merges reports that Corvale.exe wrote with corvale-merge and checks that the merge followed
# every line: each fact of each report is in its cell of the wide table and in its row of the
# long table, and nothing else is; a report compared with itself shows no difference.
#
# The reports are read here on their own terms, with nothing of the merge: a table of the line
# shapes Corvale writes. A line of any other shape fails the test, so a new or reworded line
# is met here before it reaches a user's table.
#
# Usage: merge-check.py MERGE_PROGRAM REPORT...
import csv
import datetime
import io
import os
import re
import subprocess
import sys

SEPARATOR = '-' * 69
CATEGORIES = ['General', 'BIOS', 'Socket', 'Environment', 'Disk', 'Miscellaneous']
# Facts whose values are sizes, in units that are powers of 1024. Any other fact with a value
# of that shape is a size line reworded (only a volume's name is the user's own text).
SIZE_LABELS = {'Total Physical Memory', 'Used Memory', 'Free Memory',
               'Bytes Total', 'Bytes Used', 'Bytes Free', 'Bytes Quota'}
# The only places where Corvale writes lines without a label: the lists under these
# sub-headings, and the one own line of these blocks. A labelled line reworded into an
# unlabelled one would silently move its value to another column; here it fails.
VALUE_LISTS = {'Volume Flags', 'Address List'}
OWN_LINE_BLOCKS = {'OS Version', 'Boot Type', 'Windows Socket Information'}
UNITS = {'B': 0, 'KB': 1, 'MB': 2, 'GB': 3, 'TB': 4, 'PB': 5}
# A spreadsheet takes a cell beginning with one of these for a formula.
FORMULA_STARTS = ('=', '+', '-', '@', '\t', '\r')
# Where a spreadsheet that reads the table at ';' or a tab (or breaks a row at a CR or LF) would
# begin a cell inside a value that begins a formula: there the guard puts an apostrophe too.
INNER_FORMULA = re.compile(r'(?<=[;\t\r\n])(?=[ "\t\r]*[=+\-@])')

failures = []


def fail(message):
    failures.append(message)
    if len(failures) <= 40:
        print('FAIL ' + message)


class BadReport(Exception):
    pass


def size_label_line(body):
    """'Bytes Free 70.68 GB' -> ('Bytes Free', '70.68 GB'): the size labels without a colon."""
    m = re.fullmatch(r'(Bytes (?:Total|Used|Free|Quota)) (.*)', body)
    return (m.group(1), m.group(2)) if m else None


def labelled(body):
    """A fact text's label and value: the text before the first ': ' (less one blank before
    the colon) and everything after it, or a size line. None when the text has no label."""
    at = body.find(': ')
    if at > 0:
        label = body[:at]
        if label.endswith(' '):
            label = label[:-1]
        if label:
            return label, body[at + 2:]
    return size_label_line(body)


def read_facts(path):
    """The facts of one report: (category, block, key, label, value), in report order."""
    with open(path, 'rb') as f:
        data = f.read()
    if not data.endswith(b'\r\n'):
        raise BadReport('does not end with CR LF')
    lines = data[:-2].decode('cp1252').split('\r\n')
    facts = []
    n = 0

    def take():
        nonlocal n
        if n >= len(lines):
            raise BadReport('ends early')
        n += 1
        return lines[n - 1]

    def fact(label, value):
        if block is None:
            raise BadReport(where + ': outside any block')
        facts.append((category, block, key, label, value))

    if take() != SEPARATOR:
        raise BadReport('line 1 is not the separator')
    for category in CATEGORIES:
        if take() != '[%s Information]' % category or take() != '':
            raise BadReport('line %d: no header of %s' % (n, category))
        block = key = heading = None
        while True:
            line = take()
            where = '%s line %d %r' % (os.path.basename(path), n, line)
            if line == SEPARATOR:
                break
            if line == '':
                heading = None
                continue

            m = (re.fullmatch(r'-Drive: ([A-Z]:)\\(?: \((.*)\))?', line) or
                 re.fullmatch(r'-(Local Host|Local Machine) (.*) Info :', line) or
                 re.fullmatch(r'- ([A-Za-z][A-Za-z ]*[A-Za-z]) : *', line))
            if m and line.startswith('-Drive: '):
                block, key, heading = 'Drive', m.group(1), None
                fact('', m.group(2) or '')
            elif m and line.startswith('-Local '):
                block, key, heading = m.group(1), '', None
                fact('', m.group(2))
            elif m:
                block, key, heading = m.group(1), '', None
            elif line.startswith('\t\t '):
                body = line[3:]
                pair = labelled(body)
                if pair:
                    fact(*pair)
                elif heading in VALUE_LISTS:
                    fact(heading, body)
                else:
                    raise BadReport(where + ': a line without a label under %r' % heading)
            elif line.startswith('\t ') and not line.startswith('\t  '):
                body = line[2:]
                pair = labelled(body)
                if pair:
                    heading = None
                    fact(*pair)
                elif re.fullmatch(r'[A-Za-z][A-Za-z ]*:', body) or body == 'Address List':
                    # A sub-heading: the lines under it are its values.
                    heading = body.rstrip(':')
                elif block in OWN_LINE_BLOCKS:
                    heading = None
                    fact('', body)
                else:
                    raise BadReport(where + ': a line without a label in block %r' % block)
            elif re.fullmatch(r'Volume Information Error|Disk Free Space Error|'
                              r'(- )?Get[A-Za-z]+\(\) failed\.', line):
                fact('(message)', line)
            else:
                raise BadReport(where + ': a line of no shape Corvale writes')
    if n != len(lines):
        raise BadReport('text after the last separator')
    return facts


def expected_bytes(value):
    m = re.fullmatch(r'([0-9,]+(?:\.[0-9]+)?) (B|KB|MB|GB|TB|PB)', value)
    if not m:
        return None
    digits = m.group(1).replace(',', '')
    scale = 1024 ** UNITS[m.group(2)]
    decimals = len(digits.split('.')[1]) if '.' in digits else 0
    # The report rounds to its last digit: the bytes lie within half of it either way.
    return float(digits) * scale, 0.5 * scale / 10 ** decimals


def wide_name(category, block, key, label):
    name = category + '/' + (key or block)
    return name + '/' + label if label else name


def run(args):
    return subprocess.run(args, capture_output=True)


def read_csv(data, what, bom):
    """The table's header and rows; bom: whether it must begin with the UTF-8 byte-order mark
    (the wide table does, the long table does not)."""
    if not data.endswith(b'\r\n'):
        fail('%s does not end with CR LF' % what)
    if data.startswith(b'\xef\xbb\xbf') != bom:
        fail('%s %s with the UTF-8 byte-order mark' % (what, 'does not begin' if bom else 'begins'))
    rows = list(csv.reader(io.StringIO(data.decode('utf-8-sig' if bom else 'utf-8'), newline='')))
    return rows[0], rows[1:]


def main():
    program, reports = sys.argv[1], sys.argv[2:]
    expected = {}
    for path in reports:
        try:
            facts = read_facts(path)
        except BadReport as e:
            sys.exit('FAIL %s: %s' % (path, e))
        for category, block, key, label, value in facts:
            if (expected_bytes(value) and label not in SIZE_LABELS and label != 'Volume Name'):
                sys.exit('FAIL %s: %s is a size of a label this test does not know' % (
                    path, wide_name(category, block, key, label)))
        machine = [v for c, b, k, l, v in facts if (b, l) == ('Windows Network', 'Machine Name')]
        when = datetime.datetime.fromtimestamp(int(os.stat(path).st_mtime), datetime.timezone.utc)
        expected[os.path.basename(path)] = (facts, machine[0] if machine else '',
                                            when.strftime('%Y-%m-%dT%H:%M:%SZ'))

    # The wide table: one row per report, each fact's values joined in its own cell.
    wide = run([program] + reports)
    if wide.returncode != 0:
        sys.exit('FAIL wide table: exit %d\n%s' % (wide.returncode, wide.stderr.decode()))
    header, rows = read_csv(wide.stdout, 'the wide table', True)
    if header[:3] != ['File', 'Machine', 'Report Time'] or len(set(header)) != len(header):
        fail('wide table header: %s' % header[:3])
    seen = set()
    for row in rows:
        cells = dict(zip(header, row))
        name = cells['File']
        if name not in expected or name in seen:
            fail('wide table: a row for "%s"' % name)
            continue
        seen.add(name)
        facts, machine, when = expected[name]
        if (cells['Machine'], cells['Report Time']) != (machine, when):
            fail('%s: Machine, Report Time %r, expected %r' % (
                name, (cells['Machine'], cells['Report Time']), (machine, when)))
        want = {}
        for category, block, key, label, value in facts:
            want.setdefault(wide_name(category, block, key, label), []).append(value)
        for column, values in want.items():
            cell = ' | '.join(values)
            cell = INNER_FORMULA.sub("'", cell)
            if cell.startswith(FORMULA_STARTS):
                cell = "'" + cell
            if cells.get(column, '') != cell:
                fail('%s: wide cell %s is %r, the report says %r' % (
                    name, column, cells.get(column), cell))
        for column, cell in cells.items():
            if cell and column not in want and column not in ('File', 'Machine', 'Report Time'):
                fail('%s: wide cell %s is %r, the report has no such fact' % (name, column, cell))
    for name in set(expected) - seen:
        fail('wide table: no row for %s' % name)

    # The long table: one row per fact, numbered within its block and label.
    long_run = run([program, '--long'] + reports)
    if long_run.returncode != 0:
        sys.exit('FAIL long table: exit %d\n%s' % (long_run.returncode, long_run.stderr.decode()))
    header, rows = read_csv(long_run.stdout, 'the long table', False)
    columns = ['File', 'Machine', 'Report Time', 'Category', 'Block', 'Key', 'Label', 'Seq',
               'Value', 'Bytes']
    if header != columns:
        sys.exit('FAIL long table header: %s' % header)
    got = {}
    for row in rows:
        if len(row) != len(columns):
            fail('long table: a row of %d fields: %s' % (len(row), row))
            continue
        got.setdefault(row[0], []).append(row)
    for name, (facts, machine, when) in expected.items():
        want = []
        seq = {}
        for category, block, key, label, value in facts:
            n = seq[(category, block, key, label)] = seq.get((category, block, key, label), 0) + 1
            want.append([name, machine, when, category, block, key, label, str(n), value])
        rows = got.pop(name, [])
        have = [r[:9] for r in rows]
        for r in want:
            if r not in have:
                fail('%s: no long row %s' % (name, r[3:]))
        for r in have:
            if r not in want:
                fail('%s: long row %s is no fact of the report' % (name, r[3:]))
        if len(have) != len(want):
            fail('%s: %d long rows for %d facts' % (name, len(have), len(want)))
        for r in rows:
            size = expected_bytes(r[8]) if r[6] in SIZE_LABELS else None
            if size is None:
                if r[9] != '':
                    fail('%s: %s is no size but has Bytes %r' % (name, wide_name(*r[3:7]), r[9]))
            elif not re.fullmatch(r'[0-9]+', r[9]) or abs(int(r[9]) - size[0]) > size[1]:
                fail('%s: %s: Bytes %r for %r' % (name, wide_name(*r[3:7]), r[9], r[8]))
    for name in got:
        fail('long table: rows for "%s", which is no report given' % name)

    # A report compared with itself: nothing to say, and a script is told "the same".
    for path in reports:
        for extra in ([], ['--all']):
            diff = run([program, '--diff'] + extra + [path, path])
            if diff.returncode != 0 or diff.stdout or diff.stderr:
                fail('--diff %s itself: exit %d, %r %r' % (' '.join(extra + [path]),
                     diff.returncode, diff.stdout[:200], diff.stderr[:200]))

    total = sum(len(e[0]) for e in expected.values())
    if failures:
        print('%d failures' % len(failures))
        return 1
    print('%d reports, %d facts: each in its wide cell and its long row; --diff of each with '
          'itself empty, exit 0' % (len(reports), total))
    return 0


if __name__ == '__main__':
    sys.exit(main())

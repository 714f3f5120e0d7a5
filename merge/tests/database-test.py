#!/usr/bin/python3
# Loads the long table of a small fleet into a real database with the README's own commands and
# asks it the README's three questions; each answer is checked against what the reports say,
# read here from the report files themselves.
#
# Usage: database-test.py sqlite|postgres PROGRAM README TEMPLATE WORK [SERVER_ENV]
#   PROGRAM     the corvale-merge to run
#   README      the guide (docs/fleet.md) whose "Loading the long table into a database" holds the commands
#   TEMPLATE    a real report, from which the fleet's reports are made
#   WORK        a scratch folder (emptied first)
#   SERVER_ENV  postgres only: the PGHOST/PGPORT/PGUSER file of postgres-server.sh
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import time

DAY = 86400
UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB']

# The fleet, in two folders as a share of last month's reports beside today's gives it: folder,
# file, machine, OS version line, C: and H: sizes as (total, free) or None for a drive whose
# sizes could not be read, and the report's age. C: 9.96 % and 10.04 % free sit on either side of
# the limit; WS-04's H: is nearly full but only C: counts; WS-05 and WS-01 have a report from
# before an upgrade, under the same file name in last/, and only the newest counts; a trailing
# blank in an OS version and a letter beyond ASCII must survive the load.
FLEET = [
    ('now', 'ws-01.txt', 'WS-01', 'Windows 6.1 (Build 7601) Service Pack 1',
     ('100.00 GB', '5.00 GB'), ('251.97 GB', '74.11 GB'), 3600),
    ('now', 'ws-02.txt', 'WS-02', 'Windows 10.0 (Build 19045) ',
     ('250.00 GB', '24.90 GB'), ('251.97 GB', '74.11 GB'), 2 * DAY),
    ('now', 'ws-03.txt', 'WS-03', 'Windows 10.0 (Build 19045) Pr\u00fcfung',
     ('250.00 GB', '25.10 GB'), ('251.97 GB', '74.11 GB'), 8 * DAY),
    ('now', 'ws-04.txt', 'WS-04', 'Windows XP 5.1 (Build 2600) Service Pack 3',
     ('1.50 TB', '600.00 GB'), ('2.00 TB', '20.00 GB'), 30 * DAY),
    ('now', 'ws-05.txt', 'WS-05', 'Windows 6.1 (Build 7601) Service Pack 1',
     None, ('251.97 GB', '74.11 GB'), 6 * DAY),
    ('last', 'ws-05.txt', 'WS-05', 'Windows XP 5.1 (Build 2600) Service Pack 3',
     ('100.00 GB', '1.00 GB'), ('251.97 GB', '74.11 GB'), 40 * DAY),
    ('last', 'ws-01.txt', 'WS-01', 'Windows XP 5.1 (Build 2600) Service Pack 3',
     ('100.00 GB', '50.00 GB'), ('251.97 GB', '74.11 GB'), 35 * DAY),
]
KEY = ('File', 'Category', 'Block', 'Key', 'Label', 'Seq')

# A folder of reports dated at the edge of what a Windows file carries, on a tmpfs (which holds
# any last-write time; ext4 stops at 1901): file, machine, last-write time (seconds since 1970).
# 1601-01-01T00:00:00Z is merged (and stale); a second earlier, and year 0, are refused, so that
# every Report Time loads into a database.
EARLIEST = -11644473600
OLD = [
    ('ws-06.txt', 'WS-06', EARLIEST),
    ('ws-07.txt', 'WS-07', EARLIEST - 1),
    ('ws-08.txt', 'WS-08', -62167219200),  # 0000-01-01T00:00:00Z
]

failures = []


def fail(message):
    failures.append(message)
    print('FAIL ' + message)


def run(args, what, cwd=None, env=None, stdin_text=None):
    result = subprocess.run(args, cwd=cwd, env=env, input=stdin_text, capture_output=True,
                            text=True)
    if result.returncode != 0:
        sys.exit('FAIL %s: exit %d\n%s%s' % (what, result.returncode, result.stdout,
                                             result.stderr))
    return result.stdout


def make_report(template, machine, os_line, c_sizes, h_sizes):
    """The template with this machine's name, OS version and drive sizes."""
    out = []
    drive = None
    lines = template.split('\r\n')
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('-Drive: '):
            drive = line[len('-Drive: '):len('-Drive: ') + 2]
        elif line.startswith('[') or line.startswith('- '):
            drive = None
        sizes = {'C:': c_sizes, 'H:': h_sizes}.get(drive, 'keep')
        if line == '- OS Version :':
            out += [line, '\t ' + os_line]
            i += 2
            continue
        if line.startswith('\t Machine Name : '):
            line = '\t Machine Name : ' + machine
        elif line == '\t Volume Size Info:' and sizes != 'keep':
            # The four size lines follow; a drive without sizes has the error line instead.
            if sizes is None:
                out.append('Disk Free Space Error')
            else:
                total, free = (bytes_of(t) for t in sizes)
                unit = sizes[0].split()[1]
                used = (total - free) / 1024 ** UNITS.index(unit)
                out += [line, '\t\t Bytes Total ' + sizes[0],
                        '\t\t Bytes Used %.2f %s' % (used, unit),
                        '\t\t Bytes Free ' + sizes[1], '\t\t Bytes Quota ' + sizes[1]]
            i += 5
            continue
        out.append(line)
        i += 1
    return '\r\n'.join(out)


def bytes_of(text):
    number, unit = text.split()
    return float(number.replace(',', '')) * 1024 ** UNITS.index(unit)


# What the report files say, read with nothing of the merge.
def read_report(path):
    with open(path, encoding='cp1252', newline='') as f:
        lines = f.read().split('\r\n')
    facts = {'mtime': os.stat(path).st_mtime, 'c': {}}
    drive = None
    for n, line in enumerate(lines):
        if line == '- OS Version :':
            facts['os'] = lines[n + 1][2:]
        elif line.startswith('\t Machine Name : '):
            facts['machine'] = line[len('\t Machine Name : '):]
        elif line.startswith('-Drive: '):
            drive = line[len('-Drive: '):len('-Drive: ') + 2]
        elif drive == 'C:' and line.startswith('\t\t Bytes '):
            label, value = line[3:].split(' ', 2)[1:]
            facts['c'][label] = bytes_of(value)
    return facts


def expected_answers(reports):
    machines = {}
    for path in reports:
        facts = read_report(path)
        machines.setdefault(facts['machine'], []).append(facts)
    # What each machine is now: its newest report.
    newest = {m: [r for r in rs if r['mtime'] == max(r['mtime'] for r in rs)]
              for m, rs in machines.items()}
    low_c = sorted(m for m, rs in newest.items()
                   if any('Free' in r['c'] and r['c']['Free'] < 0.1 * r['c']['Total'] for r in rs))
    per_os = {}
    for m, rs in newest.items():
        for os_line in {r['os'] for r in rs}:
            per_os[os_line] = per_os.get(os_line, 0) + 1
    cutoff = time.time() - 7 * DAY
    stale = sorted(m for m, rs in newest.items() if rs[0]['mtime'] < cutoff)
    return {'low C:': low_c, 'per OS version': per_os, 'stale': stale}


# The README's commands: the fenced blocks of the subsection "Loading the long table into a
# database".
def readme_blocks(path):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    start = next((n for n, l in enumerate(lines)
                  if l.startswith('#') and 'Loading the long table into a database' in l), None)
    if start is None:
        sys.exit('FAIL README: no heading "Loading the long table into a database"')
    blocks, block, fence = [], None, None
    for line in lines[start + 1:]:
        if block is None:
            if line.startswith('#'):
                break
            if line.startswith('```'):
                block, fence = [], line[3:].strip()
        elif line.startswith('```'):
            blocks.append((fence, '\n'.join(block) + '\n'))
            block = None
        else:
            block.append(line)
    return blocks


QUESTIONS = [('low C:', 'less than 10 % free'), ('per OS version', 'per OS version'),
             ('stale', 'older than 7 days')]


def readme_queries(blocks, dialect):
    other = {'sqlite': '(PostgreSQL)', 'postgres': '(SQLite)'}[dialect]
    queries = {}
    for _, text in blocks:
        title = text.split('\n', 1)[0]
        if not title.startswith('-- ') or other in title:
            continue
        for question, words in QUESTIONS:
            if words in title:
                if question in queries:
                    sys.exit('FAIL README: two queries for "%s" in %s' % (words, dialect))
                queries[question] = text
    for question, words in QUESTIONS:
        if question not in queries:
            sys.exit('FAIL README: no %s query whose first line says "%s"' % (dialect, words))
    return queries


def answer(question, rows):
    if question == 'per OS version':
        return {r[0]: int(r[1]) for r in rows}
    return sorted(r[0] for r in rows)


def holds_year_0(folder):
    probe = os.path.join(folder, 'probe')
    open(probe, 'w').close()
    try:
        os.utime(probe, (OLD[-1][2], OLD[-1][2]))
        return os.stat(probe).st_mtime == OLD[-1][2]
    except OSError:
        return False
    finally:
        os.remove(probe)


def old_folder(work):
    """work/old, on a file system that holds the year 0: as it is, or a tmpfs mounted there (the
    tests run as root). Returns the folder and whether it was mounted."""
    folder = os.path.join(work, 'old')
    os.makedirs(folder)
    if holds_year_0(folder):
        return folder, False
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=16m', 'tmpfs', folder],
                             capture_output=True, text=True)
    if mounted.returncode != 0 or not holds_year_0(folder):
        sys.exit('FAIL no file system here holds a last-write time of year 0 (mount -t tmpfs: %s)'
                 % mounted.stderr.strip())
    return folder, True


def main():
    dialect, program, readme, template_path, work = sys.argv[1:6]
    if os.path.ismount(os.path.join(work, 'old')):
        subprocess.run(['umount', os.path.join(work, 'old')])
    shutil.rmtree(work, ignore_errors=True)
    folders = [os.path.join(work, folder) for folder in ('last', 'now')]
    for folder in folders:
        os.makedirs(folder)
    old, mounted = old_folder(work)
    try:
        return check(dialect, program, readme, template_path, work, folders, old)
    finally:
        if mounted:
            subprocess.run(['umount', old])


def check(dialect, program, readme, template_path, work, folders, old):
    with open(template_path, encoding='cp1252', newline='') as f:
        template = f.read()
    now = time.time()
    paths = []
    for folder, name, machine, os_line, c_sizes, h_sizes, age in FLEET:
        path = os.path.join(work, folder, name)
        with open(path, 'w', encoding='cp1252', newline='') as f:
            f.write(make_report(template, machine, os_line, c_sizes, h_sizes))
        os.utime(path, (now - age, now - age))
        paths.append(path)
    for name, machine, mtime in OLD:
        path = os.path.join(old, name)
        with open(path, 'w', encoding='cp1252', newline='') as f:
            f.write(make_report(template, machine, FLEET[0][3], FLEET[0][4], FLEET[0][5]))
        os.utime(path, (mtime, mtime))
        if mtime >= EARLIEST:
            paths.append(path)
    expected = expected_answers(paths)
    # Each question must be able to go either way here.
    for question in ('low C:', 'stale'):
        if not expected[question] or len(expected[question]) == len({f[2] for f in FLEET}):
            sys.exit('FAIL the fleet does not split on "%s": %s' % (question, expected[question]))

    merged = subprocess.run([program, '--long', '-o', os.path.join(work, 'facts.csv'), old, *folders],
                            capture_output=True, text=True)
    refused = ['corvale-merge: %s: dated before 1601: its last-write time is earlier than any a '
               'Windows file carries; refused\n' % os.path.join(old, name)
               for name, _, mtime in OLD if mtime < EARLIEST]
    closing = 'corvale-merge: %d reports merged, 0 skipped, %d refused\n' % (len(paths), len(refused))
    if merged.returncode != 1 or merged.stderr != ''.join(refused) + closing:
        sys.exit('FAIL corvale-merge --long: exit %d, expected 1 with\n%s%s\ngot\n%s'
                 % (merged.returncode, ''.join(refused), closing, merged.stderr))
    with open(os.path.join(work, 'facts.csv'), encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))
    header, rows = rows[0], rows[1:]
    # Every Report Time as a database reads one: a year from 1601 to 9999.
    times = {r[header.index('Report Time')] for r in rows}
    if '1601-01-01T00:00:00Z' not in times:
        fail('no row of the report dated 1601-01-01T00:00:00Z: %s' % sorted(times))
    odd = [t for t in times if not re.fullmatch(r'(1[6-9]|[2-9]\d)\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ', t)
           or t < '1601']
    if odd:
        fail('Report Times a database does not take: %s' % odd)
    # The row key tells every row apart, the same file name in two folders included.
    keys = {tuple(r[header.index(k)] for k in KEY) for r in rows}
    if len(keys) != len(rows):
        fail('%d rows but %d distinct keys' % (len(rows), len(keys)))
    bytes_column = header.index('Bytes')
    sizes = [int(r[bytes_column]) for r in rows if r[bytes_column] != '']
    if not sizes or len(sizes) == len(rows):
        sys.exit('FAIL the long table should hold facts with and without Bytes')

    blocks = readme_blocks(readme)
    queries = readme_queries(blocks, dialect)
    view = [t for _, t in blocks if 'CREATE VIEW' in t]
    if len(view) != 1:
        sys.exit('FAIL README: expected one block with CREATE VIEW, found %d' % len(view))
    env = dict(os.environ)
    if dialect == 'sqlite':
        load = [l for _, t in blocks for l in t.split('\n') if l.startswith('sqlite3 ')]
        if len(load) != 1:
            sys.exit('FAIL README: expected one sqlite3 command line, found %d' % len(load))
        run(['bash', '-c', load[0]], 'README: ' + load[0], cwd=work)

        def ask(sql):
            return run(['sqlite3', '-bail', '-csv', 'fleet.db'], 'sqlite3', cwd=work,
                       stdin_text=sql)
        ask(view[0])
        counts = ask('SELECT count(*) FROM facts;')
        if int(counts) != len(rows):
            fail('SQLite holds %s rows, the table %d' % (counts.strip(), len(rows)))
        # The same file again, into a table whose primary key is the row key: a duplicate fails.
        ask('CREATE TABLE keyed ("File" text, "Machine" text, "Report Time" text, "Category" text,'
            ' "Block" text, "Key" text, "Label" text, "Seq" integer, "Value" text, "Bytes" integer,'
            ' PRIMARY KEY (%s));\n.import --csv --skip 1 facts.csv keyed\n'
            % ', '.join('"%s"' % k for k in KEY))
        counts = ask('SELECT count(*) FROM keyed;')
        if int(counts) != len(rows):
            fail('SQLite with the row key as primary key holds %s rows, the table %d'
                 % (counts.strip(), len(rows)))
    else:
        with open(sys.argv[6]) as f:
            env.update(l.rstrip('\n').split('=', 1) for l in f if '=' in l)
        run(['dropdb', '--if-exists', 'fleet'], 'dropdb', env=env)
        setup = [l for _, t in blocks for l in t.split('\n') if l.startswith('createdb ')]
        load = [t for _, t in blocks if '\\copy' in t]
        if len(setup) != 1 or len(load) != 1:
            sys.exit('FAIL README: expected one createdb line and one block with \\copy')
        run(['bash', '-c', setup[0]], 'README: ' + setup[0], cwd=work, env=env)
        if 'PRIMARY KEY ("File", "Category", "Block", "Key", "Label", "Seq")' not in load[0]:
            fail('README: the table has no primary key on the row key')
        # A client whose encoding is not UTF-8 (a Windows console's): the file is still UTF-8.
        run(['psql', '-X', '-q', '-v', 'ON_ERROR_STOP=1', '-d', 'fleet'], 'README: \\copy',
            cwd=work, env=dict(env, PGCLIENTENCODING='LATIN1'), stdin_text=load[0])
        env['PGCLIENTENCODING'] = 'UTF8'

        def ask(sql):
            return run(['psql', '-X', '-q', '-v', 'ON_ERROR_STOP=1', '--csv', '-t', '-d', 'fleet'],
                       'psql', cwd=work, env=env, stdin_text=sql)
        ask(view[0])
        # An empty Bytes is NULL in the bigint column, every other one the exact number.
        got = ask('SELECT count(*), count("Bytes"), sum("Bytes") FROM facts;').strip()
        want = '%d,%d,%d' % (len(rows), len(sizes), sum(sizes))
        if got != want:
            fail('PostgreSQL rows, non-NULL Bytes, their sum: %s, expected %s' % (got, want))

    for question, _ in QUESTIONS:
        got = answer(question, csv.reader(io.StringIO(ask(queries[question]))))
        if got != expected[question]:
            fail('%s, %s: %r, expected %r' % (dialect, question, got, expected[question]))
        else:
            print('%s, %s: %r' % (dialect, question, got))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

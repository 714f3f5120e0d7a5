#!/usr/bin/python3
# The -o file on real file systems (the build tree's and a tmpfs): a symbolic link stays and the
# file it points to is replaced in its own folder, unless another user put the link in a folder
# others may write to (then nothing is written); a replaced file keeps its mode, owner and
# group; SIGINT, SIGTERM and SIGHUP leave no new file beside the target, leave the old table as
# it was and end the program as the signal ends it.
# What a user of a shared folder (nobody, where the test runs as root) does to the admin's run:
# swaps a link to a root-only file in at the output's name while the run goes, puts a FIFO, a
# socket or a file of its own there, takes the new file's names in advance, or puts a link to a
# root-only report among the reports.
#
# Usage: output-test.py PROGRAM FIXTURES WORK
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

program, fixtures, work = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []
YESTERDAY = b'yesterday\r\n'


def check(ok, message):
    print(('ok   ' if ok else 'FAIL ') + message)
    if not ok:
        failures.append(message)


def merge(*args):
    return subprocess.run([program, *args], capture_output=True, text=True)


def left_over(folder):
    """New files the program left in a folder."""
    return sorted(n for n in os.listdir(folder) if n.endswith('.tmp'))


def is_table(path):
    """Whether the file holds a wide table, which begins with the UTF-8 byte-order mark."""
    with open(path, 'rb') as f:
        return f.read().startswith(b'\xef\xbb\xbfFile,Machine,Report Time,')


def links(root):
    real, there = os.path.join(root, 'real'), os.path.join(root, 'there')
    os.makedirs(real)
    os.makedirs(there)
    target = os.path.join(real, 'fleet.csv')
    cases = [
        # name, link chain (each link's text), whether the file exists before
        ('a relative link', ['../real/fleet.csv'], True),
        ('a link to a link', ['link-2.csv', '../real/fleet.csv'], True),
        ('an absolute link', [target], True),
        ('a link to a file not there yet', ['../real/fleet.csv'], False),
    ]
    for name, chain, exists in cases:
        for n in os.listdir(real) + os.listdir(there):
            for folder in (real, there):
                if os.path.lexists(os.path.join(folder, n)):
                    os.remove(os.path.join(folder, n))
        if exists:
            with open(target, 'wb') as f:
                f.write(YESTERDAY)
        paths = [os.path.join(there, 'fleet.csv')] + \
            [os.path.join(there, 'link-%d.csv' % (i + 2)) for i in range(len(chain) - 1)]
        for path, text in zip(paths, chain):
            os.symlink(text, path)
        result = merge('-o', paths[0], fixtures)
        check(result.returncode == 0, '%s: exit %d %s' % (name, result.returncode, result.stderr.strip()))
        check(all(os.path.islink(p) and os.readlink(p) == t for p, t in zip(paths, chain)),
              '%s: every link kept' % name)
        check(os.path.isfile(target) and not os.path.islink(target) and is_table(target),
              '%s: the file it points to holds the table' % name)
        check(left_over(real) + left_over(there) == [], '%s: no new file left' % name)
    # A loop of links is not written through, and stays as it was.
    loop = [os.path.join(there, 'loop-a.csv'), os.path.join(there, 'loop-b.csv')]
    os.symlink('loop-b.csv', loop[0])
    os.symlink('loop-a.csv', loop[1])
    result = merge('-o', loop[0], fixtures)
    check(result.returncode == 2 and 'not written' in result.stderr,
          'a loop of links: exit %d %s' % (result.returncode, result.stderr.strip()))
    check(os.readlink(loop[0]) == 'loop-b.csv' and os.readlink(loop[1]) == 'loop-a.csv',
          'a loop of links: the links stay')


def shared_links(root):
    """A link that another user put in a folder others may write to is not written through:
    the run refuses it before it reads anything, names the link and its owner, and writes
    nothing anywhere. The running user's (root's) own links are followed as ever."""
    if os.getuid() != 0:
        print('note: not root, so links of another user cannot be made: shared links not tried')
        return
    nobody = pwd.getpwnam('nobody').pw_uid
    secret_folder = os.path.join(root, 'root-only')
    os.makedirs(secret_folder, mode=0o700)
    secret = os.path.join(secret_folder, 'shadow')
    cases = [
        # name, share's mode, share's owner, [(link's owner, link text)...] from the named one,
        # whether it is followed
        ("nobody's link in a mode-1777 folder", 0o1777, 0, [(nobody, secret)], False),
        ("nobody's link in a mode-0777 folder", 0o777, 0, [(nobody, secret)], False),
        ("nobody's link in a group-writable folder", 0o775, 0, [(nobody, secret)], False),
        ("root's link to nobody's link, both in a mode-1777 folder", 0o1777, 0,
         [(0, 'hop.csv'), (nobody, secret)], False),
        ("root's own link in a mode-1777 folder", 0o1777, 0, [(0, secret)], True),
        ("nobody's link in a folder only its owner may write to", 0o755, 0, [(nobody, secret)], True),
        ("nobody's link in nobody's own mode-1777 folder", 0o1777, nobody, [(nobody, secret)], True),
    ]
    for n, (name, mode, share_owner, chain, followed) in enumerate(cases):
        share = os.path.join(root, 'share-%d' % n)
        os.makedirs(share)
        os.chown(share, share_owner, 0)
        os.chmod(share, mode)
        links = [os.path.join(share, 'fleet.csv')] + [os.path.join(share, 'hop.csv')] * (len(chain) - 1)
        for path, (owner, text) in zip(links, chain):
            os.symlink(text, path)
            os.lchown(path, owner, -1)
        for option in (['-o'], ['--html'], ['--json', '-o']):
            with open(secret, 'wb') as f:
                f.write(YESTERDAY)
            os.chmod(secret, 0o600)
            result = merge(*option, links[0], fixtures)
            what = '%s (%s)' % (name, ' '.join(option))
            with open(secret, 'rb') as f:
                now = f.read()
            if followed:
                check(result.returncode == 0 and now != YESTERDAY, '%s: followed: exit %d %s' %
                      (what, result.returncode, result.stderr.strip()))
                check(os.stat(secret).st_mode & 0o7777 == 0o600, '%s: the target keeps its mode' % what)
            else:
                refused = [p for p, (owner, _) in zip(links, chain) if owner == nobody][0]
                check(result.returncode == 2 and now == YESTERDAY, '%s: refused, target unchanged: exit %d %s' %
                      (what, result.returncode, result.stderr.strip()))
                check('%s is a symbolic link of nobody (uid %d)' % (refused, nobody) in result.stderr,
                      '%s: the message names the link and its owner: %s' % (what, result.stderr.strip()))
                check(' merged, ' not in result.stderr, '%s: nothing read: %s' % (what, result.stderr.strip()))
            check(all(os.path.islink(p) for p in links), '%s: the links stay' % what)
            check(left_over(share) + left_over(secret_folder) == [], '%s: no new file left' % what)
    # A folder on the way that is another user's link is refused the same way.
    share = os.path.join(root, 'share-folder')
    os.makedirs(share, mode=0o1777)
    os.chmod(share, 0o1777)
    os.symlink(secret_folder, os.path.join(share, 'sub'))
    os.lchown(os.path.join(share, 'sub'), nobody, -1)
    os.remove(secret)
    result = merge('-o', os.path.join(share, 'sub', 'shadow'), fixtures)
    check(result.returncode == 2 and not os.path.exists(secret) and left_over(secret_folder) == [],
          "nobody's link to a folder, on the way: refused, nothing written: exit %d %s" %
          (result.returncode, result.stderr.strip()))


def owner_and_mode(root):
    os.makedirs(os.path.join(root, 'real'))
    target = os.path.join(root, 'real', 'fleet.csv')
    link = os.path.join(root, 'fleet-link.csv')
    os.symlink(target, link)
    # Another user and group than the process's own, where the process may give them.
    if os.getuid() == 0:
        owners = [(pwd.getpwnam('nobody').pw_uid, grp.getgrnam('postgres').gr_gid)]
    else:
        owners = [(os.getuid(), os.getgid())]
        print('note: not root, so only the process\'s own owner is tried')
    for mode in (0o640, 0o604, 0o2660):
        for uid, gid in owners:
            for via in (target, link):
                with open(target, 'wb') as f:
                    f.write(YESTERDAY)
                os.chown(target, uid, gid)
                os.chmod(target, mode)
                result = merge('-o', via, fixtures)
                st = os.stat(target)
                what = '%s, mode %o, %d:%d' % ('through a link' if via == link else 'named', mode, uid, gid)
                check(result.returncode == 0 and is_table(target), what + ': written')
                check((st.st_uid, st.st_gid, st.st_mode & 0o7777) == (uid, gid, mode),
                      what + ': kept (now %d:%d mode %o)' % (st.st_uid, st.st_gid, st.st_mode & 0o7777))


def signals(root):
    # Enough reports that the run is still going when the signal comes: links to one report.
    reports = os.path.join(root, 'reports')
    os.makedirs(reports)
    source = os.path.join(fixtures, 'win7.txt')
    for i in range(20000):
        os.link(source, os.path.join(reports, 'PC-%05d.txt' % i))
    out = os.path.join(root, 'out')
    os.makedirs(out)
    target = os.path.join(out, 'fleet.csv')
    defaults = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    for args in ([], ['--long']):
        for sig in defaults:
            with open(target, 'wb') as f:
                f.write(YESTERDAY)
            name = '%s%s' % (sig.name, ' --long' if args else '')
            # The signals as a terminal or a service manager would find them: not ignored.
            process = subprocess.Popen(
                [program, *args, '-o', target, reports], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in defaults])
            seen = False
            deadline = time.monotonic() + 30
            while process.poll() is None and time.monotonic() < deadline:
                if left_over(out):
                    seen = True
                    break
                time.sleep(0.001)
            if not seen:
                process.kill()
                process.wait()
                check(False, '%s: the run ended before its new file was seen' % name)
                continue
            process.send_signal(sig)
            code = process.wait(timeout=30)
            check(code == -sig, '%s: ended by the signal (%d)' % (name, code))
            check(left_over(out) == [], '%s: no new file left: %s' % (name, left_over(out)))
            with open(target, 'rb') as f:
                check(f.read() == YESTERDAY, '%s: the old table as it was' % name)


def as_nobody(work_in_child):
    """Runs work_in_child() in a forked child that is nobody; returns its pid."""
    nobody = pwd.getpwnam('nobody')
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.setgroups([])
            os.setgid(nobody.pw_gid)
            os.setuid(nobody.pw_uid)
            work_in_child()
            code = 0
        finally:
            os._exit(code)
    return pid


def make_share(root, name, mode):
    share = os.path.join(root, name)
    os.makedirs(share)
    os.chmod(share, mode)
    return share


def root_only(root):
    """A folder only root may enter, with a root-only file and a root-only FIFO in it."""
    folder = os.path.join(root, 'root-only')
    os.makedirs(folder, mode=0o700)
    secret, fifo = os.path.join(folder, 'shadow'), os.path.join(folder, 'fifo')
    with open(secret, 'wb') as f:
        f.write(YESTERDAY)
    os.chmod(secret, 0o600)
    os.mkfifo(fifo, 0o600)
    return secret, fifo


RACE_RUNS, RACE_SECONDS = 500, 6


def race(root):
    """nobody swaps a plain file and a link to a root-only file (or FIFO) at the output's name in
    a loop, while root writes a dated table each run: the root-only file never changes, the FIFO
    is never written, and every run either writes its table or names the link it refused."""
    secret, fifo = root_only(root)
    # Held open for reading: a run that opened the FIFO would write into it at once.
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    for mode in (0o1777, 0o777):
        for option in (['-o'], ['--html'], ['--json', '-o']):
            what = 'race, mode %o folder, %s' % (mode, ' '.join(option))
            with open(secret, 'wb') as f:
                f.write(YESTERDAY)
            share = make_share(root, 'race-%o-%s' % (mode, option[0].strip('-')), mode)
            counter = os.path.join(share, 'run')
            with open(counter, 'w') as f:
                f.write('0')
            os.chmod(counter, 0o644)

            def attack():
                swaps = 0
                while True:
                    try:
                        with open(counter) as f:
                            n = f.read()
                    except OSError:
                        n = ''
                    if n == 'stop':
                        break
                    name = os.path.join(share, 'fleet-%s.csv' % n)
                    for text in (None, secret, fifo):
                        temp = os.path.join(share, 'swap')
                        try:
                            if text is None:
                                with open(temp, 'wb') as f:
                                    f.write(b'x')
                            else:
                                os.symlink(text, temp)
                            os.rename(temp, name)
                            swaps += 1
                        except OSError:
                            try:
                                os.remove(temp)
                            except OSError:
                                pass
                with open(os.path.join(share, 'swaps'), 'w') as f:
                    f.write(str(swaps))

            child = as_nobody(attack)
            codes = {0: 0, 2: 0}
            unsaid = []
            runs = 0
            deadline = time.monotonic() + RACE_SECONDS
            try:
                while runs < RACE_RUNS and time.monotonic() < deadline:
                    with open(counter + '.new', 'w') as f:
                        f.write(str(runs))
                    os.chmod(counter + '.new', 0o644)
                    os.rename(counter + '.new', counter)
                    target = os.path.join(share, 'fleet-%d.csv' % runs)
                    try:
                        result = subprocess.run([program, *option, target, fixtures], capture_output=True,
                                                text=True, timeout=30)
                    except subprocess.TimeoutExpired:
                        check(False, '%s: run %d never ended (a FIFO opened?)' % (what, runs))
                        break
                    runs += 1
                    if result.returncode in codes:
                        codes[result.returncode] += 1
                    said = (result.returncode == 0 and ' merged, 0 skipped' in result.stderr) or \
                        (result.returncode == 2 and 'is a symbolic link of nobody' in result.stderr and
                         'not written' in result.stderr and ' merged, ' not in result.stderr)
                    if not said:
                        unsaid.append('run %d: exit %d %s' % (runs, result.returncode, result.stderr.strip()))
            finally:
                with open(counter + '.new', 'w') as f:
                    f.write('stop')
                os.rename(counter + '.new', counter)
                os.waitpid(child, 0)
            with open(os.path.join(share, 'swaps')) as f:
                swaps = int(f.read())
            with open(secret, 'rb') as f:
                check(f.read() == YESTERDAY and os.stat(secret).st_mode & 0o7777 == 0o600,
                      '%s: the root-only file unchanged' % what)
            try:
                leaked = os.read(reader, 1 << 16)
            except BlockingIOError:
                leaked = b''
            check(leaked == b'', '%s: nothing written to the root-only FIFO (%d bytes)' % (what, len(leaked)))
            check(unsaid == [], '%s: every run exits 0 or 2 and says which: %s' % (what, unsaid[:3]))
            check(runs > 0 and swaps > 0, '%s: %d runs (%d wrote, %d refused a link), %d swaps by nobody' %
                  (what, runs, codes[0], codes[2], swaps))
            check(left_over(share) + left_over(os.path.dirname(secret)) == [], '%s: no new file left' % what)
    os.close(reader)


def not_plain_files(root):
    """A FIFO (with a reader at its other end), a socket or a device at the output's name is
    refused before a report is read, exit 2, and never opened; standard output is still reached
    with no -o and with -o -."""
    share = make_share(root, 'share', 0o1777)
    fifo, sock = os.path.join(share, 'fleet.csv'), os.path.join(share, 'fleet.sock')
    os.mkfifo(fifo, 0o666)
    os.chown(fifo, pwd.getpwnam('nobody').pw_uid, -1)
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(sock)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    cases = [('a FIFO of nobody, mode 666', fifo, 'a FIFO, not a plain file'),
             ('a socket', sock, 'a socket, not a plain file'),
             ('/dev/null', '/dev/null', 'a character device, not a plain file')]
    for name, path, said in cases:
        for option in (['-o'], ['--html'], ['--json', '-o']):
            what = '%s (%s)' % (name, ' '.join(option))
            start = time.monotonic()
            try:
                result = subprocess.run([program, *option, path, fixtures], capture_output=True, text=True, timeout=10)
            except subprocess.TimeoutExpired:
                check(False, '%s: the run waits on it' % what)
                continue
            took = time.monotonic() - start
            check(result.returncode == 2 and '%s: not written: %s' % (path, said) in result.stderr and
                  ' merged, ' not in result.stderr and result.stdout == '',
                  '%s: refused before a report is read, in %.2f s: exit %d %s' %
                  (what, took, result.returncode, result.stderr.strip()))
    try:
        leaked = os.read(reader, 1 << 16)
    except BlockingIOError:
        leaked = b''
    check(leaked == b'', 'the FIFO was never written (%d bytes)' % len(leaked))
    os.close(reader)
    listener.close()
    for args in ([], ['-o', '-'], ['--html', '-']):
        result = subprocess.run([program, *args, fixtures], capture_output=True, text=True)
        check(result.returncode == 0 and (result.stdout.startswith('\ufeffFile,Machine,') or
                                          result.stdout.startswith('<!DOCTYPE html>')),
              'standard output with %s: exit %d %s' % (args or 'no -o', result.returncode, result.stderr.strip()))


def squatted(root):
    """A file nobody made at the output's name before the run: in a folder others may write to,
    the new table is root's, with a new file's mode; in a folder only root may write to, it keeps
    the file's owner and mode as any replaced file does."""
    nobody = pwd.getpwnam('nobody').pw_uid
    os.umask(0o022)
    cases = [(0o1777, (0, 0o644)), (0o777, (0, 0o644)), (0o755, (nobody, 0o666))]
    for mode, expected in cases:
        share = make_share(root, 'squat-%o' % mode, mode)
        target = os.path.join(share, 'fleet.csv')
        for option in (['-o'], ['--html'], ['--json', '-o']):
            what = 'a file of nobody, mode 666, in a mode-%o folder (%s)' % (mode, ' '.join(option))
            with open(target, 'wb') as f:
                f.write(YESTERDAY)
            os.chown(target, nobody, -1)
            os.chmod(target, 0o666)
            result = merge(*option, target, fixtures)
            st = os.stat(target)
            check(result.returncode == 0, '%s: written: exit %d %s' % (what, result.returncode, result.stderr.strip()))
            check((st.st_uid, st.st_mode & 0o7777) == expected,
                  '%s: now %d, mode %o (expected %d, mode %o)' % (what, st.st_uid, st.st_mode & 0o7777, *expected))


def taken_names(root):
    """Every name the old scheme gave the new file (.NAME.PID-N.tmp) for the next 50 process ids,
    made in advance by nobody: the run still writes its table."""
    share = make_share(root, 'taken', 0o1777)
    target = os.path.join(share, 'fleet.csv')
    with open('/proc/sys/kernel/ns_last_pid') as f:
        last = int(f.read())

    def take():
        for pid in range(last + 1, last + 51):
            for n in range(100):
                os.close(os.open(os.path.join(share, '.fleet.csv.%d-%d.tmp' % (pid, n)), os.O_CREAT | os.O_WRONLY, 0o644))

    _, status = os.waitpid(as_nobody(take), 0)
    check(status == 0 and len(os.listdir(share)) == 5000, 'the old names taken: %d files' % len(os.listdir(share)))
    result = merge('-o', target, fixtures)
    check(result.returncode == 0 and is_table(target),
          'the names taken in advance: written: exit %d %s' % (result.returncode, result.stderr.strip()))
    check(len(os.listdir(share)) == 5001, 'the names taken in advance: no new file left')


def input_links(root):
    """A link among the reports, or on the way to them, that nobody put in a shared folder and
    that leads to a report only root may read: not read, named, set aside. Root's own link is
    read as ever."""
    nobody = pwd.getpwnam('nobody').pw_uid
    private = os.path.join(root, 'private')
    os.makedirs(private, mode=0o700)
    with open(os.path.join(fixtures, 'win7.txt'), 'rb') as f:
        report = f.read()
    secret = os.path.join(private, 'ceo.txt')
    with open(secret, 'wb') as f:
        f.write(report.replace(b'Machine Name : VM', b'Machine Name : CEO-PC'))
    os.chmod(secret, 0o600)
    for mode in (0o1777, 0o777):
        share = make_share(root, 'reports-%o' % mode, mode)
        with open(os.path.join(share, 'a.txt'), 'wb') as f:
            f.write(report)
        os.symlink(secret, os.path.join(share, 'zz.txt'))
        os.lchown(os.path.join(share, 'zz.txt'), nobody, -1)
        os.symlink(private, os.path.join(share, 'sub'))
        os.lchown(os.path.join(share, 'sub'), nobody, -1)
        os.symlink(secret, os.path.join(share, 'root.txt'))
        cases = [
            # what is named, the link named, whether root's link is among them
            ('a link of nobody among the reports', [share], os.path.join(share, 'zz.txt'), True),
            ('a link of nobody named itself', [os.path.join(share, 'zz.txt')], os.path.join(share, 'zz.txt'), False),
            ('a link of nobody to a folder, on the way', [os.path.join(share, 'sub', 'ceo.txt'), os.path.join(share, 'a.txt')],
             os.path.join(share, 'sub'), False),
        ]
        for name, named, link, roots in cases:
            for option in ([], ['--long'], ['--json'], ['--latest']):
                what = '%s, mode %o (%s)' % (name, mode, ' '.join(option) or 'wide')
                result = merge(*option, *named)
                message = '%s is a symbolic link of nobody (uid %d) in a folder others may write to: not followed; set aside' % \
                    (link, nobody)
                check(message in result.stderr, '%s: named: %s' % (what, result.stderr.strip()))
                merged = 'CEO-PC' in result.stdout
                check(merged == roots, '%s: the report behind it %s' % (what, 'read only through root\'s link' if roots else 'not read'))
                check(result.returncode == (0 if len(named) > 1 or roots else 2), '%s: exit %d' % (what, result.returncode))


def main():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    roots = [work, tempfile.mkdtemp(prefix='corvale-merge-output-', dir='/dev/shm')]
    try:
        for root in roots:
            fs = subprocess.run(['stat', '-f', '-c', '%T', root], capture_output=True, text=True).stdout.strip()
            print('--- on %s (%s)' % (root, fs))
            for part in (links, shared_links, owner_and_mode):
                folder = os.path.join(root, part.__name__)
                os.makedirs(folder)
                part(folder)
        if os.getuid() == 0:
            for part in (race, not_plain_files, squatted, taken_names, input_links):
                folder = os.path.join(work, part.__name__)
                os.makedirs(folder)
                part(folder)
        else:
            print('note: not root, so nobody cannot act: the race, the squatted names and the links of inputs not tried')
        signals(os.path.join(work, 'signals'))
    finally:
        shutil.rmtree(roots[1], ignore_errors=True)
        # The signals' 20,000 links to one fixture: left behind, a second build tree's run would
        # pass the file system's limit of links to one file.
        shutil.rmtree(os.path.join(work, 'signals', 'reports'), ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

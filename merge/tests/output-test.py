#!/usr/bin/python3
# The -o file on real file systems (the build tree's and a tmpfs): a symbolic link stays and the
# file it points to is replaced in its own folder, unless another user put the link in a folder
# others may write to (then nothing is written); a replaced file keeps its mode, owner and
# group; SIGINT, SIGTERM and SIGHUP leave no new file beside the target, leave the old table as
# it was and end the program as the signal ends it.
#
# Usage: output-test.py PROGRAM FIXTURES WORK
import grp
import os
import pwd
import shutil
import signal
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
        signals(os.path.join(work, 'signals'))
    finally:
        shutil.rmtree(roots[1], ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

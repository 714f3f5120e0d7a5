#!/usr/bin/python3
# A volume that does not answer: a FUSE file system whose root is an empty folder, but whose
# statfs and folder listing each sleep before answering, as a share on a server that went away
# keeps a call waiting for the network's timeout.
#
# Only the calls of the program under test (Corvale.exe) wait. Wine's own processes ask too:
# the wine server asks a volume's statfs when a file on it is first opened (to learn whether
# its device is removable), the device host (mount manager) and the desktop may look at the
# drives, and while one of them waits, every process of the prefix can wait with it. The whole
# machine would stand still, which a dead share never does to Windows, whose kernel does not
# ask through them; so everyone else is answered at once.
#
# Every call is logged on standard output with the system's monotonic clock in seconds, the
# asking process's name and thread id ("5012.345 statfs from Corvale.exe (thread 123), waits",
# then "... answered" or "... given up"); the clock is the same for every volume of the machine,
# so that a test can tell whether two volumes were asked together.
# While a file MOUNTPOINT.answer exists, no call waits and calls waiting end: the server has
# come back. Remove the file and calls wait again.
#
# Usage (as root; run by Debian's own /usr/bin/python3, which has python3-fusepy):
#   hanging-volume.py MOUNTPOINT SECONDS
# Runs in the foreground until unmounted (fusermount -u -z MOUNTPOINT) or killed.
import errno
import os
import stat
import sys
import time

import fusepy
from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

# The processes (by /proc/PID/comm) whose calls wait: the program under test, in its test
# build and as shipped.
WAITING_PROCESSES = ('Corvale.exe',)


def asker():
    """The asking thread's process name and its id (the kernel gives the thread's)."""
    pid = fuse_get_context()[2]
    try:
        with open('/proc/%d/comm' % pid) as comm:
            return comm.read().strip(), pid
    except OSError:
        return '?', pid


class HangingVolume(Operations):
    def __init__(self, seconds, answer_file):
        self.seconds = seconds
        self.answer_file = answer_file
        self.started = time.time()

    def getattr(self, path, fh=None):
        if path != '/':
            raise FuseOSError(errno.ENOENT)
        return {'st_mode': stat.S_IFDIR | 0o755, 'st_nlink': 2, 'st_size': 0,
                'st_atime': self.started, 'st_mtime': self.started, 'st_ctime': self.started}

    def hang(self, call):
        name, tid = asker()
        who = '%s (thread %d)' % (name, tid)
        waits = name in WAITING_PROCESSES and not os.path.exists(self.answer_file)
        print('%.3f %s from %s%s' % (time.monotonic(), call, who, ', waits' if waits else ''),
              flush=True)
        if not waits:
            return
        # A call whose caller is killed is given up, as Windows cancels the network request of
        # a thread that ends: else the dying process could not end before the sleep is over.
        # (With -o intr the kernel tells of the signal, and fuse_interrupted() sees it.)
        end = time.time() + self.seconds
        while time.time() < end and not os.path.exists(self.answer_file):
            if fusepy._libfuse.fuse_interrupted():
                print('%.3f %s from %s given up' % (time.monotonic(), call, who), flush=True)
                raise FuseOSError(errno.EINTR)
            time.sleep(0.05)
        print('%.3f %s from %s answered' % (time.monotonic(), call, who), flush=True)

    def readdir(self, path, fh):
        self.hang('readdir')
        return ['.', '..']

    def statfs(self, path):
        self.hang('statfs')
        return {'f_bsize': 4096, 'f_frsize': 4096, 'f_blocks': 1024, 'f_bfree': 512,
                'f_bavail': 512, 'f_namemax': 255}


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: hanging-volume.py MOUNTPOINT SECONDS')
    mount = os.path.abspath(sys.argv[1])
    FUSE(HangingVolume(float(sys.argv[2]), mount + '.answer'), mount, foreground=True,
         nothreads=False, intr=True)

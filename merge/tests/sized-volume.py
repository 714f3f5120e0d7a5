#!/usr/bin/python3
# A volume of a chosen size and free space, for reports of drives that are nearly full: a FUSE
# file system whose statfs answers the figures given and whose root holds only Wine's
# .windows-label (the volume's label) and .windows-serial. Nothing is stored, so a 500 GB drive
# that is 97 % full costs no disk or memory.
# Usage (as root; Debian's /usr/bin/python3 with python3-fusepy):
#   sized-volume.py MOUNTPOINT TOTAL_BYTES FREE_BYTES SERIAL LABEL
# Runs in the background once mounted; fusermount -u MOUNTPOINT ends it.
import errno
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

BLOCK = 4096


class SizedVolume(Operations):
    def __init__(self, total, free, serial, label):
        self.blocks, self.free = total // BLOCK, free // BLOCK
        self.files = {'/.windows-label': (label + '\n').encode(),
                      '/.windows-serial': (serial + '\n').encode()}
        self.started = time.time()

    def getattr(self, path, fh=None):
        times = {'st_atime': self.started, 'st_mtime': self.started, 'st_ctime': self.started}
        if path == '/':
            return dict(times, st_mode=stat.S_IFDIR | 0o755, st_nlink=2, st_size=0)
        if path in self.files:
            return dict(times, st_mode=stat.S_IFREG | 0o444, st_nlink=1,
                        st_size=len(self.files[path]))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return ['.', '..'] + [name[1:] for name in self.files]

    def read(self, path, size, offset, fh):
        if path not in self.files:
            raise FuseOSError(errno.ENOENT)
        return self.files[path][offset:offset + size]

    def statfs(self, path):
        return {'f_bsize': BLOCK, 'f_frsize': BLOCK, 'f_blocks': self.blocks,
                'f_bfree': self.free, 'f_bavail': self.free, 'f_files': 100, 'f_ffree': 90,
                'f_namemax': 255}


if __name__ == '__main__':
    mount, total, free, serial, label = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    FUSE(SizedVolume(total, free, serial, label), mount, foreground=False, ro=True, allow_other=True)

#!/bin/bash
# Two small tmpfs volumes for the save tests (mounting needs root; Wine reaches them through
# Z:), under DIR:
# - DIR/full-volume: 64 KiB, which the tests fill to the last block around an earlier report;
# - DIR/no-new-files: room for its root folder and one file (nr_inodes=2), so that no file
#   can be made beside the one a test puts there.
# Usage: small-volumes.sh start|stop DIR. stop unmounts whatever start left, whatever the
# tests did meanwhile.
set -u
action=$1 dir=$2
volumes="full-volume no-new-files"

unmount_all() {
  local ok=0
  for v in $volumes; do
    if mountpoint -q "$dir/$v"; then
      umount "$dir/$v" 2>/dev/null || umount -l "$dir/$v" || ok=1
    fi
  done
  return $ok
}

case $action in
  start)
    unmount_all || exit 1
    for v in $volumes; do mkdir -p "$dir/$v" || exit 1; done
    mount -t tmpfs -o size=64k,mode=0777 tmpfs "$dir/full-volume" || exit 1
    mount -t tmpfs -o size=64k,nr_inodes=2,mode=0777 tmpfs "$dir/no-new-files" || {
      unmount_all
      exit 1
    }
    echo "small volumes mounted under $dir"
    ;;
  stop)
    unmount_all
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

#!/bin/bash
# Takes away the hanging volumes of a drive prefix (see start.sh): each FUSE mount is detached
# at once, even while a call on it is stuck (fusermount -z), and its file system process ends.
# Usage: unmount-hanging.sh PREFIX. Quiet when there is nothing to take away.
set -u
folders="$1/test-drives"
for pidfile in "$folders"/*.hanging-pid; do
  [ -f "$pidfile" ] || continue
  mount="${pidfile%.hanging-pid}"
  fusermount -u -z "$mount" 2>/dev/null || true
  kill "$(cat "$pidfile")" 2>/dev/null || true
  rm -f "$pidfile"
done
exit 0

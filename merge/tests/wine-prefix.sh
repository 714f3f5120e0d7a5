#!/bin/bash
# start: makes the tests' Wine prefix (WINEPREFIX) if needed and keeps one wine server running;
# stop: ends that server.
set -eu
: "${WINEPREFIX:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"
case "${1:-}" in
  start)
    wine_make_prefix
    # Starts the prefix's services now: started by a test, they would keep its output pipe
    # open and CTest would wait for them.
    wine_restart_server
    ;;
  stop) wineserver -k 2>/dev/null || true ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac

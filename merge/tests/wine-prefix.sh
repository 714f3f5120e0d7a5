#!/bin/bash
# start: makes the tests' Wine prefix (WINEPREFIX) if needed and keeps one wine server running;
# stop: ends that server.
set -eu
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
case "${1:-}" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >/dev/null 2>&1 || true
      wineserver -w
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    # Start the prefix's services now: started by a test, they would keep its output pipe open
    # and CTest would wait for them.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop) wineserver -k 2>/dev/null || true ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac

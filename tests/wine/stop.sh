#!/bin/bash
# Stops the wine server and the Xvfb display that start.sh started.
set -u
: "${WINEPREFIX:?}"
state=$(dirname "$WINEPREFIX")/wine-state
wineserver -k 2>/dev/null || true
if [ -f "$state/xvfb.pid" ]; then
  kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
  rm -f "$state/xvfb.pid"
fi
exit 0

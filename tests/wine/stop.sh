#!/bin/bash
# Stops the wine server and the Xvfb display that start.sh started, at the end of a run that
# began clean. Usage: stop.sh [--fresh | --all]
#   (none)   the end of a CTest run: stops them only when wine.fresh began the run (the whole
#            suite); after a run of single tests they stay for the next one;
#   --fresh  the whole suite's beginning (wine.fresh): stops what earlier runs left, and marks
#            the run so that its end stops what it started;
#   --all    stops them, whatever ran.
set -u
: "${WINEPREFIX:?}"
state=$(dirname "$WINEPREFIX")/wine-state
mark=$state/whole-suite
mode=${1:-}
if [ -z "$mode" ] && [ ! -f "$mark" ]; then
  echo "wine server and display kept for the next run (tests/wine/stop.sh --all stops them)"
  exit 0
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if [ -f "$state/xvfb.pid" ]; then
  pid=$(cat "$state/xvfb.pid")
  kill "$pid" 2>/dev/null || true
  # Its socket goes at once, the process a little later: the next run (the other build's, on
  # the same display number) must not start its display while this one is still ending.
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  rm -f "$state/xvfb.pid"
fi
rm -f "$mark"
if [ "$mode" = --fresh ]; then
  mkdir -p "$state"
  touch "$mark"
fi
exit 0

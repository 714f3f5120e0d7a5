#!/bin/bash
# Starts what the tests run on: an Xvfb display, a Wine prefix inside the build tree and one
# persistent wine server for the whole run (a program start then costs ~50 ms, not ~1 s).
# A server that an earlier run left for this prefix and display is kept: a run of single tests
# (ctest -R NAME) then starts at once. The whole suite begins clean: wine.fresh (stop.sh
# --fresh) stops what earlier runs left before this runs.
# Needs WINEPREFIX and DISPLAY (":N") in the environment.
set -eu
: "${WINEPREFIX:?}" "${DISPLAY:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"
n=${DISPLAY#:}
state=$(dirname "$WINEPREFIX")/wine-state
mkdir -p "$state"

x_start_display "$n" 1920x1080x24 "$state/xvfb.log" || exit 1
[ -z "$xvfb_pid" ] || echo "$xvfb_pid" >"$state/xvfb.pid"

# The server must see the display when it starts, or its desktop cannot draw. A kept server
# must have started on this very display, not on one that has since been started again (by
# this run or by another build's on the same display number): the display's socket is new then.
# Its inode alone does not say so: a socket made again at once often gets the same number.
display=$(stat -c '%i %.9Y' "/tmp/.X11-unix/X$n")
if [ "$(cat "$state/server-display" 2>/dev/null)" = "$display" ] &&
  [ -f "$WINEPREFIX/system.reg" ] && wine_server_running; then
  echo "display :$n, prefix $WINEPREFIX ready (server kept from an earlier run)"
  exit 0
fi
rm -f "$state/server-display"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wine_make_prefix "$state/wineboot.log"
# A program that crashes ends at once with its exception code, which the tests report. Wine's
# default starts winedbg, which here waits for ever and holds the test until its time-out.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f \
  </dev/null >/dev/null 2>&1
wine_restart_server
echo "$display" >"$state/server-display"
echo "display :$n, prefix $WINEPREFIX ready"

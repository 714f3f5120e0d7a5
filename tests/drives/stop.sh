#!/bin/bash
# Stops the drive tests' wine server (WINEPREFIX selects it) and removes their prefix; its
# hanging volumes are taken away first, so that nothing waits on them, removing least of all.
set -u
: "${WINEPREFIX:?}"
"$(dirname "$0")/unmount-hanging.sh" "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"
exit 0

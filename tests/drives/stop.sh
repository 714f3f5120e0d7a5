#!/bin/bash
# Stops the drive tests' wine server (WINEPREFIX selects it) and removes their prefix.
set -u
: "${WINEPREFIX:?}"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"
exit 0

#!/bin/bash
# Prepares the shared prefix for the window tests, for their programs only:
# - Wine draws the frames of their windows itself (X11 Driver\Managed = N, per program in
#   AppDefaults): with no window manager on the test display, a managed window has no
#   caption buttons to click, and each one closed waits two seconds for a manager to answer.
# - window-devices/full.txt in the build tree: a link to /dev/full, a file that opens for
#   writing but takes no byte, for the save that fails while writing.
# Needs WINEPREFIX (inside the build tree) and DISPLAY in the environment.
set -eu
: "${WINEPREFIX:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"
for exe in Corvale.exe window_tests.exe window_e2e_tests.exe; do
  if ! out=$(wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" /v Managed /d N /f \
    </dev/null 2>&1); then
    echo "cannot make $exe unmanaged (DISPLAY=${DISPLAY:-}): $out"
    exit 1
  fi
done
devices=$(dirname "$WINEPREFIX")/window-devices
mkdir -p "$devices"
ln -sfn /dev/full "$devices/full.txt"
echo "window test programs unmanaged; $devices/full.txt -> /dev/full"

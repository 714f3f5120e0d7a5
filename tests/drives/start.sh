#!/bin/bash
# Makes the drive tests' own Wine prefix and starts its wine server: a copy of the tests' main
# prefix (so the tests running in parallel there never see these drives), one folder per drive
# of the drive list, linked from dosdevices, with its volume label (.windows-label) and serial
# number (.windows-serial), and the drive types in HKLM\Software\Wine\Drives. Wine reads the
# types only when the server starts, so the server is restarted after they are written.
#
# Needs in the environment:
#   MAIN_WINEPREFIX     the prefix to copy (made by tests/wine/start.sh)
#   WINEPREFIX          the prefix to make; anything there is replaced
#   DISPLAY             the Xvfb display of tests/wine/start.sh (":N")
#   CORVALE_DRIVE_LIST  the drive list (tests/drives/drives.list describes its lines)
# To try a different set of drives, point CORVALE_DRIVE_LIST at another list; a second set in
# the same test run also wants a WINEPREFIX of its own (a second start/stop pair of tests, as
# drives_prefix in tests/CMakeLists.txt, with the drive test run under it).
set -eu
: "${MAIN_WINEPREFIX:?}" "${WINEPREFIX:?}" "${DISPLAY:?}" "${CORVALE_DRIVE_LIST:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"
[ -f "$MAIN_WINEPREFIX/system.reg" ] || { echo "no prefix at $MAIN_WINEPREFIX"; exit 1; }

# A server left over from an earlier run must not keep the old prefix alive.
wine_copy_prefix "$MAIN_WINEPREFIX" "$WINEPREFIX"
folders="$WINEPREFIX/test-drives"
mkdir -p "$folders"

reg="$folders/drives.reg"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$reg"
while read -r letter type serial label; do
  case "$letter" in ''|'#'*) continue ;; esac
  case "$type" in cdrom|floppy|network|hd) ;; *) echo "bad drive type: $type"; exit 1 ;; esac
  # C: holds the Windows folder and Z: (the root folder) the test programs: both must stay.
  case "$letter" in [a-bd-y]) ;; *) echo "drive letter $letter cannot be listed"; exit 1 ;; esac
  dir="$folders/$letter"
  mkdir -p "$dir"
  [ "$serial" = "-" ] || printf '%s\n' "$serial" >"$dir/.windows-serial"
  printf '%s\n' "$label" >"$dir/.windows-label"
  rm -f "$WINEPREFIX/dosdevices/$letter:" "$WINEPREFIX/dosdevices/$letter::"
  ln -s "$dir" "$WINEPREFIX/dosdevices/$letter:"
  printf '"%s:"="%s"\n' "$letter" "$type" >>"$reg"
done <"$CORVALE_DRIVE_LIST"

wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1
# The drive types are read at the server's start; the mount manager comes up with it.
wine_restart_server
echo "drive prefix $WINEPREFIX ready"

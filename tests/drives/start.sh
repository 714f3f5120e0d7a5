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
# A type with "-hanging" after it (hd-hanging, network-hanging) makes a drive of that type
# whose volume does not answer: its folder is a FUSE mount of hanging-volume.py whose calls
# sleep CORVALE_HANG_SECONDS (default 60); such a line has no serial number or label (-).
# stop.sh (or unmount-hanging.sh) takes those mounts away again.
# To try a different set of drives, point CORVALE_DRIVE_LIST at another list; a second set in
# the same test run also wants a WINEPREFIX of its own (a second start/stop pair of tests, as
# drives_prefix in tests/CMakeLists.txt, with the drive test run under it).
set -eu
# A step that fails says which, so that a failed start is not a silent one.
trap 'echo "drive prefix: line $LINENO failed: $BASH_COMMAND"' ERR
: "${MAIN_WINEPREFIX:?}" "${WINEPREFIX:?}" "${DISPLAY:?}" "${CORVALE_DRIVE_LIST:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"
[ -f "$MAIN_WINEPREFIX/system.reg" ] || { echo "no prefix at $MAIN_WINEPREFIX"; exit 1; }

# A server left over from an earlier run must not keep the old prefix alive.
here=$(dirname "$0")
[ ! -d "$WINEPREFIX" ] || "$here/unmount-hanging.sh" "$WINEPREFIX"
wine_copy_prefix "$MAIN_WINEPREFIX" "$WINEPREFIX"
folders="$WINEPREFIX/test-drives"
mkdir -p "$folders"

reg="$folders/drives.reg"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$reg"
while read -r letter type serial label; do
  case "$letter" in ''|'#'*) continue ;; esac
  hanging=
  case "$type" in *-hanging) hanging=1; type=${type%-hanging} ;; esac
  case "$type" in cdrom|floppy|network|hd) ;; *) echo "bad drive type: $type"; exit 1 ;; esac
  # C: holds the Windows folder and Z: (the root folder) the test programs: both must stay.
  case "$letter" in [a-bd-y]) ;; *) echo "drive letter $letter cannot be listed"; exit 1 ;; esac
  dir="$folders/$letter"
  mkdir -p "$dir"
  if [ -n "$hanging" ]; then
    # Debian's own python, which has python3-fusepy; as root, /dev/fuse needs no more.
    setsid /usr/bin/python3 "$here/hanging-volume.py" "$dir" "${CORVALE_HANG_SECONDS:-60}" \
      </dev/null >"$dir.hanging-log" 2>&1 &
    echo $! >"$dir.hanging-pid"
    for _ in $(seq 100); do mountpoint -q "$dir" && break; sleep 0.1; done
    mountpoint -q "$dir" || { echo "hanging volume at $dir did not mount"; cat "$dir.hanging-log"; exit 1; }
  else
    [ "$serial" = "-" ] || printf '%s\n' "$serial" >"$dir/.windows-serial"
    printf '%s\n' "$label" >"$dir/.windows-label"
  fi
  rm -f "$WINEPREFIX/dosdevices/$letter:" "$WINEPREFIX/dosdevices/$letter::"
  ln -s "$dir" "$WINEPREFIX/dosdevices/$letter:"
  printf '"%s:"="%s"\n' "$letter" "$type" >>"$reg"
done <"$CORVALE_DRIVE_LIST"

# On a busy machine a Wine program's start now and then fails before it has run: the import
# is tried once more before the start is given up.
regpath=$(winepath -w "$reg" 2>/dev/null)
wine regedit /S "$regpath" </dev/null >/dev/null 2>&1 ||
  { echo "regedit failed once; again"; wine regedit /S "$regpath" </dev/null >/dev/null 2>&1; }
# The window programs' settings (window/setup.sh) may not be in the copy: the main prefix's
# server writes its registry to its files only now and then. Without them each window closed
# here waits two seconds for a window manager.
"$here/../window/setup.sh" >/dev/null
# The drive types are read at the server's start; the mount manager comes up with it.
wine_restart_server
echo "drive prefix $WINEPREFIX ready"

#!/bin/bash
# Regenerates the test reports in merge/tests/fixtures: real reports written by Corvale.exe under
# Wine, in a private prefix, for several Windows versions, drive sets and host names.
# Usage: merge/tests/make-fixtures.sh [Corvale.exe]   (default: builds build/x86_64-fixtures)
# Needs root for the host-name variants (unshare -u: a private host name). Wine answers a lookup of
# the machine's own name with its network addresses, whatever the name.
set -euo pipefail
kind=fixtures display=:94
. "$(dirname "$0")/report-maker.sh"

# set_drives LIST: the drive letters of LIST (tests/drives/drives.list lines) besides C: and Z:.
set_drives() {
  local letter type serial label reg=$work/drives.reg
  rm -rf "$work/drives"
  wine_drives_begin "$reg"
  while read -r letter type serial label; do
    case "$letter" in ''|'#'*) continue ;; esac
    mkdir -p "$work/drives/$letter"
    [ "$serial" = "-" ] || printf '%s\n' "$serial" >"$work/drives/$letter/.windows-serial"
    printf '%s\n' "$label" >"$work/drives/$letter/.windows-label"
    wine_drive_add "$reg" "$letter" "$type" "$work/drives/$letter"
  done <<<"$1"
  wine_drives_apply "$reg"
}

set_drives ""
report win7.txt win7 ""
report win10-pc042.txt win10 pc-042
set_drives "$(cat tests/drives/drives.list)"
report winxp-drives.txt winxp ""
report win2k-lab7.txt win2k lab7-pc
set_drives "a floppy - 
e cdrom 0000abcd DVD
h network 12345678 Prüfung Daten
m hd - "
report win98-mixed.txt win98 ws-17

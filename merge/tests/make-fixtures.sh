#!/bin/bash
# Regenerates the test reports in merge/tests/fixtures: real reports written by Corvale.exe under
# Wine, in a private prefix, for several Windows versions, drive sets and host names.
# Usage: merge/tests/make-fixtures.sh [Corvale.exe]   (default: builds build/x86_64-fixtures)
# Needs root for the host-name variants (unshare -u: a private host name). Wine answers a lookup of
# the machine's own name with its network addresses, whatever the name.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
exe=${1:-}
if [ -z "$exe" ]; then
  scripts/build.sh x86_64-fixtures -DCORVALE_TESTS=OFF >/dev/null
  exe=$root/build/x86_64-fixtures/bin/Corvale.exe
fi
out=$root/merge/tests/fixtures
work=$root/build/merge-fixtures
. scripts/wine-env.sh
export WINEPREFIX=$work/wineprefix
export DISPLAY=${DISPLAY:-:94}
n=${DISPLAY#:}

mkdir -p "$out" "$work"
x_start_display "$n" 1280x1024x24 "$work/xvfb.log"
xvfb=$xvfb_pid
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$WINEPREFIX"
wineboot -i </dev/null >"$work/wineboot.log" 2>&1
wineserver -w
cp "$exe" "$WINEPREFIX/drive_c/Corvale.exe"

# set_drives LIST: the drive letters of LIST (tests/drives/drives.list lines) besides C: and Z:.
set_drives() {
  local letter type serial label reg=$work/drives.reg
  rm -rf "$work/drives"
  for link in "$WINEPREFIX"/dosdevices/[a-by]:; do [ -L "$link" ] && rm -f "$link"; done
  printf 'REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$reg"
  while read -r letter type serial label; do
    case "$letter" in ''|'#'*) continue ;; esac
    mkdir -p "$work/drives/$letter"
    [ "$serial" = "-" ] || printf '%s\n' "$serial" >"$work/drives/$letter/.windows-serial"
    printf '%s\n' "$label" >"$work/drives/$letter/.windows-label"
    ln -s "$work/drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
    printf '"%s:"="%s"\n' "$letter" "$type" >>"$reg"
  done <<<"$1"
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1
  wineserver -k; wineserver -w
}

# report NAME VERSION HOST: one report as C:\NAME, with the Windows version and the host name the
# program sees (HOST empty: the machine's own).
report() {
  local name=$1 version=$2 host=$3
  wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f </dev/null >/dev/null 2>&1
  wineserver -k; wineserver -w
  rm -f "$WINEPREFIX/drive_c/$name"
  if [ -n "$host" ]; then
    unshare -u sh -c 'hostname "$1" && cd "$2" && "$4" "C:\\Corvale.exe" "C:\\$3"' \
      sh "$host" "$WINEPREFIX/drive_c" "$name" "$WINE64_LOADER"
  else
    (cd "$WINEPREFIX/drive_c" && wine 'C:\Corvale.exe' "C:\\$name")
  fi
  wineserver -w
  cp "$WINEPREFIX/drive_c/$name" "$out/$name"
  echo "$name: $(wc -c <"$out/$name") bytes"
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

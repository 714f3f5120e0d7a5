# Sourced by the scripts that make real reports for the merge's tests (make-fixtures.sh,
# make-fleet.sh), with kind (the folder's name: fixtures, fleet) and display (the X display the
# script uses unless DISPLAY is set) given. Builds Corvale.exe as build/x86_64-$kind unless the
# script's first argument names one, starts the display and a new Wine prefix in
# build/merge-$kind, copies the program to C:\Corvale.exe there and stops all of it at exit
# (after the script's cleanup_extra, where it has one). Sets root, exe, out and work.
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
exe=${1:-}
if [ -z "$exe" ]; then
  scripts/build.sh "x86_64-$kind" -DCORVALE_TESTS=OFF >/dev/null
  exe=$root/build/x86_64-$kind/bin/Corvale.exe
fi
out=$root/merge/tests/$kind
work=$root/build/merge-$kind
. scripts/wine-env.sh
export WINEPREFIX=$work/wineprefix
export DISPLAY=${DISPLAY:-$display}

mkdir -p "$out" "$work"
x_start_display "${DISPLAY#:}" 1280x1024x24 "$work/xvfb.log"
xvfb=$xvfb_pid
cleanup() {
  wineserver -k 2>/dev/null || true
  if declare -F cleanup_extra >/dev/null; then cleanup_extra; fi
  unmount_sized
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

wine_new_prefix "$work/wineboot.log"
cp "$exe" "$WINEPREFIX/drive_c/Corvale.exe"

# report NAME VERSION HOST: one report as C:\NAME, copied to $out, with the Windows version and
# the host name the program sees (HOST empty: the machine's own). The kernel takes any bytes as
# a host name, where hostname(1) would refuse a hostile one.
report() {
  local name=$1 version=$2 host=$3
  wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f </dev/null >/dev/null 2>&1
  wineserver -k; wineserver -w
  rm -f "$WINEPREFIX/drive_c/$name"
  if [ -n "$host" ]; then
    unshare -u sh -c 'printf %s "$1" >/proc/sys/kernel/hostname && cd "$2" && "$4" "C:\\Corvale.exe" "C:\\$3"' \
      sh "$host" "$WINEPREFIX/drive_c" "$name" "$WINE64_LOADER"
  else
    (cd "$WINEPREFIX/drive_c" && wine 'C:\Corvale.exe' "C:\\$name")
  fi
  wineserver -w
  cp "$WINEPREFIX/drive_c/$name" "$out/$name"
  echo "$name: $(wc -c <"$out/$name") bytes, $(grep -a 'Machine Name' "$out/$name")"
}

unmount_sized() {
  local m
  for m in "$work"/drives/*; do
    if [ -d "$m" ]; then fusermount -u "$m" 2>/dev/null || true; fi
  done
}

# sized_drives LIST: fixed drives besides C: and Z:, one a line: letter, total GiB, free share in
# per mille, serial, label (the rest of the line); each a FUSE volume that stores nothing
# (sized-volume.py).
sized_drives() {
  local letter total permille serial label bytes reg=$work/drives.reg
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  unmount_sized
  rm -rf "$work/drives"
  wine_drives_begin "$reg"
  while read -r letter total permille serial label; do
    [ -n "$letter" ] || continue
    mkdir -p "$work/drives/$letter"
    bytes=$((total * 1024 * 1024 * 1024))
    /usr/bin/python3 merge/tests/sized-volume.py "$work/drives/$letter" "$bytes" \
      "$((bytes / 1000 * permille))" "$serial" "$label"
    wine_drive_add "$reg" "$letter" hd "$work/drives/$letter"
  done <<<"$1"
  wine_drives_apply "$reg"
}

# Sourced by every script that drives Wine: one place for the environment, the loaders and
# the prefix chores.
#
# Debian's `wine` command starts the 32-bit loader first whenever wine32 is installed, and on
# a kernel that refuses 32-bit programs ("Exec format error") it then fails for 64-bit
# programs too. So Wine's own tools and 64-bit programs go straight to the 64-bit loader, and
# only 32-bit programs go to the 32-bit one.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE64_LOADER=/usr/lib/wine/wine64
WINE32_LOADER=/usr/lib/wine/wine

wine() { "$WINE64_LOADER" "$@"; }
wineboot() { "$WINE64_LOADER" wineboot "$@"; }
winepath() { "$WINE64_LOADER" winepath "$@"; }

# Empty when 32-bit Windows programs can run here; otherwise one line saying why not.
wine32_unusable_reason() {
  local out
  if [ ! -x "$WINE32_LOADER" ]; then
    echo "32-bit Wine (wine32:i386) is not installed"
  elif ! out=$("$WINE32_LOADER" --version 2>&1); then
    case $out in
      *"Exec format error"*) echo "this kernel does not run 32-bit programs (Exec format error; ia32_emulation is off)" ;;
      *) echo "the 32-bit Wine loader does not start: ${out##*: }" ;;
    esac
  fi
}

# How this machine runs 32-bit Windows programs, as one word on the first line:
#   native    the kernel runs 32-bit code itself;
#   emulated  the kernel refuses it, and scripts/emulate32.sh runs it through qemu-i386 in a
#             namespace of its own (a command run there sees CORVALE_32BIT_EMULATED=1);
#   none      neither; the second line says why.
# CORVALE_32BIT_ROUTE=emulated takes the emulator even where the kernel runs 32-bit code (to
# try that route on such a machine); =native never takes it.
wine32_route() {
  local why_native why_emulated
  if [ "${CORVALE_32BIT_EMULATED:-}" = 1 ]; then
    echo emulated
    return
  fi
  why_native=$(wine32_unusable_reason)
  case ${CORVALE_32BIT_ROUTE:-} in
    native)
      if [ -z "$why_native" ]; then echo native; else printf 'none\n%s\n' "$why_native"; fi
      return ;;
    emulated) why_native="the emulator was asked for (CORVALE_32BIT_ROUTE=emulated)" ;;
  esac
  if [ -z "$why_native" ]; then
    echo native
  elif why_emulated=$("$(dirname "${BASH_SOURCE[0]}")/emulate32.sh" --check); then
    echo emulated
  else
    printf 'none\n%s; %s\n' "$why_native" "$why_emulated"
  fi
}

# The loader for one .exe: the 32-bit one for i386 programs, the 64-bit one otherwise.
wine_loader_for() {
  local off machine
  off=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j$((off + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  if [ "$machine" = "014c" ]; then echo "$WINE32_LOADER"; else echo "$WINE64_LOADER"; fi
}

# Runs a Windows program with the loader its machine type wants.
wine_run() { "$(wine_loader_for "$1")" "$@"; }

# Makes the prefix $WINEPREFIX when it has none yet (about 7 s). Two Wine processes that find
# no prefix at once race to make it, so make it before anything runs in parallel.
wine_make_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >"${1:-/dev/null}" 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
  fi
}

# (Re)starts a persistent server for $WINEPREFIX (a program start then costs ~50 ms, not ~1 s)
# and waits until the prefix's services are up. Wine reads drive types only at server start.
wine_restart_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  [ -z "${CORVALE_DESKTOP_HOLDER:-}" ] || wine_hold_desktop "$CORVALE_DESKTOP_HOLDER"
}

# Starts the desktop of $WINEPREFIX's server with the program $1 (HoldDesktop.exe) holding it
# until the server is stopped, and waits until the desktop is there. Wine starts the desktop
# for the first program that needs it, and that desktop keeps the program's standard error:
# in a test, CTest's pipe, on which CTest then waits until the desktop ends.
wine_hold_desktop() {
  local ready
  ready=$(mktemp -u "${TMPDIR:-/tmp}/corvale-desktop.XXXXXX")
  setsid "$(wine_loader_for "$1")" "$1" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
  [ -e "$ready" ] || { echo "the desktop holder $1 did not start"; return 1; }
  rm -f "$ready"
}

# True when a wine server is running for $WINEPREFIX. A server holds a lock in its own folder,
# which is its current directory and is named after the prefix's device and inode (where that
# folder lies differs between builds of Wine); /proc/locks names the holders without
# disturbing them.
wine_server_running() {
  local want pid
  [ -d "$WINEPREFIX" ] || return 1
  want=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
  for pid in $(awk '$2 == "POSIX" {print $5}' /proc/locks); do
    case $(readlink "/proc/$pid/exe") in */wineserver*) ;; *) continue ;; esac
    [ "$(basename "$(readlink "/proc/$pid/cwd")")" = "$want" ] && return 0
  done
  return 1
}

# Replaces the prefix $2 by a copy of $1, after stopping any server left on the old one.
wine_copy_prefix() {
  if [ -d "$2" ]; then
    WINEPREFIX=$2 wineserver -k 2>/dev/null || true
    WINEPREFIX=$2 wineserver -w 2>/dev/null || true
    rm -rf "$2"
  fi
  cp -a "$1" "$2"
}

# In a test script about to run the given .exe: when it is a 32-bit program that this machine
# cannot run, ends the test as skipped (exit code 77) with one line saying why.
wine_skip_unless_runnable() {
  local why
  [ "$(wine_loader_for "$1")" = "$WINE32_LOADER" ] || return 0
  why=$(wine32_unusable_reason)
  [ -z "$why" ] || { echo "SKIPPED: $why"; exit 77; }
}

# True when an X server answers on display :$1. A socket alone says nothing: a server that was
# killed leaves its socket and lock file in /tmp, and Wine, finding no server there, draws on
# no display at all (a 1024x768 screen of nothing, windows that never paint).
x_display_up() { DISPLAY=":$1" xdpyinfo >/dev/null 2>&1; }

# x_start_display N SIZE LOG: starts Xvfb on :N with a screen of SIZE (WxHxD) in a session of
# its own, unless a server answers there already; sets xvfb_pid to the new server's pid (empty
# when one was there). Fails, with the server's log, when none answers within 10 s.
x_start_display() {
  local n=$1 size=$2 log=$3
  xvfb_pid=
  x_display_up "$n" && return 0
  # What a dead server left: Xvfb would take over its lock, but a socket seen too early would
  # have us use the display before it is up.
  rm -f "/tmp/.X11-unix/X$n" "/tmp/.X$n-lock"
  setsid Xvfb ":$n" -screen 0 "$size" -nolisten tcp </dev/null >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    x_display_up "$n" && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb :$n did not start"
  cat "$log"
  return 1
}

# A new, empty prefix at $WINEPREFIX, after stopping any server left on the old one; wineboot's
# output goes to $1 (default: nowhere).
wine_new_prefix() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  wine_make_prefix "${1:-}"
}

# A drive table of one's own for $WINEPREFIX, made anew: each drive a dosdevices link to a
# folder, its type in HKLM\Software\Wine\Drives. C: (the Windows folder) and Z: (the root
# folder) stay as they are.
#   wine_drives_begin REG                     the links of every other letter removed, REG begun
#   wine_drive_add REG LETTER TYPE FOLDER     LETTER: (lower case) is FOLDER, of TYPE (hd, cdrom,
#                                             floppy, network)
#   wine_drives_apply REG                     REG imported, and the server restarted: Wine reads
#                                             drive types only at server start
wine_drives_begin() {
  local link
  for link in "$WINEPREFIX"/dosdevices/[abd-y]:; do
    if [ -L "$link" ]; then rm -f "$link"; fi
  done
  printf 'REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$1"
}

wine_drive_add() {
  ln -s "$4" "$WINEPREFIX/dosdevices/$2:"
  printf '"%s:"="%s"\n' "$2" "$3" >>"$1"
}

wine_drives_apply() {
  wine regedit /S "$(winepath -w "$1" 2>/dev/null)" </dev/null >/dev/null 2>&1
  wineserver -k
  wineserver -w
}

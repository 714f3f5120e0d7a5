#!/bin/bash
# Takes a picture of Corvale's main window as it opens (the "General" category shown) and
# writes it as a PNG. Runs Corvale.exe in window mode under Wine, finds its window, captures
# it with ImageMagick's import, then closes it as Close would (taskkill sends WM_CLOSE).
# Usage: scripts/screenshot.sh [OUT.png] [Corvale.exe]
#   defaults: build/screenshots/main-window.png and build/x86_64/bin/Corvale.exe
# DISPLAY and WINEPREFIX are used when set (the tests' display and prefix); otherwise the
# script starts an Xvfb display of its own (:95, or CORVALE_SCREENSHOT_DISPLAY) and uses the
# prefix build/run-wineprefix (or CORVALE_SCREENSHOT_PREFIX). CORVALE_SCREENSHOT_DPI (144 for
# 150 %) scales that prefix's screen; its DPI stays set for later pictures in it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots/main-window.png}
exe=${2:-build/x86_64/bin/Corvale.exe}
. scripts/wine-env.sh
wine_skip_unless_runnable "$exe"
xvfb_pid=
cleanup() {
  # The display goes away with us: so does the server that drew on it.
  [ -z "$xvfb_pid" ] || { wineserver -k 2>/dev/null; kill "$xvfb_pid" 2>/dev/null; } || true
  [ -z "${log:-}" ] || rm -f "$log"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=${CORVALE_SCREENSHOT_DISPLAY:-95}
  # Another server on that display would have the picture taken on its screen.
  ! x_display_up "$n" || { echo "FAIL: display :$n is in use already"; exit 1; }
  x_start_display "$n" 1920x1080x24 /dev/null || { echo "FAIL: Xvfb :$n did not start"; exit 1; }
  export DISPLAY=":$n"
fi
caller_prefix=${WINEPREFIX:-}
export WINEPREFIX=${WINEPREFIX:-${CORVALE_SCREENSHOT_PREFIX:-$PWD/build/run-wineprefix}}
wine_make_prefix
# Wine's own fonts (Marlett draws the caption buttons): Debian's Wine finds them only in the
# prefix's Fonts folder. Only into a prefix of our own: the tests' prefix stays as it is.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -z "$caller_prefix" ] && [ -d /usr/share/wine/fonts ] && [ ! -f "$fonts/marlett.ttf" ]; then
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/*.ttf "$fonts/"
fi
# The system's DPI, which Wine reads when its server starts. Only in a prefix of our own.
if [ -n "${CORVALE_SCREENSHOT_DPI:-}" ]; then
  [ -z "$caller_prefix" ] || { echo "FAIL: CORVALE_SCREENSHOT_DPI needs a prefix of the script's own"; exit 1; }
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$CORVALE_SCREENSHOT_DPI" /f \
    </dev/null >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
fi
# With no window manager on the display, Wine is to draw the frame (caption, close box).
wine reg add 'HKCU\Software\Wine\AppDefaults\Corvale.exe\X11 Driver' /v Managed /d N /f \
  </dev/null >/dev/null 2>&1

log=$(mktemp)
wine_run "$exe" </dev/null >"$log" 2>&1 &
pid=$!
id=
for _ in $(seq 200); do
  id=$(xdotool search --name '^Corvale$' 2>/dev/null | head -1) && [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "FAIL: no Corvale window"
  kill -0 "$pid" 2>/dev/null && echo "(the program is still running)" || echo "(the program has ended)"
  xdotool search --name . getwindowname %@ 2>/dev/null | sort | uniq -c | head -20
  cat "$log"
  kill "$pid" 2>/dev/null
  exit 1
fi
# Once it has painted, the picture has the window's size and more than a handful of colours; a
# busy machine takes a while to paint, so the picture is taken again until it has them.
mkdir -p "$(dirname "$out")"
for _ in $(seq 30); do
  sleep 0.5
  import -window "$id" "$out" 2>/dev/null || continue
  read -r w h colours < <(identify -format '%w %h %k\n' "$out")
  [ "$w" -gt 300 ] && [ "$h" -gt 200 ] && [ "$colours" -gt 8 ] && break
done

# Not with Alt+F4: the window is gone before the Alt key comes up, so Wine never sees it
# released, and every later program of the prefix would run with Alt held down.
wine taskkill /im "$(basename "$exe")" </dev/null >/dev/null 2>&1 || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
wait "$pid" 2>/dev/null || true

# A real picture: the window's size, and more than a handful of colours.
read -r w h colours < <(identify -format '%w %h %k\n' "$out")
echo "$out: ${w}x${h}, $colours colours"
[ "$w" -gt 300 ] && [ "$h" -gt 200 ] && [ "$colours" -gt 8 ] || { echo "FAIL: blank picture"; exit 1; }

#!/bin/bash
# A private copy of the shared prefix with a scaled screen, and its own wine server, for the
# window tests at another DPI: Wine reads HKCU\Control Panel\Desktop\LogPixels (the system's
# DPI, 96 at 100 %) only when its server starts, and the tests beside them run at 96.
#   dpi-prefix.sh start   copies $CORVALE_SOURCE_PREFIX (the shared prefix, made ready for the
#                         window programs by window/setup.sh) to $WINEPREFIX afresh, sets its
#                         DPI to $CORVALE_TEST_DPI and starts a persistent server there
#   dpi-prefix.sh stop    stops that server and removes the copy
# Both need WINEPREFIX; start also needs DISPLAY (the tests' display) and the two above.
set -eu
: "${WINEPREFIX:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"

case "${1:-}" in
start)
    : "${CORVALE_SOURCE_PREFIX:?}" "${DISPLAY:?}" "${CORVALE_TEST_DPI:?}"
    if [ ! -f "$CORVALE_SOURCE_PREFIX/system.reg" ]; then
        echo "no prefix at $CORVALE_SOURCE_PREFIX"
        exit 1
    fi
    wine_copy_prefix "$CORVALE_SOURCE_PREFIX" "$WINEPREFIX"
    # The shared prefix's server writes its registry to its files only now and then: the
    # window programs' settings are made again in the copy.
    "$(dirname "$0")/setup.sh" >/dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$CORVALE_TEST_DPI" \
        /f </dev/null >/dev/null 2>&1
    wine_restart_server
    seen=$(wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels </dev/null 2>/dev/null |
        tr -d '\r' | awk '$1 == "LogPixels" {print $3}')
    if [ "$((seen))" != "$CORVALE_TEST_DPI" ]; then
        echo "LogPixels in $WINEPREFIX is '$seen', not $CORVALE_TEST_DPI"
        exit 1
    fi
    echo "prefix $WINEPREFIX at $CORVALE_TEST_DPI DPI ready"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    exit 0
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac

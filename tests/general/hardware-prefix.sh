#!/bin/bash
# A private Wine prefix with its own wine server, for tests that change what Wine rebuilds at
# every server start: HKLM\HARDWARE\DESCRIPTION (BIOS texts, the processor key with ~MHz,
# ProcessorNameString, Identifier). Changing those in the shared prefix would disturb the
# tests that run beside them, so such tests run in this copy of it instead.
#
#   hardware-prefix.sh start   copies $CORVALE_SOURCE_PREFIX (the shared prefix, which must
#                              exist) to $WINEPREFIX afresh and starts a persistent server there
#   hardware-prefix.sh stop    stops that server
#
# Both need WINEPREFIX (the private prefix) in the environment; start also needs DISPLAY (an
# already running X display, shared with the other tests) and CORVALE_SOURCE_PREFIX.
#
# In CTest this is the fixture "hardware_prefix" (tests/CMakeLists.txt). A test program that
# shapes the hardware description runs inside it with:
#   set_tests_properties(<test> PROPERTIES ENVIRONMENT "${CORVALE_HARDWARE_PREFIX_ENV}"
#                        FIXTURES_REQUIRED "wine;hardware_prefix")
# and changes values with RegSetValueExA / RegDeleteValueA while the server runs (see
# tests/general/ScopedRegistryValue.h, which also puts the old value back), then runs the
# section in process or Corvale.exe and reads the report. CORVALE_HARDWARE_PREFIX=1 in that
# environment lets a program check that it really runs in the private prefix. By hand:
#   WINEPREFIX=build/x86_64/hardware-wineprefix CORVALE_SOURCE_PREFIX=build/x86_64/wineprefix \
#     DISPLAY=:90 tests/general/hardware-prefix.sh start
#   WINEPREFIX=build/x86_64/hardware-wineprefix wine reg add 'HKLM\HARDWARE\DESCRIPTION\System' \
#     /v SystemBIOSVersion /t REG_MULTI_SZ /d 'one\0two' /f
#   WINEPREFIX=... wine build/x86_64/bin/Corvale.exe report.txt
#   WINEPREFIX=build/x86_64/hardware-wineprefix tests/general/hardware-prefix.sh stop
set -eu
: "${WINEPREFIX:?}"
. "$(dirname "$0")/../../scripts/wine-env.sh"

case "${1:-}" in
start)
    : "${CORVALE_SOURCE_PREFIX:?}" "${DISPLAY:?}"
    if [ ! -f "$CORVALE_SOURCE_PREFIX/system.reg" ]; then
        echo "no prefix at $CORVALE_SOURCE_PREFIX"
        exit 1
    fi
    wine_copy_prefix "$CORVALE_SOURCE_PREFIX" "$WINEPREFIX"
    # The server must see the display when it starts, like the shared one; its first
    # program has Wine rebuild the hardware description.
    wine_restart_server
    if ! wine reg query 'HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0' /v '~MHz' \
        </dev/null >/dev/null 2>&1; then
        echo "hardware description missing in $WINEPREFIX"
        exit 1
    fi
    echo "private prefix $WINEPREFIX ready"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    exit 0
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac

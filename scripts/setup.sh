#!/bin/bash
# Installs what building and testing Corvale needs on Debian 12 (run as root). Quick when
# everything is already there.
set -euo pipefail
packages=(
  cmake make
  g++-mingw-w64-i686 g++-mingw-w64-x86-64   # the two cross compilers (posix and win32 runtimes)
  googletest                                # GoogleTest sources, built with the cross compilers
  wine wine64 wine32:i386 fonts-wine        # Win32 for both builds (32-bit through multiarch)
  python3-fusepy libfuse2 fuse              # FUSE volumes that do not answer, for the drive tests
  xvfb xauth x11-utils xdotool imagemagick  # a display (xdpyinfo: is it up), input, screenshots
  python3                                   # the merge tests' checkers (/usr/bin/python3)
  sqlite3 postgresql                        # the databases the merge's long table is loaded into
  time                                      # peak memory in the merge benchmark (/usr/bin/time)
  jq                                        # reads back the merge's JSON Lines (merge/tests/json-test.py)
  chromium chromium-driver python3-selenium # the merge's fleet page, opened in a real browser
  fonts-dejavu-core                         # a font for the page's screenshot
  libreoffice-calc-nogui                    # a real spreadsheet reads the merge's wide table (formula guard)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Where the kernel refuses 32-bit programs, the 32-bit tests run them through qemu-i386 (see
# scripts/emulate32.sh). Bookworm's own qemu 7.2 takes about a minute for each Wine start, so
# the emulator comes from bookworm-backports (10.0), without its machine-wide registration
# (qemu-user-binfmt, a recommendation that is not installed).
. "$(dirname "$0")/wine-env.sh"
if { [ -n "$(wine32_unusable_reason)" ] || [ "${CORVALE_32BIT_ROUTE:-}" = emulated ]; } &&
  ! dpkg-query -W -f='${Version}' qemu-user 2>/dev/null | grep -q '^1:\(8\|9\|[1-9][0-9]\)'; then
  echo "installing: qemu-user from bookworm-backports (32-bit programs through an emulator)"
  export DEBIAN_FRONTEND=noninteractive
  list=/etc/apt/sources.list.d/bookworm-backports.sources
  if ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' >"$list"
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends qemu-user/bookworm-backports >/dev/null
fi
route=$(wine32_route)
case $route in
  native) ;;
  emulated)
    if [ -z "$(wine32_unusable_reason)" ]; then
      echo "note: the 32-bit tests run through qemu-i386, as asked (CORVALE_32BIT_ROUTE=emulated)"
    else
      echo "note: this kernel refuses 32-bit programs; the 32-bit tests run them through qemu-i386"
    fi ;;
  *) echo "note: 32-bit programs cannot run here: ${route#none$'\n'}" ;;
esac

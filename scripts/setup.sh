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
  xvfb xauth xdotool imagemagick            # a display for windows, input and screenshots
  python3                                   # the merge tests' checkers (/usr/bin/python3)
  sqlite3 postgresql                        # the databases the merge's long table is loaded into
  time                                      # peak memory in the merge benchmark (/usr/bin/time)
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
# The 32-bit tests need a kernel that runs 32-bit programs; say so once when it does not
# (they are then reported as skipped, never as passed).
. "$(dirname "$0")/wine-env.sh"
why=$(wine32_unusable_reason)
[ -z "$why" ] || echo "note: 32-bit programs cannot run here: $why"

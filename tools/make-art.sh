#!/bin/bash
# Redraws the application icon and the hand cursor: builds tools/MakeArt.cpp and runs it,
# which rewrites res/Corvale.ico and res/Hand.cur (both committed; the build only reads them).
# Uses the machine's own C++ compiler, or the 64-bit MinGW one and Wine where there is none.
# Usage: tools/make-art.sh [output folder]   (default: res)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-res}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if command -v c++ >/dev/null 2>&1; then
  c++ -std=c++17 -O2 -Wall -Wextra -o "$work/make-art" tools/MakeArt.cpp
  "$work/make-art" "$out"
else
  x86_64-w64-mingw32-g++ -std=c++17 -O2 -Wall -Wextra -static -o "$work/make-art.exe" tools/MakeArt.cpp
  . scripts/wine-env.sh
  wine "$work/make-art.exe" "$(winepath -w "$out")"
fi

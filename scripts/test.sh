#!/bin/bash
# Builds both targets and runs every test: the 32-bit release build is compiled and its
# binary checked; the 64-bit build runs all tests under wine64 with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh i686
scripts/build.sh x86_64 -DCORVALE_I686_EXE="$PWD/build/i686/bin/Corvale.exe"
cd build/x86_64
ctest -j2 --output-on-failure --timeout 900

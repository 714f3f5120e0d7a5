#!/bin/bash
# Configures and builds one target: build.sh i686|x86_64 [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=$1
shift
cmake -S . -B "build/$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/$arch-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "build/$arch" -j2

#!/bin/bash
# Configures and builds one target into build/NAME: build.sh NAME [extra cmake arguments]
# NAME starts with the architecture: i686... or x86_64...
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
shift
case $name in
  i686*) arch=i686 ;;
  x86_64*) arch=x86_64 ;;
  *) echo "unknown target $name" >&2; exit 2 ;;
esac
cmake -S . -B "build/$name" -DCMAKE_TOOLCHAIN_FILE="cmake/$arch-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "build/$name" -j2

#!/bin/bash
# Builds the release: dist/i686/Corvale.exe (the 32-bit program we ship), dist/x86_64/Corvale.exe,
# corvale-merge beside each (CorvaleMerge.exe), all stripped, and dist/SHA256SUMS.
# Usage: release.sh [--clean]
#   The release has build folders of its own (build/ARCH-release, build/merge-ARCH-release),
#   apart from the developers' and the tests' ones, and rebuilds in them only what changed;
#   --clean removes them first, for a release built from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
clean=no
case ${1:-} in
  --clean) clean=yes ;;
  "") ;;
  *) echo "usage: $0 [--clean]" >&2; exit 2 ;;
esac
archs=(i686 x86_64)
if [ "$clean" = yes ]; then
  for arch in "${archs[@]}"; do rm -rf "build/$arch-release" "build/merge-$arch-release"; done
fi
scripts/setup.sh
scripts/build.sh i686-release -DCORVALE_TESTS=OFF >/dev/null
scripts/build.sh x86_64-release -DCORVALE_TESTS=OFF >/dev/null
# corvale-merge with the win32-thread runtime: the posix one imports GetTickCount64 (Vista and later).
for arch in "${archs[@]}"; do
  dir=build/merge-$arch-release
  toolchain=$PWD/merge/cmake/$arch-w64-mingw32-win32.cmake
  # CMake reads a toolchain only when it makes a build folder: a folder made with another one
  # is made again.
  if [ -f "$dir/CMakeCache.txt" ] && [ "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' \
    "$dir/CMakeCache.txt")" != "$toolchain" ]; then
    rm -rf "$dir"
  fi
  cmake -S merge -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCORVALE_MERGE_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  cmake --build "$dir" -j2 >/dev/null
done
rm -rf dist
mkdir -p dist/i686 dist/x86_64
i686-w64-mingw32-strip -o dist/i686/Corvale.exe build/i686-release/bin/Corvale.exe
x86_64-w64-mingw32-strip -o dist/x86_64/Corvale.exe build/x86_64-release/bin/Corvale.exe
i686-w64-mingw32-strip -o dist/i686/CorvaleMerge.exe build/merge-i686-release/CorvaleMerge.exe
x86_64-w64-mingw32-strip -o dist/x86_64/CorvaleMerge.exe build/merge-x86_64-release/CorvaleMerge.exe
(cd dist && sha256sum i686/Corvale.exe x86_64/Corvale.exe i686/CorvaleMerge.exe \
  x86_64/CorvaleMerge.exe >SHA256SUMS)
ls -l dist/i686/*.exe dist/x86_64/*.exe
cat dist/SHA256SUMS

#!/bin/bash
# Builds the release: dist/i686/Corvale.exe (the 32-bit program we ship), dist/x86_64/Corvale.exe,
# corvale-merge beside each (CorvaleMerge.exe), all stripped, and dist/SHA256SUMS.
# The same commit gives the same bytes wherever and whenever it is built (checked by
# scripts/check-reproducible.sh): the build's times are the commit's, the PE headers carry no
# time stamp, and no path of the build machine reaches the binaries.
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
# __DATE__ and __TIME__ (the About box's build time, the fatal error report's) are the
# commit's: GCC takes them from SOURCE_DATE_EPOCH, in UTC.
if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || [ -z "$SOURCE_DATE_EPOCH" ]; then
  echo "release.sh: not a git checkout: the release takes its time from the commit" >&2
  exit 2
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: the working tree differs from the commit: this release is not the commit's"
fi
# The epoch is in the flags too: make compares flags, not the environment, so a new commit's
# time compiles again what uses __DATE__ and __TIME__. Paths of this checkout are written as
# "." wherever the compiler would keep one. ld leaves the header's time stamp at 0, and strip
# writes the commit's time there (binutils take it from SOURCE_DATE_EPOCH); the header's
# checksum then follows from the bytes alone.
reproducible=(
  "-DCMAKE_C_FLAGS=-ffile-prefix-map=$PWD=. -DCORVALE_SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD=. -DCORVALE_SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp"
)
scripts/build.sh i686-release -DCORVALE_TESTS=OFF "${reproducible[@]}" >/dev/null
scripts/build.sh x86_64-release -DCORVALE_TESTS=OFF "${reproducible[@]}" >/dev/null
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
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${reproducible[@]}" >/dev/null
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

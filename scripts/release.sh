#!/bin/bash
# Builds the release: dist/i686/Corvale.exe (the 32-bit program we ship), dist/x86_64/Corvale.exe,
# corvale-merge beside each (CorvaleMerge.exe), all stripped, and dist/SHA256SUMS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh i686-release -DCORVALE_TESTS=OFF >/dev/null
scripts/build.sh x86_64-release -DCORVALE_TESTS=OFF >/dev/null
# corvale-merge with the win32-thread runtime: the posix one imports GetTickCount64 (Vista and later).
for arch in i686 x86_64; do
  rm -rf "build/merge-$arch-release"  # a toolchain is only read by a fresh build folder
  cmake -S merge -B "build/merge-$arch-release" -DCMAKE_BUILD_TYPE=Release -DCORVALE_MERGE_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/merge/cmake/$arch-w64-mingw32-win32.cmake" >/dev/null
  cmake --build "build/merge-$arch-release" -j2 >/dev/null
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

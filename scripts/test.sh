#!/bin/bash
# Builds both targets and runs every test. The release builds (32-bit, the one we ship, and
# 64-bit) are checked as binaries: machine, imports, resources, size. The test builds add
# stack protection and fortified string calls; the 32-bit one is compiled only (these kernels
# cannot run 32-bit programs), the 64-bit one runs every test under wine64 with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
scripts/build.sh i686-release -DCORVALE_TESTS=OFF
scripts/build.sh x86_64-release -DCORVALE_TESTS=OFF
scripts/build.sh i686 -DCORVALE_TESTS=OFF -DCORVALE_HARDENED=ON
scripts/build.sh x86_64 -DCORVALE_HARDENED=ON \
  -DCORVALE_RELEASE_EXES="i686=$root/build/i686-release/bin/Corvale.exe;x86_64=$root/build/x86_64-release/bin/Corvale.exe;i686+hardened=$root/build/i686/bin/Corvale.exe"
cd build/x86_64
ctest -j2 --output-on-failure --timeout 900

# corvale-merge (merge/, standard C++ only): natively with every test; for Windows with the test
# runtime (GoogleTest, a part of it under Wine) and with the release runtime (the program test).
# The i686 tests show as disabled where the kernel cannot run 32-bit code.
merge_build() {
  local name=$1
  shift
  cmake -S "$root/merge" -B "$root/build/merge-$name" "$@" >/dev/null
  cmake --build "$root/build/merge-$name" -j2
  (cd "$root/build/merge-$name" && ctest -j2 --output-on-failure --timeout 300)
}
merge_build native
for arch in x86_64 i686; do
  merge_build "$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-w64-mingw32.cmake"
  merge_build "$arch-w32" -DCORVALE_MERGE_UNIT_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/merge/cmake/$arch-w64-mingw32-win32.cmake"
done

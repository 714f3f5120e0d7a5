#!/bin/bash
# Builds what ships and runs every test, for both architectures.
#  - dist/i686/Corvale.exe (the 32-bit program we ship) and dist/x86_64/Corvale.exe, made by
#    scripts/release.sh exactly as released;
#  - a test build per architecture (stack protection and fortified string calls added), whose
#    GoogleTest programs run under Wine: the 64-bit ones through wine64, the 32-bit ones through
#    the 32-bit loader in a 64-bit prefix, as 64-bit Windows runs them;
#  - the end-to-end suites once more against each shipped executable, and the binary checks of
#    both (imports against the oldest Windows each is for).
# On a kernel that refuses 32-bit programs the 32-bit tests are reported as skipped, with the
# reason; they never pass without having run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
scripts/release.sh
status=0

# corvale-merge (merge/, standard C++ only): natively with every test; for 64-bit Windows with
# the test runtime (GoogleTest, a part of it under Wine); and for both architectures with the
# release runtime (the program test). The native one is built first: the main tests merge this
# build's reports with it.
merge_compile() {
  local name=$1
  shift
  cmake -S "$root/merge" -B "$root/build/merge-$name" "$@" >/dev/null
  cmake --build "$root/build/merge-$name" -j2
}
merge_test() {
  echo "=== corvale-merge, $1 build"
  (cd "$root/build/merge-$1" && ctest -j2 --output-on-failure --timeout 300 --no-tests=error) \
    || status=1
}
merge_compile native

archs=(x86_64 i686)
for arch in "${archs[@]}"; do
  # Tests are always configured on: a build folder left by another script must not make
  # this one find no tests.
  scripts/build.sh "$arch" -DCORVALE_TESTS=ON -DCORVALE_HARDENED=ON \
    -DCORVALE_SHIPPED_EXE="$root/dist/$arch/Corvale.exe" \
    -DCORVALE_MERGE_PROGRAM="$root/build/merge-native/corvale-merge"
done
. scripts/wine-env.sh
why32=$(wine32_unusable_reason)
for arch in "${archs[@]}"; do
  echo "=== tests of the $arch build"
  if [ "$arch" = i686 ] && [ -n "$why32" ]; then
    echo "The 32-bit tests will be reported as skipped: $why32."
  fi
  (cd "build/$arch" && ctest -j2 --output-on-failure --timeout 900 --no-tests=error) || status=1
done

merge_test native
merge_compile x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake"
merge_test x86_64
for arch in x86_64 i686; do
  merge_compile "$arch-w32" -DCORVALE_MERGE_UNIT_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/merge/cmake/$arch-w64-mingw32-win32.cmake"
  merge_test "$arch-w32"
done
[ -z "$why32" ] || echo "(the 32-bit tests were skipped: $why32)"
exit $status

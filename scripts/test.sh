#!/bin/bash
# Builds what ships and runs every test, for both architectures.
#  - dist/i686/Corvale.exe (the 32-bit program we ship) and dist/x86_64/Corvale.exe, made by
#    scripts/release.sh exactly as released, and the check that a clone of the commit elsewhere
#    builds the same bytes (scripts/check-reproducible.sh);
#  - a test build per architecture (stack protection and fortified string calls added), whose
#    GoogleTest programs run under Wine: the 64-bit ones through wine64, the 32-bit ones through
#    the 32-bit loader in a 64-bit prefix, as 64-bit Windows runs them;
#  - the end-to-end suites once more against each shipped executable, and the binary checks of
#    both (imports against the oldest Windows each is for).
# 32-bit code runs natively where the kernel runs it, and through qemu-i386 in a namespace of
# its own where the kernel refuses it (scripts/emulate32.sh); only where neither works are the
# 32-bit tests reported as skipped, with the reason. They never pass without having run.
# The 32-bit suites run beside the 64-bit ones, each on a display of its own; their output
# follows when each has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
. scripts/wine-env.sh
route_info=$(wine32_route)
route32=${route_info%%$'\n'*}
why32=
case $route32 in
  native) echo "=== the 32-bit tests run natively (this kernel runs 32-bit code)" ;;
  emulated)
    if [ "${CORVALE_32BIT_ROUTE:-}" = emulated ] && [ -z "$(wine32_unusable_reason)" ]; then
      reason="asked for by CORVALE_32BIT_ROUTE=emulated"
    else
      reason="this kernel refuses 32-bit code"
    fi
    echo "=== the 32-bit tests run through the emulator ($("$(command -v qemu-i386)" --version | head -1),"\
      "registered in a binfmt_misc private to their namespace; $reason)" ;;
  *)
    why32=${route_info#*$'\n'}
    echo "=== the 32-bit tests will be reported as skipped: $why32" ;;
esac
# Runs a command that may start 32-bit programs: through the emulator where that is the route.
run32() {
  if [ "$route32" = emulated ]; then scripts/emulate32.sh "$@"; else "$@"; fi
}

scripts/release.sh
logs=$root/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
# The release just built is the commit's to the byte: a clone of the commit elsewhere builds
# the same (two clones where this checkout has changes of its own; about a minute each).
start=$SECONDS
reproducible=yes
scripts/check-reproducible.sh dist >"$logs/reproducible.log" 2>&1 || reproducible=no
echo "=== the release is reproducible: $reproducible ($((SECONDS - start)) s)"
[ "$reproducible" = yes ] || cat "$logs/reproducible.log"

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
merge_compile native

# The displays: each architecture's suite has its own, so both can run at once (a second
# checkout's run beside this one picks others: CORVALE_TEST_DISPLAYS="100 103").
read -r d64 d32 <<<"${CORVALE_TEST_DISPLAYS:-90 93}"
declare -A display=([x86_64]=$d64 [i686]=$d32)
# Through the emulator 32-bit code runs about five times slower, but a suite's waits are not
# all its own work: three times the time limits.
declare -A scale=([x86_64]=1 [i686]=1)
[ "$route32" != emulated ] || scale[i686]=3
for arch in x86_64 i686; do
  # Tests are always configured on: a build folder left by another script must not make
  # this one find no tests.
  scripts/build.sh "$arch" -DCORVALE_TESTS=ON -DCORVALE_HARDENED=ON \
    -DCORVALE_TEST_DISPLAY="${display[$arch]}" -DCORVALE_TEST_TIME_SCALE="${scale[$arch]}" \
    -DCORVALE_SHIPPED_EXE="$root/dist/$arch/Corvale.exe" \
    -DCORVALE_MERGE_PROGRAM="$root/build/merge-native/corvale-merge"
done
merge_compile x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake"
for arch in x86_64 i686; do
  merge_compile "$arch-w32" -DCORVALE_MERGE_UNIT_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/merge/cmake/$arch-w64-mingw32-win32.cmake"
done

# One CTest run, its output kept in build/test-logs/NAME.log: ctest_run NAME DIR JOBS TIMEOUT.
ctest_run() {
  local name=$1 dir=$2 jobs=$3 timeout=$4 start=$SECONDS rc=0
  (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout "$timeout" --no-tests=error) \
    >"$logs/$name.log" 2>&1 || rc=$?
  echo "$((SECONDS - start))" >"$logs/$name.seconds"
  return $rc
}

# The 32-bit suites, in the background: the main i686 build's, then CorvaleMerge.exe's.
(
  rc=0
  run32 bash -c "$(declare -f ctest_run); logs=$logs; ctest_run i686 build/i686 2 $((900 * ${scale[i686]}))" || rc=1
  run32 bash -c "$(declare -f ctest_run); logs=$logs; ctest_run merge-i686-w32 build/merge-i686-w32 2 300" || rc=1
  exit $rc
) &
pid32=$!

status=0
show() {
  echo "=== $1 ($(cat "$logs/$2.seconds") s)"
  cat "$logs/$2.log"
}
ctest_run x86_64 build/x86_64 2 900 || status=1
show "tests of the x86_64 build" x86_64
for name in native x86_64 x86_64-w32; do
  ctest_run "merge-$name" "build/merge-$name" 2 300 || status=1
  show "corvale-merge, $name build" "merge-$name"
done
wait $pid32 || status=1
show "tests of the i686 build (32-bit)" i686
show "corvale-merge, i686-w32 build (32-bit)" merge-i686-w32

# The closing lines: how many tests ran, passed, failed and were skipped, the 32-bit ones apart.
# CTest's summary line gives the total and the failures; each skipped test is listed once.
count() {
  local total failed skipped
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/$1.log" | tail -1)
  failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$logs/$1.log" | tail -1)
  skipped=$(grep -c '(Skipped)$' "$logs/$1.log" || true)
  echo "${total:-0} ${failed:-0} $skipped"
}
echo "=== summary"
all_passed=0 all_failed=0 all_skipped=0
for name in x86_64 merge-native merge-x86_64 merge-x86_64-w32 i686 merge-i686-w32; do
  read -r total failed skipped < <(count "$name")
  [ "$total" -gt 0 ] || { failed=1; status=1; }
  ran=$((total - skipped))
  printf '%-18s %3d run, %3d passed, %d failed, %d skipped (%s s)\n' "$name" "$ran" \
    "$((ran - failed))" "$failed" "$skipped" "$(cat "$logs/$name.seconds")"
  all_passed=$((all_passed + ran - failed))
  all_failed=$((all_failed + failed))
  all_skipped=$((all_skipped + skipped))
  case $name in i686 | merge-i686-w32)
    ran32=$((${ran32:-0} + ran)) skipped32=$((${skipped32:-0} + skipped)) ;;
  esac
done
case $route32 in
  native) how="natively" ;;
  emulated) how="through the emulator" ;;
  *) how="nowhere: $why32" ;;
esac
echo "32-bit tests (i686 and i686-w32): $ran32 ran $how, $skipped32 skipped"
echo "release reproducible (scripts/check-reproducible.sh): $reproducible"
[ "$reproducible" = yes ] || status=1
echo "tests: $all_passed passed, $all_failed failed, $all_skipped skipped"
exit $status

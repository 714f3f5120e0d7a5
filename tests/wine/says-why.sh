#!/bin/bash
# A Windows program of the suite that prints nothing is followed by its exit status and what
# Wine said (run-program.sh), through the loader the build runs its tests with:
#   says-why.sh RUNNER CORVALE_EXE TEST_PROGRAM_EXE
# where RUNNER is the build's run64.sh or run32.sh. Each case checks the note and that the
# exit status is passed on.
runner=$1 corvale=$2 program=$3
failed=0
# check NAME EXPECTED_STATUS NOTE_EXPECTED PATTERN... -- COMMAND...: the output of COMMAND
# through the runner, its status, and the lines that must (or, with "no", must not) be there.
check() {
  local name=$1 want=$2 note=$3
  shift 3
  local patterns=()
  while [ "$1" != -- ]; do patterns+=("$1"); shift; done
  shift
  local output rc
  output=$("$runner" "$@" 2>&1)
  rc=$?
  [ "$rc" = 77 ] && { echo "$output"; exit 77; }
  if [ "$rc" != "$want" ]; then
    echo "FAILED $name: exit status $rc, expected $want"; failed=1
  fi
  if [ "$note" = yes ] && ! grep -q "ended with exit status $want (0x.*) and printed nothing" <<<"$output"; then
    echo "FAILED $name: no note of the exit status"; failed=1
  fi
  if [ "$note" = no ] && grep -q "printed nothing" <<<"$output"; then
    echo "FAILED $name: a note for a program that printed"; failed=1
  fi
  for p in "${patterns[@]}"; do
    grep -q -- "$p" <<<"$output" || { echo "FAILED $name: no line with: $p"; failed=1; }
  done
  echo "--- $name (exit status $rc):"
  echo "$output"
}
dir=$(dirname "$program")
check "a program that does not exist" 53 yes "Wine said:" "failed to open" \
  -- "$dir/no-such-program.exe"
check "a program that starts and prints nothing" 1 yes "Wine said" \
  -- "$corvale" 'Z:\no such folder\report.txt'
check "a program that prints only on its error output" 3 no "only-err" \
  -- cmd /c "echo only-err 1>&2 & exit /b 3"
check "a program that prints" 0 no "Running 0 tests" \
  -- "$program" --gtest_filter=NoSuchTest.NoSuchCase
exit $failed

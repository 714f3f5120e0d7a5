#!/bin/bash
# The banned string calls do not compile in the program's own sources: each probe target
# (BannedCallProbe.cpp with one call, built with the flags of the program's libraries) must
# fail with the compiler naming that call as poisoned, and the probe without a banned call
# must build.
# Usage: banned-calls.sh CMAKE BUILD_DIR CALL...
set -u
cmake=$1 build=$2
shift 2
fail=0
out=$("$cmake" --build "$build" --target banned_call_probe 2>&1) \
  || { echo "FAIL the probe without a banned call does not build:"; echo "$out"; fail=1; }
for call in "$@"; do
  if out=$("$cmake" --build "$build" --target "banned_call_probe_$call" 2>&1); then
    echo "FAIL $call compiles"
    fail=1
  elif ! grep -q "attempt to use poisoned \"$call\"" <<<"$out"; then
    echo "FAIL $call does not compile, but not for the ban:"
    echo "$out"
    fail=1
  else
    echo "ok   $call: attempt to use poisoned \"$call\""
  fi
done
exit $fail

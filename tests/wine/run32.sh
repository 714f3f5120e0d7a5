#!/bin/bash
# Runs a 32-bit Windows program under Wine's 32-bit loader, in the tests' 64-bit prefix, as
# 64-bit Windows runs it (WoW64). Where this machine cannot run 32-bit programs at all, ends
# with exit code 77, which CTest reports as skipped, and one line that says why: a 32-bit test
# never passes without having run. A program that prints nothing is followed by its exit status
# and what Wine said (run-program.sh).
. "$(dirname "$0")/../../scripts/wine-env.sh"
why=$(wine32_unusable_reason)
if [ -n "$why" ]; then
  echo "SKIPPED: $why"
  exit 77
fi
exec "$(dirname "$0")/run-program.sh" "$WINE32_LOADER" "$@"

#!/bin/bash
# Runs a Windows program of the suite under the Wine loader named first:
#   run-program.sh LOADER PROGRAM [ARGUMENTS...]
# Its output and Wine's pass through as they come, and its exit status is this script's. A
# program that ends having printed nothing, on either output (it did not start, or died before
# its first line), is followed by its exit status and what Wine said meanwhile, so that a failed run can be read
# without running it again. The loader's own complaints (a library that cannot be loaded) are
# asked for even where WINEDEBUG turns the rest off.
loader=$1
shift
export WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+module
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# Wine's messages go to a file as well as to the error output; the copy is complete once the
# program's output has ended and its tee with it.
"$loader" "$@" 2> >(tee "$err" >&2) | tee "$out"
rc=${PIPESTATUS[0]}
wait
# Its own error output counts as printing; Wine's lines (its loader's "wine: ..." and the
# debug channels' "0024:err:module:...") do not.
wine_line='^(wine: |([0-9a-f]{4}:)?(err|fixme|warn|trace):)'
if [ ! -s "$out" ] && ! grep -qvE "$wine_line" "$err"; then
  {
    printf '%s ended with exit status %d (0x%08X) and printed nothing.\n' "${1##*/}" "$rc" \
      "$(((rc + 0x100000000) % 0x100000000))"
    if [ -s "$err" ]; then
      echo "Wine said:"
      cat "$err"
    else
      echo "Wine said nothing."
    fi
  } >&2
fi
exit "$rc"

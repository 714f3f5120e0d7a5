#!/bin/bash
# Runs a 64-bit Windows program of the suite under Wine's 64-bit loader (run-program.sh).
exec "$(dirname "$0")/run-program.sh" /usr/lib/wine/wine64 "$@"

#!/bin/bash
# Checks that the libraries link in one direction, as their headers include: no library needs
# a symbol that a library above it defines. Include folders cannot show such a cycle (a header
# below can declare what only the layer above defines); the symbol tables do.
# Usage: link-direction.sh NM NAME=LIBRARY [NAME=LIBRARY ...]   (lowest layer first)
set -u
nm=$1
shift
fail=0
bad() { echo "FAIL $*"; fail=1; }
# Demangled for the message only; the names compared are the linker's own.
filt=${nm%nm}c++filt
command -v "$filt" >/dev/null || filt=cat

defined_in() { "$nm" -g --defined-only "$1" | awk 'NF == 3 {print $3}' | sort -u; }
undefined_in() { "$nm" -u "$1" | awk '$1 == "U" {print $2}' | sort -u; }

layers=("$@")
for ((i = 0; i < ${#layers[@]}; i++)); do
  name=${layers[i]%%=*} lib=${layers[i]#*=}
  [ -f "$lib" ] || { bad "$lib: missing"; continue; }
  needed=$(undefined_in "$lib")
  # An archive that lists nothing it needs was not read: nothing would be checked.
  [ -n "$needed" ] || bad "$name ($lib): no undefined symbols read with $nm"
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    above=${layers[j]%%=*} above_lib=${layers[j]#*=}
    [ -f "$above_lib" ] || continue
    while read -r symbol; do
      [ -n "$symbol" ] || continue
      bad "$name needs $(echo "$symbol" | "$filt"), which $above defines ($above_lib)"
    done < <(comm -12 <(echo "$needed") <(defined_in "$above_lib"))
  done
done
[ "$fail" -ne 0 ] || echo "link direction: ${layers[*]%%=*}: no library needs one above it"
exit $fail

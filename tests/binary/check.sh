#!/bin/bash
# Checks a built Corvale.exe: GUI subsystem, only Windows system DLLs imported, manifest and
# version resource present. Usage: check.sh Corvale.exe [objdump] [more Corvale.exe ...]
set -u
exe=$1
objdump=${2:-objdump}
shift 2 || shift $#
fail=0
check_one() {
  local f=$1 dump
  dump=$("$objdump" -p "$f") || { echo "FAIL $f: objdump failed"; return 1; }
  grep -q "Subsystem.*(Windows GUI)" <<<"$dump" || { echo "FAIL $f: not a GUI program"; fail=1; }
  # Windows' own DLLs only: no C++ runtime, no MinGW DLLs beside the program.
  local allowed='^(kernel32|user32|gdi32|comdlg32|shell32|advapi32|ws2_32|comctl32|msvcrt|ntdll)\.dll$'
  while read -r dll; do
    if ! grep -qiE "$allowed" <<<"$dll"; then echo "FAIL $f: imports $dll"; fail=1; fi
  done < <(grep "DLL Name:" <<<"$dump" | awk '{print $3}')
  # Resources: type 24 (manifest) and type 16 (version) with the version 1.0.1.9.
  local rsrc
  rsrc=$(LC_ALL=C tr -d '\000' <"$f")
  grep -q "Microsoft.Windows.Common-Controls" <<<"$rsrc" || { echo "FAIL $f: no manifest"; fail=1; }
  grep -q "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" <<<"$rsrc" || { echo "FAIL $f: no Windows 10 entry"; fail=1; }
  grep -q "VS_VERSION_INFO" <<<"$rsrc" || { echo "FAIL $f: no version resource"; fail=1; }
  grep -q "FileVersion1.0.1.9" <<<"$rsrc" || { echo "FAIL $f: version is not 1.0.1.9"; fail=1; }
  echo "checked $f: $(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
}
for f in "$exe" "$@"; do check_one "$f"; done
exit $fail

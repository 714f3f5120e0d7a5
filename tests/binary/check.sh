#!/bin/bash
# Checks built Corvale.exe files: the right machine, GUI subsystem, only Windows system DLLs
# imported, the manifest and the version resource 1.0.1.9, and the size budget once stripped.
# Usage: check.sh OBJDUMP STRIP ARCH=PATH [ARCH=PATH ...]   (ARCH: i686 or x86_64; ARCH+hardened
# also checks that the stack protector and the fortified calls were compiled in)
set -u
objdump=$1 strip=$2
shift 2
fail=0
bad() { echo "FAIL $*"; fail=1; }
check_one() {
  local arch=${1%+hardened} f=$2 dump format budget
  if [ "$1" != "$arch" ]; then
    "$objdump" -t "$f" | grep -q "__stack_chk_fail" || bad "$f: no stack protector"
    "$objdump" -t "$f" | grep -qE " _+chk_fail$" || bad "$f: no fortified calls"
  fi
  [ -f "$f" ] || { bad "$f: missing"; return; }
  dump=$("$objdump" -p "$f") || { bad "$f: objdump failed"; return; }
  case $arch in
    i686) format=pei-i386; budget=$((96 * 1024)) ;;
    x86_64) format=pei-x86-64; budget=$((128 * 1024)) ;;
    *) bad "$f: unknown architecture $arch"; return ;;
  esac
  grep -q "file format $format" <<<"$dump" || bad "$f: not $format"
  grep -q "Subsystem.*(Windows GUI)" <<<"$dump" || bad "$f: not a GUI program"
  # Windows' own DLLs only: no C++ runtime, no MinGW DLLs beside the program.
  local allowed='^(kernel32|user32|gdi32|comdlg32|shell32|advapi32|ws2_32|comctl32|msvcrt)\.dll$'
  local dlls
  dlls=$(grep "DLL Name:" <<<"$dump" | awk '{print $3}')
  for dll in $dlls; do grep -qiE "$allowed" <<<"$dll" || bad "$f: imports $dll"; done
  # Resources: the manifest (with the Windows 10 compatibility entry) and the version 1.0.1.9
  # (UTF-16 in the file: read with the zero bytes taken out).
  local text
  text=$(LC_ALL=C tr -d '\000' <"$f")
  grep -q "Microsoft.Windows.Common-Controls" <<<"$text" || bad "$f: no manifest"
  grep -q "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" <<<"$text" || bad "$f: no Windows 10 entry"
  grep -q "VS_VERSION_INFO" <<<"$text" || bad "$f: no version resource"
  grep -q "FileVersion1.0.1.9" <<<"$text" || bad "$f: file version is not 1.0.1.9"
  grep -q "ProductVersion1.0.1.9" <<<"$text" || bad "$f: product version is not 1.0.1.9"
  local stripped size
  stripped=$(mktemp)
  "$strip" -o "$stripped" "$f"
  size=$(stat -c %s "$stripped")
  rm -f "$stripped"
  [ "$size" -le "$budget" ] || bad "$f: $size bytes stripped, budget $budget"
  echo "$arch $f: $size bytes stripped (budget $budget); imports: $(tr '\n' ' ' <<<"$dlls")"
}
for pair in "$@"; do check_one "${pair%%=*}" "${pair#*=}"; done
exit $fail

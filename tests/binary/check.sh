#!/bin/bash
# Checks built Corvale.exe files: the right machine, GUI subsystem, only Windows system DLLs
# imported, the manifest and the version resource, and the size budget once stripped.
# Usage: check.sh OBJDUMP STRIP VERSION ARCH=PATH [ARCH=PATH ...]   (ARCH: i686 or x86_64;
#   VERSION: the project's, e.g. 1.0.1.9)
#   ARCH+hardened also checks that the stack protector and the fortified calls were compiled in;
#   ARCH+shipped (a release executable) also checks that it loads on the oldest Windows it is
#   for: every import is in import-floor.txt with a first version no newer than that floor, and
#   the header's OS and subsystem versions are no newer either.
set -u
objdump=$1 strip=$2 version=$3
shift 3
here=$(dirname "$0")
floor_table=$here/import-floor.txt
fail=0
bad() { echo "FAIL $*"; fail=1; }
# The oldest Windows each release is for, as an NT version: the 32-bit one Windows 2000,
# the 64-bit one XP x64.
floor_of() { case $1 in i686) echo 5.0 ;; x86_64) echo 5.2 ;; esac; }
# Prints "DLL FUNCTION" for every function the file imports (DLL in upper case).
imports_of() {
  awk '/DLL Name:/ {dll = toupper($3)}
       /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ && dll != "" {print dll, $3}' <<<"$1"
}
# True when NT version $1 is newer than $2.
newer_than() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a + 0 > b + 0)}'; }
check_floor() {
  local arch=$1 f=$2 dump=$3 floor dll fn version major minor n=0
  floor=$(floor_of "$arch")
  [ -f "$floor_table" ] || { bad "$floor_table: missing"; return; }
  while read -r dll fn; do
    n=$((n + 1))
    version=$(awk -v d="$dll" -v n="$fn" '!/^#/ && toupper($1) == d && $2 == n {print $3; exit}' \
      "$floor_table")
    if [ -z "$version" ]; then
      bad "$f: imports $dll $fn, which import-floor.txt does not list"
    elif newer_than "$version" "$floor"; then
      bad "$f: imports $dll $fn, first in Windows NT $version, newer than its floor $floor"
    fi
  done < <(imports_of "$dump")
  # No import read at all means objdump's layout was not understood: nothing was checked.
  [ "$n" -gt 0 ] || bad "$f: no imports read from objdump -p"
  for field in OSystem Subsystem; do
    major=$(awk -v k="Major${field}Version" '$1 == k {print $2}' <<<"$dump")
    minor=$(awk -v k="Minor${field}Version" '$1 == k {print $2}' <<<"$dump")
    if [ -z "$major" ] || newer_than "$major.$minor" "$floor"; then
      bad "$f: header asks for ${field} version $major.$minor, newer than its floor $floor"
    fi
  done
}
# Every manifest in the file must be well-formed XML: Windows refuses to start a program whose
# manifest it cannot read. The process's own (Tarnwick.Corvale) declares it system-DPI aware in
# the 2005 namespace, inside the asm.v3 application element.
check_manifests() {
  local out
  out=$(python3 - "$1" <<'PY'
import re, sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
docs = re.findall(rb'<\?xml .*?</assembly>', data, re.S)
if not docs:
    print('no manifest found')
names = []
for doc in docs:
    try:
        root = ET.fromstring(doc)
    except ET.ParseError as e:
        print('a manifest is not well-formed XML: %s' % e)
        continue
    ident = root.find('{urn:schemas-microsoft-com:asm.v1}assemblyIdentity')
    name = ident.get('name') if ident is not None else '?'
    names.append(name)
    if name != 'Tarnwick.Corvale':
        continue
    path = ('{urn:schemas-microsoft-com:asm.v3}application/'
            '{urn:schemas-microsoft-com:asm.v3}windowsSettings/'
            '{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware')
    found = root.findall(path)
    if [e.text for e in found] != ['true']:
        print('the process manifest does not declare dpiAware true (found %r)' %
              [e.text for e in found])
if 'Tarnwick.Corvale' not in names:
    print('no process manifest (Tarnwick.Corvale) among %r' % names)
PY
  ) || out="python3 failed: $out"
  [ -z "$out" ] || bad "$1: $out"
}
check_one() {
  local arch=${1%+*} f=$2 dump format budget
  if [ "$1" = "$arch+hardened" ]; then
    "$objdump" -t "$f" | grep -q "__stack_chk_fail" || bad "$f: no stack protector"
    "$objdump" -t "$f" | grep -qE " _+chk_fail$" || bad "$f: no fortified calls"
  fi
  [ -f "$f" ] || { bad "$f: missing"; return; }
  dump=$("$objdump" -p "$f") || { bad "$f: objdump failed"; return; }
  case $arch in
    i686) format=pei-i386; budget=$((80 * 1024)) ;;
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
  # Resources: the manifest (with the Windows 10 compatibility entry) and the version
  # (UTF-16 in the file: read with the zero bytes taken out).
  local text
  text=$(LC_ALL=C tr -d '\000' <"$f")
  grep -q "Microsoft.Windows.Common-Controls" <<<"$text" || bad "$f: no manifest"
  grep -q "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" <<<"$text" || bad "$f: no Windows 10 entry"
  grep -q "VS_VERSION_INFO" <<<"$text" || bad "$f: no version resource"
  grep -qF "FileVersion$version" <<<"$text" || bad "$f: file version is not $version"
  grep -qF "ProductVersion$version" <<<"$text" || bad "$f: product version is not $version"
  grep -qF "version=\"$version\"" <<<"$text" || bad "$f: manifest version is not $version"
  # Without a requested execution level, 64-bit Windows runs the 32-bit program as a legacy
  # one and quietly redirects a report written into a protected folder to the VirtualStore.
  grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<<"$text" \
    || bad "$f: manifest does not ask for asInvoker"
  check_manifests "$f"
  [ "$1" != "$arch+shipped" ] || check_floor "$arch" "$f" "$dump"
  local stripped size
  stripped=$(mktemp)
  "$strip" -o "$stripped" "$f" || { bad "$f: strip failed"; rm -f "$stripped"; return; }
  size=$(stat -c %s "$stripped")
  rm -f "$stripped"
  # The budget is the release's (optimised across files); a test build only reports its size.
  [ "$1" = "$arch+hardened" ] || [ "$size" -le "$budget" ] \
    || bad "$f: $size bytes stripped, budget $budget"
  echo "$arch $f: $size bytes stripped (budget $budget); imports: $(tr '\n' ' ' <<<"$dlls")"
}
for pair in "$@"; do check_one "${pair%%=*}" "${pair#*=}"; done
exit $fail

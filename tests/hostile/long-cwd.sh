#!/bin/bash
# Hostile machine: a current folder longer than MAX_PATH. Windows programs cannot be started
# in such a folder (CreateProcess refuses it), so the case is run from the Unix side, where a
# user's shell can stand in one: Wine then starts the program in the Windows folder. Corvale
# must still write the complete report, with its true current folder.
# Usage: long-cwd.sh CORVALE_EXE WORK_DIR
set -eu
. "$(dirname "$0")/../../scripts/wine-env.sh"
exe=$1 work=$2
wine_skip_unless_runnable "$exe"
rm -rf "$work"
deep=$work
while [ ${#deep} -le 300 ]; do deep=$deep/$(printf 'c%.0s' $(seq 60)); done
mkdir -p "$deep"
report=$work/long-cwd.txt
(cd "$deep" && wine_run "$exe" "$(winepath -w "$report")" </dev/null >/dev/null 2>&1) && rc=0 || rc=$?
fail=0
[ "$rc" -eq 0 ] || { echo "FAIL exit code $rc"; fail=1; }
sep=$(printf -- '-%.0s' $(seq 69))
[ "$(grep -c "^$sep"$'\r'"\$" "$report")" -eq 7 ] || { echo "FAIL not 7 separators"; fail=1; }
for c in General BIOS Socket Environment Disk Miscellaneous; do
  grep -q "^\[$c Information\]"$'\r'"\$" "$report" || { echo "FAIL no $c header"; fail=1; }
done
# The current folder line names the folder the program really ran in.
cwd_line=$(grep -a $'^\t Current: ' "$report" | tr -d '\r')
[ "$cwd_line" = $'\t Current: C:\\windows' ] || { echo "FAIL current folder line: $cwd_line"; fail=1; }
[ $fail -eq 0 ] && echo "long current folder (${#deep} characters): complete report, exit 0"
exit $fail

#!/bin/bash
# The same commit end to end: Corvale.exe writes a report in each of the given prefixes (their
# wine servers already running), and merge-check.py merges them all with corvale-merge and
# checks that the merge followed every line.
# Usage: merge-reports.sh CORVALE_EXE WORK_DIR PREFIX...
# CORVALE_MERGE_PROGRAM names the native corvale-merge; without it the test fails.
set -u
. "$(dirname "$0")/../../scripts/wine-env.sh"
exe=$1 work=$2
shift 2
merge=${CORVALE_MERGE_PROGRAM:-}
if [ ! -x "$merge" ]; then
  echo "FAIL no corvale-merge at '$merge': configure with -DCORVALE_MERGE_PROGRAM=<the native" \
    "build's corvale-merge> (scripts/test.sh does)"
  exit 1
fi
wine_skip_unless_runnable "$exe"
rm -rf "$work"
mkdir -p "$work"
reports=()
for prefix in "$@"; do
  report=$work/$(basename "$prefix").txt
  # Report mode takes a Windows path: the root folder is Z:.
  WINEPREFIX=$prefix wine_run "$exe" "Z:${report//\//\\}" </dev/null >/dev/null 2>&1 && rc=0 || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL report mode in $prefix: exit code $rc"; exit 1; }
  reports+=("$report")
done
exec /usr/bin/python3 "$(dirname "$0")/merge-check.py" "$merge" "${reports[@]}"

#!/bin/bash
# Checks that the release is reproducible: scripts/release.sh, run in fresh clones of this
# commit in folders of other names and lengths, at another time, in another time zone and
# locale, must give the same dist/SHA256SUMS. Each clone's binaries must also hold the
# commit's date and time (GCC's __DATE__ and __TIME__ from SOURCE_DATE_EPOCH, in UTC) and no
# trace of the folder they were built in.
# Usage: scripts/check-reproducible.sh [DIST]
#   DIST: a dist/ folder that release.sh has just built from this checkout. When the checkout
#   is exactly the commit (no change, no untracked file), one clone is built and compared
#   with it; otherwise, or without DIST, two clones are built and compared with each other.
# About a minute per release build on an idle machine of two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=${1:-}
commit=$(git rev-parse HEAD)
epoch=$(git log -1 --format=%ct "$commit")
work=$(mktemp -d "${TMPDIR:-/tmp}/corvale-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL $*"; fail=1; }

# Builds the release in a clone of the commit at $work/$1/corvale; extra arguments are
# environment settings for the build. Prints the clone's folder.
build_clone() {
  local dir=$work/$1/corvale
  shift
  mkdir -p "$(dirname "$dir")"
  git clone -q --shared --no-checkout "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  if ! (cd "$dir" && env "$@" bash scripts/release.sh >"$dir.log" 2>&1); then
    echo "FAIL release.sh in $dir:" >&2
    tail -20 "$dir.log" >&2
    return 1
  fi
  echo "$dir"
}

# The checks of one clone's binaries.
check_clone() {
  local dir=$1 f day time
  day=$(LC_ALL=C date -u -d "@$epoch" '+%b %e %Y')
  time=$(LC_ALL=C date -u -d "@$epoch" '+%H:%M:%S')
  grep -aqF "$day" "$dir/dist/i686/Corvale.exe" || bad "$dir: no build date \"$day\" (the commit's)"
  grep -aqF "$time" "$dir/dist/i686/Corvale.exe" || bad "$dir: no build time $time (the commit's)"
  for f in "$dir"/dist/*/*.exe; do
    # The folder's name is unique to this run: wherever it shows, a path got in.
    if grep -aqF "$(basename "$(dirname "$dir")")" "$f"; then
      bad "$f holds the path of its build folder"
    fi
  done
}

if [ -n "$dist" ] && [ -z "$(git status --porcelain)" ]; then
  [ -f "$dist/SHA256SUMS" ] || { echo "FAIL $dist/SHA256SUMS: missing"; exit 1; }
  case $dist in /*) first=$dist ;; *) first=$root/$dist ;; esac
  second=$(build_clone "second-$RANDOM-checkout-of-$(basename "$root")" \
    TZ=Asia/Kathmandu LC_ALL=C.UTF-8) || exit 1
  check_clone "$second"
  second=$second/dist
  echo "this checkout's release ($dist) against a clone's"
else
  [ -z "$dist" ] || echo "note: the checkout differs from the commit: two clones are built"
  one=$(build_clone "one-$RANDOM" TZ=UTC) || exit 1
  two=$(build_clone "second-$RANDOM-checkout" TZ=Asia/Kathmandu LC_ALL=C.UTF-8) || exit 1
  check_clone "$one"
  check_clone "$two"
  first=$one/dist second=$two/dist
  echo "two clones' releases, one after the other"
fi
echo "commit $commit, its time $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') UTC"
if ! diff -u "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  bad "the release differs between the two builds"
  for f in i686/Corvale.exe x86_64/Corvale.exe i686/CorvaleMerge.exe x86_64/CorvaleMerge.exe; do
    echo "$f: $(cmp -l "$first/$f" "$second/$f" 2>/dev/null | wc -l) bytes differ"
  done
fi
cat "$second/SHA256SUMS"
[ "$fail" = 0 ] || exit 1
echo "PASS: the same bytes ($SECONDS s)"

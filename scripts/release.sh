#!/bin/bash
# Builds the release: dist/i686/Corvale.exe (the 32-bit program we ship), dist/x86_64/Corvale.exe,
# both stripped, and dist/SHA256SUMS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh i686-release -DCORVALE_TESTS=OFF >/dev/null
scripts/build.sh x86_64-release -DCORVALE_TESTS=OFF >/dev/null
rm -rf dist
mkdir -p dist/i686 dist/x86_64
i686-w64-mingw32-strip -o dist/i686/Corvale.exe build/i686-release/bin/Corvale.exe
x86_64-w64-mingw32-strip -o dist/x86_64/Corvale.exe build/x86_64-release/bin/Corvale.exe
(cd dist && sha256sum i686/Corvale.exe x86_64/Corvale.exe >SHA256SUMS)
ls -l dist/i686/Corvale.exe dist/x86_64/Corvale.exe
cat dist/SHA256SUMS

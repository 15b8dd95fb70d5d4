#!/usr/bin/env bash
# Builds the programs and runs the installer on a fresh demo game
# directory: a copy of the sample NETHACK.CNF in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build -DBUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

rm -rf build/demo
mkdir -p build/demo
cp sample/NETHACK.CNF build/demo/
cd build/demo
echo "Demo game directory: $(pwd)"
status=0
../dist/install || status=$?
echo
echo "install ended with status $status.  The directory now holds:"
ls -l
exit "$status"

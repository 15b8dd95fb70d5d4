#!/usr/bin/env bash
# Builds everything and runs every test: unit, terminal, file-fault,
# fuzzing and DOSBox tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Warnings are errors here, and a part of the suite that cannot be built
# (a missing tool) fails the run instead of being skipped.
cmake -S . -B build -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON -DGLYPHIX_COMPLETE=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"

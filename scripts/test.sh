#!/usr/bin/env bash
# Builds everything and runs every test: unit, terminal, file-fault,
# fuzzing, DOSBox, FreeDOS and archive tests; then the POSIX tests again on
# the portable POSIX layer, built by clang.
#   scripts/test.sh [--freedos DIR]
# DIR holds FreeDOS and the 8086 emulator for the FreeDOS tests (see the
# README); without it they are skipped, saying what is missing, unless a
# build folder from an earlier run names one.
set -euo pipefail
freedos=()
while [ $# -gt 0 ]; do
    case $1 in
        --freedos) freedos=(-DGLYPHIX_FREEDOS_DIR="$(cd "$2" && pwd)"); shift 2 ;;
        *) echo "usage: $0 [--freedos DIR]" >&2; exit 2 ;;
    esac
done
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Warnings are errors here, and a part of the suite that cannot be built
# (a missing tool) fails the run instead of being skipped.
cmake -S . -B build -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON -DGLYPHIX_COMPLETE=ON "${freedos[@]}" >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")

# The POSIX tests once more, built by clang, on a POSIX layer that takes
# every portable fallback and is compiled for plain POSIX.1-2008, so that
# a Linux-only call there, or code that only GCC takes, fails to build.
# The DOS programs and the fuzzer do not change with it and are left out.
cmake -S . -B build-portable-clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON \
      -DGLYPHIX_POSIX_FALLBACKS=ON -DBUILD_DOS=OFF -DBUILD_FUZZER=OFF >/dev/null
cmake --build build-portable-clang -j"$(nproc)"
(cd build-portable-clang && ctest --output-on-failure -j"$(nproc)")

#!/usr/bin/env bash
# Builds everything and runs every test: unit, terminal, file-fault,
# fuzzing, DOSBox, FreeDOS and archive tests; then the POSIX tests again on
# the portable POSIX layer, built by clang; then the builds for the other
# processors with their tests (scripts/cross.sh).  What the build and the tests
# print goes to log files; the script ends with one summary of both
# passes, naming any test that failed and where the logs are.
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
FIRST_PASS=(-DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON -DGLYPHIX_COMPLETE=ON "${freedos[@]}")
# The POSIX tests once more, built by clang, on a POSIX layer that takes
# every portable fallback and is compiled for plain POSIX.1-2008 (XSI), so that
# a Linux-only call there, or code that only GCC takes, fails to build.
# The DOS programs and the fuzzer do not change with it and are left out.
SECOND_PASS=(-DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON
             -DGLYPHIX_POSIX_FALLBACKS=ON -DBUILD_DOS=OFF -DBUILD_FUZZER=OFF)

summary=()
total_run=0 total_passed=0 total_failed=0 total_skipped=0
failed_anywhere=false

# run_pass BUILD_DIR CMAKE_OPTION...: configures and builds BUILD_DIR and
# runs its tests, the output into BUILD_DIR/test-logs/; adds its line to
# the summary.  A build that fails ends the script, with the end of its log.
run_pass() {
    local build=$1
    shift
    local logs="$build/test-logs"
    mkdir -p "$logs"
    echo "$build: configuring and building (log: $logs/build.log)"
    if ! { cmake -S . -B "$build" "$@" && cmake --build "$build" -j"$(nproc)"; } >"$logs/build.log" 2>&1; then
        tail -n 40 "$logs/build.log"
        echo "$build: the build failed; the whole log: $logs/build.log" >&2
        exit 1
    fi
    echo "$build: testing (log: $logs/ctest.log)"
    local status=0
    (cd "$build" && ctest --output-on-failure -j"$(nproc)") >"$logs/ctest.log" 2>&1 || status=$?
    # ctest's line for each test: "N/M Test #K: NAME ....   Passed  0.1 sec",
    # "***Failed", "***Skipped", "***Timeout", "Not Run" and the like.
    local results passed skipped run failed
    results=$(grep -aE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$logs/ctest.log" || true)
    run=$(grep -c . <<<"$results" || true)
    passed=$(grep -cE ' Passed +[0-9.]+ sec$' <<<"$results" || true)
    skipped=$(grep -cE '\*\*\*Skipped ' <<<"$results" || true)
    failed=$((run - passed - skipped))
    summary+=("$(printf '  %-24s %4d tests: %4d passed, %d failed, %d skipped   (logs: %s/)' \
        "$build" "$run" "$passed" "$failed" "$skipped" "$logs")")
    if [ "$failed" -gt 0 ] || [ "$status" -ne 0 ]; then
        failed_anywhere=true
        # Where the logs are gone with the machine (CI), the failed tests'
        # output is shown here: the log without the lines of the tests
        # that passed.
        if [ "${CI:-}" = true ]; then
            echo "$build: the output of the tests that failed:"
            grep -avE ' Passed +[0-9.]+ sec$|^ +Start +[0-9]+: ' "$logs/ctest.log" | head -n 400
        fi
        while read -r line; do
            summary+=("      failed: $line")
        done < <(grep -vE ' Passed +[0-9.]+ sec$|\*\*\*Skipped ' <<<"$results" |
                 sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [. ]*(\*\*\*)?([^0-9]*[A-Za-z]).*$/\1 (\3)/')
    fi
    total_run=$((total_run + run))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
}

run_pass build "${FIRST_PASS[@]}"
run_pass build-portable-clang "${SECOND_PASS[@]}"
# The other processors (scripts/cross.sh): a pass each.
. scripts/cross.sh
cross_prepare "${CROSS_PROCESSORS[@]}"
for processor in "${CROSS_PROCESSORS[@]}"; do
    cross_options "$processor"
    run_pass "build-$processor" "${CROSS_OPTIONS[@]}"
done

echo
echo "Summary of both passes (a failed test's output is in its pass's ctest.log):"
printf '%s\n' "${summary[@]}"
echo "Total: $total_passed passed, $total_failed failed, $total_skipped skipped"
if $failed_anywhere; then exit 1; fi

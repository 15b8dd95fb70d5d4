#!/usr/bin/env bash
# Builds everything and runs every test: unit, terminal, file-fault,
# fuzzing, DOSBox, FreeDOS and archive tests; then the POSIX tests again on
# the portable POSIX layer, built by clang; then the builds for the other
# processors with their tests (scripts/cross.sh); and builds the other
# configurations that the README offers (g++ Release, and clang++ with the
# DOS build), which only have to compile.  Warnings are errors in every
# build.  What the builds and the tests print goes to log files; the script
# ends with one summary of every pass, naming any test that failed, why any
# test was skipped, and where the logs are.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/options.sh
. scripts/ctest_results.sh

USAGE="usage: scripts/test.sh [--freedos DIR] [--jobs N] [--help]"
help() {
    cat <<HELP
$USAGE

Builds everything with warnings as errors and runs all the tests, then the
POSIX tests again on the portable POSIX layer (clang, build-portable-clang/),
then the builds for i686, aarch64, arm and s390x with their tests
(scripts/cross.sh, build-PROCESSOR/), and compiles the other configurations
that the README offers: g++ Release (build-release/) and clang++ with the
DOS build (build-clang-dos/).

  --freedos DIR  the folder with FreeDOS and the 8086 emulator for the
                 FreeDOS tests (README: FreeDOS tests); without it they are
                 skipped, unless build/ names one from an earlier run
  --jobs N, -j N how many build and test jobs run at once (default: the
                 environment's GLYPHIX_JOBS, else one for each processor)
  --help, -h     this text

As root it installs the Debian packages it needs; otherwise it names them.
Under CI (CI=true) a skipped test is a failure.  The exit status is 0 when
every build and every test passed, 1 otherwise, 2 for a wrong command line.
HELP
}

freedos=()
jobs=$(default_jobs)
while [ $# -gt 0 ]; do
    case $1 in
        -h | --help) help; exit 0 ;;
        --freedos)
            need_value "$1" "a folder" $#
            [ -d "$2" ] || usage_error "--freedos: $2 is no folder"
            freedos=(-DGLYPHIX_FREEDOS_DIR="$(cd "$2" && pwd)")
            shift 2 ;;
        -j | --jobs) need_value "$1" "a number" $#; jobs=$2; shift 2 ;;
        *) usage_error "unknown argument: $1" ;;
    esac
done
check_jobs "$jobs"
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
# The README's own build command, and its build by clang++, each with the
# tests, the DOS build and the benchmarks: they only have to compile, so
# that no warning of another optimiser or compiler comes back.  The fuzzer
# is built by clang with flags of its own in the first pass, whatever the
# build type and compiler, and is left out.
RELEASE_BUILD=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON -DGLYPHIX_COMPLETE=ON
               -DBUILD_FUZZER=OFF)
CLANG_DOS_BUILD=(-DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON -DGLYPHIX_COMPLETE=ON
                 -DBUILD_FUZZER=OFF)

summary=()
total_run=0 total_passed=0 total_failed=0 total_skipped=0
failed_anywhere=false

# build_pass BUILD_DIR CMAKE_OPTION...: configures and builds BUILD_DIR,
# the output into BUILD_DIR/test-logs/build.log.  A build that fails shows
# the end of its log, adds its line to the summary and fails the run.
build_pass() {
    local build=$1
    shift
    local logs="$build/test-logs"
    mkdir -p "$logs"
    echo "$build: configuring and building (log: $logs/build.log)"
    if ! { cmake -S . -B "$build" "$@" && cmake --build "$build" -j"$jobs"; } >"$logs/build.log" 2>&1; then
        tail -n 40 "$logs/build.log"
        echo "$build: the build failed; the whole log: $logs/build.log" >&2
        summary+=("$(printf '  %-24s the build failed   (log: %s/build.log)' "$build" "$logs")")
        failed_anywhere=true
        return 1
    fi
}

# compile_pass BUILD_DIR CMAKE_OPTION...: a build that only has to compile.
compile_pass() {
    local build=$1
    build_pass "$@" || return 0
    summary+=("$(printf '  %-24s built, not tested   (log: %s/test-logs/build.log)' "$build" "$build")")
}

# test_pass BUILD_DIR CMAKE_OPTION...: builds BUILD_DIR and runs its
# tests, the output into BUILD_DIR/test-logs/ctest.log, with why each
# skipped test was skipped at its end; adds its lines to the summary.
test_pass() {
    local build=$1
    build_pass "$@" || return 0
    local logs="$build/test-logs"
    echo "$build: testing (log: $logs/ctest.log)"
    local status=0
    (cd "$build" && ctest --output-on-failure -j"$jobs") >"$logs/ctest.log" 2>&1 || status=$?
    local results passed skipped run failed
    results=$(ctest_results "$logs/ctest.log")
    run=$(ctest_count . "$results")
    passed=$(ctest_count "$CTEST_PASSED" "$results")
    skipped=$(ctest_count "$CTEST_SKIPPED" "$results")
    failed=$((run - passed - skipped))
    summary+=("$(printf '  %-24s %4d tests: %4d passed, %d failed, %d skipped   (logs: %s/)' \
        "$build" "$run" "$passed" "$failed" "$skipped" "$logs")")
    if [ "$skipped" -gt 0 ]; then
        local reasons names
        mapfile -t names < <(ctest_names "$(grep -E "$CTEST_SKIPPED" <<<"$results")")
        reasons=$(ctest_skip_reasons "$build" "${names[@]}")
        { echo; echo "Skipped, and why:"; sed 's/\t/: /' <<<"$reasons"; } >>"$logs/ctest.log"
        # One summary line for each reason, with the tests that gave it.
        while IFS=$'\t' read -r count reason tests; do
            summary+=("      skipped ($count): $reason: $tests")
        done < <(awk -F'\t' 'NF { n[$2]++; t[$2] = t[$2] (t[$2] == "" ? "" : ", ") $1 }
                              END { for (r in n) print n[r] "\t" r "\t" t[r] }' <<<"$reasons" | sort -t$'\t' -k2)
    fi
    if [ "$failed" -gt 0 ] || [ "$status" -ne 0 ]; then
        failed_anywhere=true
        # Where the logs are gone with the machine (CI), the failed tests'
        # output is shown here: the log without the lines of the tests
        # that passed.
        if [ "${CI:-}" = true ]; then
            echo "$build: the output of the tests that failed:"
            grep -avE "$CTEST_PASSED|^ +Start +[0-9]+: " "$logs/ctest.log" | head -n 400
        fi
        while read -r line; do
            summary+=("      failed: $line")
        done < <(ctest_failures "$results")
    fi
    total_run=$((total_run + run))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
}

test_pass build "${FIRST_PASS[@]}"
test_pass build-portable-clang "${SECOND_PASS[@]}"
# The other processors (scripts/cross.sh): a pass each.
. scripts/cross.sh
cross_prepare "${CROSS_PROCESSORS[@]}"
for processor in "${CROSS_PROCESSORS[@]}"; do
    cross_options "$processor"
    test_pass "build-$processor" "${CROSS_OPTIONS[@]}"
done
compile_pass build-release "${RELEASE_BUILD[@]}"
compile_pass build-clang-dos "${CLANG_DOS_BUILD[@]}"

echo
echo "Summary (a failed test's output is in its pass's ctest.log):"
printf '%s\n' "${summary[@]}"
echo "Total: $total_passed passed, $total_failed failed, $total_skipped skipped"
if $failed_anywhere; then exit 1; fi

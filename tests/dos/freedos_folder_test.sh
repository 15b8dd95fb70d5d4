#!/usr/bin/env bash
# The two FreeDOS tests (freedos_tests.cmake) in a build tree of their own
# (freedos_tree/), on the real freedos_tests program, run with ctest -R and
# counted as scripts/test.sh counts them (scripts/ctest_results.sh):
#   no_folder     no folder named: both are skipped, each with its reason
#                 in ctest's record of the run; under CI (CI=true) both fail
#   empty_folder  a folder with nothing in it: both fail, and their output
#                 names every file that the README lists for them
#
#   freedos_folder_test.sh CASE SOURCE_DIR FREEDOS_TESTS SKIP_STATUS SCRATCH
set -uo pipefail
case=$1 source_dir=$2 program=$3 skip_status=$4 scratch=$5
. "$source_dir/scripts/ctest_results.sh"
TESTS=(dos.freedos dos.freedos_8086)
QEMU_FILES=(KERNEL.SYS COMMAND.COM MODE.COM FAT12BOOT.BIN)
EMULATOR_FILES=(FD8086T.IMG 8086tiny/8086tiny.c 8086tiny/Makefile 8086tiny/bios)

fail() {
    [ -f "$scratch/ctest.log" ] && cat "$scratch/ctest.log"
    echo "FAILED: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
folder=
case $case in
    no_folder) ;;
    empty_folder) folder=$scratch/freedos; mkdir "$folder" ;;
    *) echo "usage: freedos_folder_test.sh no_folder|empty_folder SOURCE_DIR FREEDOS_TESTS SKIP_STATUS SCRATCH" >&2; exit 2 ;;
esac
tree=$scratch/tree
cmake -S "$source_dir/tests/dos/freedos_tree" -B "$tree" -DFREEDOS_TESTS="$program" \
    -DGLYPHIX_FREEDOS_DIR="$folder" -DSKIP_STATUS="$skip_status" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "the tree of the FreeDOS tests did not configure"; }

# run_tests [CI]: ctest -R freedos in the tree, as under CI when CI is
# "true"; its status, its result lines in $results and its output in
# $scratch/ctest.log.
run_tests() {
    status=0
    (cd "$tree" && env -u CI ${1:+CI="$1"} ctest -R freedos --output-on-failure) >"$scratch/ctest.log" 2>&1 || status=$?
    results=$(ctest_results "$scratch/ctest.log")
    [ "$(ctest_names "$results" | sort | tr '\n' ' ')" = "${TESTS[*]} " ] ||
        fail "ctest -R freedos ran other tests than ${TESTS[*]}"
}

if [ "$case" = no_folder ]; then
    run_tests
    [ "$status" -eq 0 ] || fail "ctest ended with $status"
    [ "$(ctest_count "$CTEST_SKIPPED" "$results")" -eq 2 ] || fail "the two tests are not counted as skipped"
    while IFS=$'\t' read -r name reason; do
        [[ $reason == *"no FreeDOS folder was named"* ]] || fail "$name was skipped without its reason: $reason"
    done < <(ctest_skip_reasons "$tree" "${TESTS[@]}")
    run_tests true
    [ "$status" -ne 0 ] || fail "under CI, ctest passed without the FreeDOS folder"
    [ "$(ctest_failures "$results" | grep -c .)" -eq 2 ] || fail "under CI, the two tests do not fail"
    [ "$(grep -c 'no FreeDOS folder was named.*(CI must run every test)' "$scratch/ctest.log")" -eq 2 ] ||
        fail "under CI, the failures do not say why"
    echo "Without a folder the FreeDOS tests are skipped, saying why; under CI they fail."
else
    run_tests
    [ "$status" -ne 0 ] || fail "ctest passed on an empty FreeDOS folder"
    [ "$(ctest_failures "$results" | grep -c .)" -eq 2 ] || fail "the two tests do not fail on an empty folder"
    for file in "${QEMU_FILES[@]}" "${EMULATOR_FILES[@]}"; do
        grep -qF "$folder/$file" "$scratch/ctest.log" || fail "the failures do not name $folder/$file"
    done
    echo "On an empty folder the FreeDOS tests fail, naming every file they lack."
fi

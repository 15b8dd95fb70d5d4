#!/usr/bin/env bash
# The DOS demo, headless as CI runs it: scripts/demo.sh --dos on the given
# build folder must end with errorlevel 0, print the screen that INSTALL
# left, the finished dialogue ending in "Instalation complete.", and list
# the files it wrote with their sizes.
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
out=$(env -u DISPLAY bash "$source_dir/scripts/demo.sh" --dos --build "$build_dir" 2>&1)
status=$?
fail() {
    printf '%s\n' "$out"
    echo "FAILED: $*" >&2
    exit 1
}
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
rule=$(printf '%080d' 0 | tr 0 -)
# The screen: the rows between the two rules.
screen_rows() { printf '%s\n' "$out" | sed -n "/^$rule\$/,/^$rule\$/p" | sed '1d;$d'; }
[ "$(screen_rows | wc -l)" -eq 25 ] || fail "the printed screen is not 25 rows"
screen=$(screen_rows)
printf '%s\n' "$screen" | grep -qx 'Do you wish to continue? \[yn\] (y) Y' || fail "the screen shows no answer Y"
printf '%s\n' "$screen" | grep -qx 'Instalation complete\.' || fail "the screen shows no \"Instalation complete.\""
screen_rows | diff - <(grep -v '^#' "$source_dir/tests/fixtures/install-finished.txt") >&2 ||
    fail "the screen is not the finished dialogue of tests/fixtures/install-finished.txt"
for file in 'NETHACK.CNF' 'NET-CNF.BAK' 'NH.BAT +73 bytes'; do
    printf '%s\n' "$out" | grep -qE "^  $file" || fail "the listing shows no $file"
done
echo "The DOS demo answered Y and showed \"Instalation complete.\""

#!/usr/bin/env bash
# The POSIX demo without a terminal, as CI runs it: scripts/demo.sh on the
# given build folder must say that it answers Y itself, end with status 0
# after "Instalation complete.", name the demo directory and list the files
# it wrote, and leave the build folder's options as it found them.
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
options() { grep -E '^(BUILD_TESTS|BUILD_DOS|GLYPHIX_[A-Z_]+):' "$build_dir/CMakeCache.txt"; }
before=$(options)
# setsid: no controlling terminal, even where ctest has one.
out=$(setsid -w bash "$source_dir/scripts/demo.sh" --build "$build_dir" </dev/null 2>&1)
status=$?
fail() {
    printf '%s\n' "$out"
    echo "FAILED: $*" >&2
    exit 1
}
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
has() { printf '%s\n' "$out" | grep -qx -- "$1"; }
has 'No terminal on standard input: answering Y.' || fail "the demo does not say that it answers Y"
has 'Do you wish to continue? \[yn\] (y) Y' || fail "the dialogue shows no answer Y"
has 'Instalation complete\.' || fail "no \"Instalation complete.\""
demo=$(cd "$build_dir" && pwd)/demo
has "Demo game directory: $demo" || fail "the demo directory is not named"
has 'install ended with status 0\.  The directory now holds:' || fail "no closing line"
for file in NETHACK.CNF NET-CNF.BAK NH.BAT; do
    [ -f "$demo/$file" ] || [ -f "$demo/$(printf '%s' "$file" | tr A-Z a-z)" ] || fail "no $file in $demo"
done
[ "$(options)" = "$before" ] || fail "the demo changed the build folder's options: $(diff <(echo "$before") <(options))"
echo "The POSIX demo answered Y itself and showed \"Instalation complete.\""

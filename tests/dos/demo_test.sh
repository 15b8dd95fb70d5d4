#!/usr/bin/env bash
# The DOS demo, headless as CI runs it: scripts/demo.sh --dos on the given
# build folder must end with errorlevel 0, print the screen that INSTALL
# left, the finished dialogue ending in "Instalation complete.", and list
# the files it wrote with their sizes.  It runs headless, and says why,
# without a display and where the display named does not answer:
#   none      no DISPLAY at all
#   refused   DISPLAY names a display where no X server listens
#   stopped   DISPLAY names an X server that takes a connection and never
#             answers (an Xvfb stopped with SIGSTOP)
# A demo that waits for the display is ended after DEMO_LIMIT seconds.
#   demo_test.sh SOURCE_DIR BUILD_DIR [none|refused|stopped]
set -uo pipefail
source_dir=$1
build_dir=$2
display_case=${3:-none}
DEMO_LIMIT=60
UNUSED_DISPLAYS=(900 999)
out=
xvfb_pid=
finish() {
    if [ -n "$xvfb_pid" ]; then
        kill -CONT "$xvfb_pid" 2>/dev/null
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap finish EXIT
fail() {
    printf '%s\n' "$out"
    echo "FAILED: $*" >&2
    exit 1
}

# start_xvfb: an Xvfb on a display number that it finds free itself; its
# number in $display, its process in $xvfb_pid.
start_xvfb() {
    local work
    work=$(mktemp -d)
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
    xvfb_pid=$!
    display=
    read -r -t 10 display <"$work/displayfd" || true
    rm -rf "$work"
    [ -n "$display" ] || fail "Xvfb did not start"
}

case $display_case in
    none)
        display_env=(env -u DISPLAY)
        says="No display" ;;
    refused)
        # A display number far above those that X servers take (the lowest
        # free one), with no server's lock file or socket.
        display=
        for n in $(seq "${UNUSED_DISPLAYS[@]}"); do
            [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
        done
        [ -n "$display" ] || fail "no display number from ${UNUSED_DISPLAYS[0]} to ${UNUSED_DISPLAYS[1]} is free"
        display_env=(env DISPLAY=":$display")
        says="The display :$display does not answer" ;;
    stopped)
        start_xvfb
        DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 || fail "the Xvfb on :$display does not answer even before it is stopped"
        kill -STOP "$xvfb_pid"
        display_env=(env DISPLAY=":$display")
        says="The display :$display does not answer" ;;
    *) echo "usage: demo_test.sh SOURCE_DIR BUILD_DIR [none|refused|stopped]" >&2; exit 2 ;;
esac
out=$("${display_env[@]}" timeout "$DEMO_LIMIT" bash "$source_dir/scripts/demo.sh" --dos --build "$build_dir" 2>&1 </dev/null)
status=$?
[ "$status" -ne 124 ] || fail "the demo did not end within $DEMO_LIMIT seconds"
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
printf '%s\n' "$out" | grep -qxF "$says: running INSTALL.COM headless, answering Y." ||
    fail "the demo does not say \"$says: running INSTALL.COM headless, answering Y.\""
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
echo "The DOS demo ($display_case: $says) answered Y and showed \"Instalation complete.\""

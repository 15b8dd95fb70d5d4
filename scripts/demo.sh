#!/usr/bin/env bash
# Builds the programs and runs the installer on a fresh demo game
# directory: a copy of the sample NETHACK.CNF in build/demo.  In a terminal
# you answer the question; with no terminal on standard input the demo
# answers Y itself, and says so.  scripts/demo.sh --help tells the options.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/options.sh

USAGE="usage: scripts/demo.sh [--dos] [--build DIR] [--jobs N] [--help]"
help() {
    cat <<HELP
$USAGE

Builds the installer and runs it on a fresh demo game directory, DIR/demo:
a copy of sample/NETHACK.CNF.  In a terminal you answer its question; with
no terminal on standard input the demo answers Y itself, and says so.

  --dos          run INSTALL.COM there in DOSBox instead: in a window where
                 a display answers (\$DISPLAY), for you to answer; without
                 one, headless, where it answers Y itself and then prints
                 the screen that INSTALL left, as UTF-8 text
  --build DIR    the build folder (default build); one that exists keeps
                 its options, a new one is made without the tests
  --jobs N, -j N how many build jobs run at once (default: the
                 environment's GLYPHIX_JOBS, else one for each processor)
  --help, -h     this text

The exit status is the installer's, or 1 when the demo could not run it,
2 for a wrong command line.
HELP
}

dos=false
build=build
jobs=$(default_jobs)
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) help; exit 0 ;;
        --dos) dos=true; shift ;;
        --build) need_value "$1" "a folder" $#; build=$2; shift 2 ;;
        -j | --jobs) need_value "$1" "a number" $#; jobs=$2; shift 2 ;;
        *) usage_error "unknown argument: $1" ;;
    esac
done
check_jobs "$jobs"
. scripts/packages.sh
. scripts/dosbox.sh

# A fresh demo game directory; prints its path.
make_demo_dir() {
    rm -rf "$build/demo"
    mkdir -p "$build/demo"
    cp sample/NETHACK.CNF "$build/demo/"
    (cd "$build/demo" && pwd)
}

if ! $dos; then
    ensure_packages "${BUILD_PACKAGES[@]}"
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DBUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$jobs" --target installer
    demo=$(make_demo_dir)
    cd "$demo"
    status=0
    if [ -t 0 ]; then
        ../dist/install || status=$?
    else
        # Without keys the end of input would count as a break.
        echo "No terminal on standard input: answering Y."
        printf Y | ../dist/install || status=$?
    fi
    # After the program, whose first step clears the terminal.
    echo
    echo "Demo game directory: $demo"
    echo "install ended with status $status.  The directory now holds:"
    ls -l
    exit "$status"
fi

# ---- The DOS demo --------------------------------------------------------

ensure_packages "${BUILD_PACKAGES[@]}" "${DOS_DEMO_PACKAGES[@]}"

build_with_helpers "$build" install_com dos_helper_keys dos_helper_screen dosdump
build=$(cd "$build" && pwd)
dist="$build/dist"
helpers="$build/tests/dos/helpers"

demo=$(make_demo_dir)
ctl="$build/demo-dos"
dosbox_session "$ctl" "$demo" "$dist" "$helpers"
# A window needs an X server that answers: a DISPLAY left from an earlier
# login may name one that is gone, or one that takes the connection and
# never answers, where DOSBox would wait for ever.
DISPLAY_WAIT=5
headless=true
why_headless="No display"
if [ -n "${DISPLAY:-}" ]; then
    if timeout "$DISPLAY_WAIT" xdpyinfo >/dev/null 2>&1; then
        headless=false
    else
        why_headless="The display $DISPLAY does not answer"
    fi
fi
{
    echo "@echo off"
    $headless && echo "KEYS $KEY_CAPITAL_Y"
    echo "INSTALL"
    echo "call E:\\RC.BAT E:\\INSTALL.RC"
    echo "SCREEN > E:\\INSTALL.SCR"
    $headless || echo "pause"
} | sed 's/$/\r/' >"$ctl/RUN.BAT"

echo "Demo game directory: $demo (drive C: in DOSBox)"
if $headless; then
    echo "$why_headless: running INSTALL.COM headless, answering Y."
    dosbox_run "$ctl"
else
    echo "Running INSTALL.COM in a DOSBox window: answer it there, then press a key to close DOSBox."
    dosbox_run "$ctl" window
fi

if [ ! -f "$ctl/INSTALL.RC" ]; then
    echo "INSTALL did not end (was DOSBox closed early?)" >&2
    exit 1
fi
status=$(tr -d '\r\n' <"$ctl/INSTALL.RC")
status=${status#RC=}
if $headless; then
    echo
    echo "The screen that INSTALL left:"
    echo "--------------------------------------------------------------------------------"
    "$build/tests/dos/helpers/dosdump" text "$ctl/INSTALL.SCR"
    echo "--------------------------------------------------------------------------------"
fi
echo
echo "INSTALL ended with errorlevel $status.  The directory now holds:"
(cd "$demo" && for f in *; do printf '  %-12s %6d bytes\n' "$f" "$(stat -c %s "$f")"; done)
exit "$status"

#!/usr/bin/env bash
# Builds the programs and runs the installer on a fresh demo game
# directory: a copy of the sample NETHACK.CNF in build/demo.
#
#   scripts/demo.sh [--dos] [--build DIR]
#
# --dos runs INSTALL.COM there in DOSBox instead: in a window where there
# is a display ($DISPLAY), for you to answer; without one, headless, where
# it answers Y itself (the key goes into the BIOS keyboard buffer first)
# and then prints the screen that INSTALL left, as UTF-8 text.
# --build DIR uses that build folder (default build) and the demo
# directory DIR/demo in it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

dos=false
build=build
while [ $# -gt 0 ]; do
    case "$1" in
        --dos) dos=true ;;
        --build) build="$2"; shift ;;
        *) echo "usage: scripts/demo.sh [--dos] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done

# A fresh demo game directory; prints its path.
make_demo_dir() {
    rm -rf "$build/demo"
    mkdir -p "$build/demo"
    cp sample/NETHACK.CNF "$build/demo/"
    (cd "$build/demo" && pwd)
}

if ! $dos; then
    ensure_packages "${BUILD_PACKAGES[@]}"
    cmake -S . -B "$build" -DBUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)"
    demo=$(make_demo_dir)
    cd "$demo"
    echo "Demo game directory: $demo"
    status=0
    ../dist/install || status=$?
    echo
    echo "install ended with status $status.  The directory now holds:"
    ls -l
    exit "$status"
fi

# ---- The DOS demo --------------------------------------------------------

ensure_packages "${BUILD_PACKAGES[@]}" "${DOS_DEMO_PACKAGES[@]}"

# The helpers come with the tests, or on their own without them.
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
    cmake -S . -B "$build" -DBUILD_TESTS=OFF -DBUILD_DOS_HELPERS=ON >/dev/null
elif ! grep -qE '^(BUILD_TESTS|BUILD_DOS_HELPERS):BOOL=ON$' "$cache"; then
    cmake -S . -B "$build" -DBUILD_DOS_HELPERS=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target install_com dos_helper_keys dos_helper_screen dosdump
build=$(cd "$build" && pwd)
dist="$build/dist"
helpers="$build/tests/dos/helpers"

demo=$(make_demo_dir)
ctl="$build/demo-dos"   # drive E: the batch files, the exit status, the screen dump
rm -rf "$ctl"
mkdir -p "$ctl"

headless=true
[ -n "${DISPLAY:-}" ] && headless=false

# DOSBox's shell has no %ERRORLEVEL%: the chain sets RC to the highest N
# that "if errorlevel N" (at least N) lets through.
{
    echo "@echo off"
    for n in $(seq 0 255); do echo "if errorlevel $n set RC=$n"; done
    echo "echo RC=%RC%>%1"
} | sed 's/$/\r/' >"$ctl/RC.BAT"

# Y as the BIOS gives it: scan code 15h, character 59h.
KEY_CAPITAL_Y=1559
{
    echo "@echo off"
    $headless && echo "KEYS $KEY_CAPITAL_Y"
    echo "INSTALL"
    echo "call E:\\RC.BAT E:\\INSTALL.RC"
    echo "SCREEN > E:\\INSTALL.SCR"
    $headless || echo "pause"
} | sed 's/$/\r/' >"$ctl/RUN.BAT"

cat <<EOF | sed 's/$/\r/' >"$ctl/dosbox.conf"
[sdl]
output=surface
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[dos]
keyboardlayout=none
[autoexec]
mount c "$demo"
mount e "$ctl"
mount p "$dist"
mount q "$helpers"
set PATH=Z:\\;P:\\;Q:\\
c:
call E:\\RUN.BAT
exit
EOF

echo "Demo game directory: $demo (drive C: in DOSBox)"
if $headless; then
    echo "No display: running INSTALL.COM headless, answering Y."
    # INSTALL ends within a second; the limit is for a key that never came.
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 60 dosbox -conf "$ctl/dosbox.conf" -noconsole >"$ctl/dosbox.log" 2>&1 || {
        echo "DOSBox did not end properly; its log: $ctl/dosbox.log" >&2
        exit 1
    }
else
    echo "Running INSTALL.COM in a DOSBox window: answer it there, then press a key to close DOSBox."
    dosbox -conf "$ctl/dosbox.conf" >"$ctl/dosbox.log" 2>&1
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

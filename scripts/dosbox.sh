# DOSBox for the scripts (sourced): a session folder whose ctl/ is drive E:
# (the batch files, exit statuses and dumps), with the game directory as
# C:, the programs as P: and the test helpers as Q:, both on PATH.

# build_with_helpers BUILD TARGET...: builds the targets in BUILD, with the
# caller's number of jobs ($jobs), configured first when it is new or has
# neither the tests nor the DOS helpers on (a build folder of the tests is
# left as it is).
build_with_helpers() {
    local build=$1
    shift
    local cache="$build/CMakeCache.txt"
    if [ ! -f "$cache" ]; then
        cmake -S . -B "$build" -DBUILD_TESTS=OFF -DBUILD_DOS_HELPERS=ON >/dev/null
    elif ! grep -qE '^(BUILD_TESTS|BUILD_DOS_HELPERS):BOOL=ON$' "$cache"; then
        cmake -S . -B "$build" -DBUILD_DOS_HELPERS=ON >/dev/null
    fi
    cmake --build "$build" -j"$jobs" --target "$@"
}

# Writes "$@" as lines of a DOS text file (CR LF) on standard output.
dos_lines() {
    printf '%s\r\n' "$@"
}

# dosbox_session CTL C_DIR DIST HELPERS: a fresh CTL folder with the
# configuration that runs E:\RUN.BAT, and RC.BAT, which keeps the
# errorlevel in the file given as its argument.  DOSBox's shell has no
# %ERRORLEVEL%: the chain sets RC to the highest N that "if errorlevel N"
# (at least N) lets through.
dosbox_session() {
    local ctl=$1 c=$2 dist=$3 helpers=$4 n
    rm -rf "$ctl"
    mkdir -p "$ctl"
    {
        echo "@echo off"
        for n in $(seq 0 255); do echo "if errorlevel $n set RC=$n"; done
        echo "echo RC=%RC%>%1"
    } | sed 's/$/\r/' >"$ctl/RC.BAT"
    dos_lines "[sdl]" "output=surface" "[cpu]" "core=normal" "cycles=max" \
        "[mixer]" "nosound=true" "[speaker]" "pcspeaker=false" "[sblaster]" "sbtype=none" \
        "[gus]" "gus=false" "[dos]" "keyboardlayout=none" \
        "[autoexec]" "mount c \"$c\"" "mount e \"$ctl\"" "mount p \"$dist\"" "mount q \"$helpers\"" \
        'set PATH=Z:\;P:\;Q:\' "c:" 'call E:\RUN.BAT' "exit" >"$ctl/dosbox.conf"
}

# dosbox_run CTL [window]: runs the session's E:\RUN.BAT (which the caller
# wrote), headless unless "window" is given.  Headless, the steps take a
# second or two; the limit is for a program that waits for a key that
# never comes.
dosbox_run() {
    local ctl=$1
    if [ "${2:-}" = window ]; then
        dosbox -conf "$ctl/dosbox.conf" >"$ctl/dosbox.log" 2>&1
    elif ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 60 dosbox -conf "$ctl/dosbox.conf" -noconsole >"$ctl/dosbox.log" 2>&1; then
        echo "DOSBox did not end properly; its log: $ctl/dosbox.log" >&2
        return 1
    fi
}

# BIOS key words for KEYS: scan code in the high byte, character in the low.
KEY_CAPITAL_Y=1559

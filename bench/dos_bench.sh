#!/usr/bin/env bash
# INSTALL.COM's time in DOSBox, whose fixed cycles model a period PC
# (cycles=fixed 3000 about a 386SX-16): on the sample configuration and on
# a 64 KiB configuration of the benchmark's lines, answered Y, and on the
# sample answered N (the start-up and the dialogue alone).  RUNS.COM
# (bench/dos/runs.cpp) starts INSTALL.COM itself and reads the BIOS clock
# around each run; each run starts from a fresh NETHACK.CNF with no
# NET-CNF.BAK or NH.BAT, made before the clock is read.  At fixed cycles
# the emulated clock follows the instructions run, whatever the host's
# load.  Each run's result is checked against the POSIX installer's on the
# same configuration.
#
#   bench/dos_bench.sh INSTALL.COM RUNS.COM INSTALL CONVERT_BENCH DOSBOX
# DOS_BENCH_CYCLES="3000 8000" takes only those cycles.
set -euo pipefail
install_com=$(realpath "$1") runs_com=$(realpath "$2") install=$(realpath "$3") convert_bench=$(realpath "$4")
dosbox=$5
cd "$(dirname "$0")/.."

read -r -a CYCLES <<<"${DOS_BENCH_CYCLES:-3000 8000 20000}"
SAMPLE_RUNS=100 BIG_RUNS=10
BIG_BYTES=65536
KEY_Y=1579 KEY_N=316E            # BIOS key words: scan code, character
SECONDS_PER_TICK=0.054925        # 65536 / 1193182
SESSION_LIMIT=900                # seconds: the slowest session takes about a minute

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sample" "$work/big" "$work/ctl"
cp sample/NETHACK.CNF "$work/sample/SOURCE.CNF"
"$convert_bench" --cut "$BIG_BYTES" "$work/big/SOURCE.CNF"
cp "$install_com" "$work/ctl/INSTALL.COM"
cp "$runs_com" "$work/ctl/RUNS.COM"
hex() { printf '%X' "$1"; }
printf '%s\r\n' '@echo off' \
    'c:' \
    "E:\\RUNS $(hex $SAMPLE_RUNS) $KEY_N E:\\INSTALL.COM > E:\\SAMPLEN.TXT" \
    "E:\\RUNS $(hex $SAMPLE_RUNS) $KEY_Y E:\\INSTALL.COM > E:\\SAMPLEY.TXT" \
    'd:' \
    "E:\\RUNS $(hex $BIG_RUNS) $KEY_Y E:\\INSTALL.COM > E:\\BIGY.TXT" >"$work/ctl/RUN.BAT"

# What the POSIX installer makes of a configuration, answered y.
expected() {
    local dir=$work/posix
    rm -rf "$dir" && mkdir "$dir" && cp "$1" "$dir/NETHACK.CNF"
    (cd "$dir" && printf y | setsid -w "$install" >/dev/null 2>&1)
    cat "$dir/NETHACK.CNF"
}

# The value of NAME=hex in a file of RUNS.COM, in decimal.
field() { echo $((16#$(tr -d '\r' <"$1" | sed -n "s/^$2=//p"))); }

# Milliseconds a run, from the file of RUNS.COM; fails where a run failed.
per_run_ms() {
    local file=$work/ctl/$1
    [ -f "$file" ] || { echo "no $1: RUNS.COM did not finish" >&2; exit 1; }
    if [ "$(field "$file" FAILED)" -ne 0 ]; then
        echo "$1: $(field "$file" FAILED) runs failed" >&2
        cat "$file" >&2
        exit 1
    fi
    awk -v t="$(field "$file" TICKS)" -v n="$(field "$file" RUNS)" -v s=$SECONDS_PER_TICK 'BEGIN { printf "%.1f", t * s * 1000 / n }'
}

printf 'INSTALL.COM in DOSBox (core=normal), %d B; ms a run (sample: %d runs, 64 KiB: %d runs)\n' \
    "$(stat -c %s "$install_com")" $SAMPLE_RUNS $BIG_RUNS
printf '%-16s %14s %14s %14s %18s\n' cycles=fixed "sample, N" "sample, Y" "64 KiB, Y" "sample: N / Y"
for cycles in "${CYCLES[@]}"; do
    rm -f "$work"/ctl/*.TXT
    printf '%s\n' '[sdl]' 'output=surface' '[cpu]' 'core=normal' "cycles=fixed $cycles" \
        '[mixer]' 'nosound=true' '[speaker]' 'pcspeaker=false' '[sblaster]' 'sbtype=none' '[gus]' 'gus=false' \
        '[dos]' 'keyboardlayout=none' '[autoexec]' \
        "mount c \"$work/sample\"" "mount d \"$work/big\"" "mount e \"$work/ctl\"" \
        'call E:\RUN.BAT' 'exit' >"$work/dosbox.conf"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout $SESSION_LIMIT \
        "$dosbox" -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 </dev/null
    for game in sample big; do
        if ! cmp -s <(expected "$work/$game/SOURCE.CNF") "$work/$game/NETHACK.CNF"; then
            echo "INSTALL.COM's NETHACK.CNF from the $game configuration is not the POSIX installer's" >&2
            exit 1
        fi
    done
    n=$(per_run_ms SAMPLEN.TXT) y=$(per_run_ms SAMPLEY.TXT) big=$(per_run_ms BIGY.TXT)
    printf '%-16s %11s ms %11s ms %11s ms %18s\n' "$cycles" "$n" "$y" "$big" \
        "$(awk -v n="$n" -v y="$y" 'BEGIN { printf "%.2f", n / y }')"
done

#!/usr/bin/env bash
# Makes the README's pictures from real runs of the programs, into
# scripts/pictures/ (or OUT):
#
#   scripts/pictures.sh [--build DIR] [--out OUT] [--jobs N] [--help]
#
#   dos-install.png            INSTALL.COM answered Y, in DOSBox
#   dos-wayfarer.png           WAYFARER.COM's role menu
#   dos-wayfarer-palette.png   the same screen after PALETTE.COM
#   terminal-install.png       install answered y, in xterm
#   terminal-wayfarer.png      wayfarer's role menu
#   terminal-wayfarer-palette.png  the same after palette
#
# The DOS pictures are video memory and the DAC as the test helpers read
# them back inside DOSBox (SCREEN.COM, DAC.COM), drawn as a VGA draws
# 80x25 text (720x400, 9x16 cells) with a VGA's 8x16 font: default8x16
# of the Debian package console-data, which its documentation says was
# read from a VGA card.  The terminal pictures are a real xterm under
# Xvfb (tests/support/xterm_shot.sh).
#
# --build DIR is the build folder (default build), --jobs N the number of
# build jobs (default: the environment's GLYPHIX_JOBS, else one for each
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/options.sh

USAGE="usage: scripts/pictures.sh [--build DIR] [--out OUT] [--jobs N] [--help]"
build=build
out=scripts/pictures
jobs=$(default_jobs)
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
        --build) need_value "$1" "a folder" $#; build=$2; shift 2 ;;
        --out) need_value "$1" "a folder" $#; out=$2; shift 2 ;;
        -j | --jobs) need_value "$1" "a number" $#; jobs=$2; shift 2 ;;
        *) usage_error "unknown argument: $1" ;;
    esac
done
check_jobs "$jobs"
. scripts/packages.sh
. scripts/dosbox.sh

VGA_FONT=/usr/share/consolefonts/default8x16.psf.gz

ensure_packages "${BUILD_PACKAGES[@]}" "${PICTURE_PACKAGES[@]}"
build_with_helpers "$build" installer wayfarer palette install_com wayfarer_com palette_com \
    dos_helper_keys dos_helper_screen dos_helper_dac dosdump >/dev/null
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "$build/pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game"
cp sample/NETHACK.CNF "$work/game/"

# A picture file from a PPM or PNG: a palette PNG (lossless: the screens have
# fewer than 256 colours) without time stamps or other metadata.
to_png() {
    convert "$1" -strip -define png:exclude-chunks=date,time PNG8:"$2"
}

# ---- DOS -------------------------------------------------------------------

ctl="$work/dos"
dosbox_session "$ctl" "$work/game" "$build/dist" "$build/tests/dos/helpers"
dos_lines "@echo off" \
    "KEYS $KEY_CAPITAL_Y" "INSTALL" 'SCREEN > E:\INSTALL.SCR' 'DAC > E:\INSTALL.DAC' \
    "WAYFARER" 'SCREEN > E:\MENU.SCR' 'DAC > E:\MENU.DAC' \
    "PALETTE" 'SCREEN > E:\PALETTE.SCR' 'DAC > E:\PALETTE.DAC' >"$ctl/RUN.BAT"
dosbox_run "$ctl"
zcat "$VGA_FONT" >"$work/vga8x16.psf"
for shot in INSTALL:dos-install MENU:dos-wayfarer PALETTE:dos-wayfarer-palette; do
    dump=${shot%%:*}
    name=${shot#*:}
    "$build/tests/dos/helpers/dosdump" picture "$ctl/$dump.SCR" "$ctl/$dump.DAC" "$work/vga8x16.psf" "$work/$name.ppm"
    to_png "$work/$name.ppm" "$out/$name.png"
done

# ---- The terminal ----------------------------------------------------------

# A real xterm on a virtual display, 80x25, with the 10x20 Unicode fixed
# font of xfonts-base (box and dot glyphs included), xterm's own 16
# colours, and the PC's light grey on black as its default colours.
shot() {
    local name=$1
    shift
    bash tests/support/xterm_shot.sh "$work/$name.shot.png" "$@" >/dev/null
    to_png "$work/$name.shot.png" "$out/$name.png"
}
cp sample/NETHACK.CNF "$work/game/NETHACK.CNF"
rm -f "$work/game/NET-CNF.BAK" "$work/game/NH.BAT"
# With a terminal, install still reads its keys from a pipe.
shot terminal-install sh -c 'cd "$1" && echo y | "$2"' - "$work/game" "$build/dist/install"
shot terminal-wayfarer "$build/dist/wayfarer"
shot terminal-wayfarer-palette sh -c '"$1" && "$2"' - "$build/dist/wayfarer" "$build/dist/palette"

echo "Pictures in $out:"
(cd "$out" && ls -l -- *.png)

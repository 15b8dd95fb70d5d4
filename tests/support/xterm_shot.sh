#!/usr/bin/env bash
# A real xterm on a virtual X display (Xvfb): runs a command in it and takes
# a picture of the terminal, for tests that read pixel colours and for
# pictures of the programs.
#
#   xterm_shot.sh [options] OUT.png COMMAND [ARG...]
#
#   -g COLSxROWS    terminal size (default 80x25)
#   -f FONT         X core font (default the 10x20 Unicode fixed font, so a
#                   cell is 10x20 pixels: cell (row r, column c), counted
#                   from 1, spans x 10(c-1)..10c-1, y 20(r-1)..20r-1)
#   -F COLOUR       default foreground (default #aaaaaa, the PC's light grey)
#   -B COLOUR       default background (default #000000, the PC's black)
#   -w X,Y=RRGGBB   wait until the pixel at (X,Y) has this colour; may be
#                   given more than once
#   -t SECONDS      give up waiting after this long (default 10)
#
# The command runs with TERM=xterm and the current directory unchanged.
# After it has ended, with nothing more written to the terminal, the
# script waits until every -w pixel holds (without -w: until two pictures
# in a row are the same) and writes OUT.png, the terminal's area only.
# Standard output gets one line, "status N": the command's exit status.
#
# Exit status: 0 picture taken; 1 a -w pixel never came (OUT.png is the
# last picture); 2 wrong usage or the display did not start; 77 a program
# is missing (Debian packages xvfb xterm x11-apps imagemagick xfonts-base).
set -uo pipefail

geometry=80x25
font=-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1
fg='#aaaaaa'
bg='#000000'
waits=()
timeout=10
while getopts "g:f:F:B:w:t:" opt; do
    case $opt in
    g) geometry=$OPTARG ;;
    f) font=$OPTARG ;;
    F) fg=$OPTARG ;;
    B) bg=$OPTARG ;;
    w) waits+=("$OPTARG") ;;
    t) timeout=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ] || ! [[ $geometry =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "usage: xterm_shot.sh [-g COLSxROWS] [-f FONT] [-F FG] [-B BG] [-w X,Y=RRGGBB]... [-t SECONDS] OUT.png COMMAND [ARG...]" >&2
    exit 2
fi
cols=${BASH_REMATCH[1]}
rows=${BASH_REMATCH[2]}
out=$1
shift

for p in Xvfb xterm xwd convert; do
    command -v "$p" >/dev/null || { echo "xterm_shot.sh: $p is missing" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
xterm_pid=
finish() {
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# ---- The display --------------------------------------------------------

# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 2000x1400x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
display=
read -r -t 10 display <"$work/displayfd" || true
if [ -z "$display" ]; then
    echo "xterm_shot.sh: Xvfb did not start" >&2
    exit 2
fi
export DISPLAY=:$display

# ---- The terminal -------------------------------------------------------

# The command's status goes to a file: writing it to the terminal would be
# more output, which is just what some checks must not have.
cat >"$work/run" <<'RUN'
#!/bin/sh
done_file=$1
shift
"$@"
echo $? >"$done_file.tmp"
mv "$done_file.tmp" "$done_file"
exec sleep 600
RUN
chmod +x "$work/run"

TERM=xterm xterm -display "$DISPLAY" -geometry "${cols}x${rows}+0+0" -fn "$font" -fg "$fg" -bg "$bg" \
    -b 0 -bw 0 +sb -u8 -xrm 'XTerm*cursorBlink: false' -e "$work/run" "$work/done" "$@" >/dev/null 2>&1 &
xterm_pid=$!

# ---- The picture --------------------------------------------------------

shot() {
    xwd -root -silent | convert xwd:- -crop "${term_w}x${term_h}+0+0" +repage "$1" 2>/dev/null
}

deadline=$((SECONDS + timeout))
while [ ! -e "$work/done" ]; do
    if ! kill -0 "$xterm_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
        echo "xterm_shot.sh: the command did not end in the terminal" >&2
        exit 2
    fi
    sleep 0.05
done
echo "status $(cat "$work/done")"

# The window's own size: the font decides the cell.
term_w=
term_h=
for _ in $(seq 50); do
    read -r term_w term_h < <(xwininfo -root -tree | awk '$0 ~ /"xterm"|XTerm/ {for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+/) {split($i, a, /[x+]/); print a[1], a[2]; exit}}')
    [ -n "$term_w" ] && break
    sleep 0.05
done
[ -n "$term_w" ] || { echo "xterm_shot.sh: no xterm window" >&2; exit 2; }

pixel() { convert "$1" -format "%[hex:p{$2}]" info: 2>/dev/null | cut -c1-6 | tr a-f A-F; }

last=
while :; do
    shot "$work/now.png"
    if [ ${#waits[@]} -gt 0 ]; then
        ok=1
        for w in "${waits[@]}"; do
            want=$(echo "${w#*=}" | tr a-f A-F)
            [ "$(pixel "$work/now.png" "${w%%=*}")" = "$want" ] || ok=0
        done
        [ $ok -eq 1 ] && break
    else
        sum=$(md5sum <"$work/now.png")
        [ "$sum" = "$last" ] && break
        last=$sum
    fi
    if [ $SECONDS -ge $deadline ]; then
        cp "$work/now.png" "$out"
        echo "xterm_shot.sh: the pixels did not come within $timeout s" >&2
        exit 1
    fi
    sleep 0.1
done
cp "$work/now.png" "$out"
exit 0

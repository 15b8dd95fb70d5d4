#!/usr/bin/env bash
# The converter's figures under callgrind: the installer as shipped,
# answered y without a terminal, on an 8 MiB configuration of the
# benchmark's lines (convert_bench --config), counted with callgrind's
# branch model.  Prints the instructions per byte of the configuration and
# the mispredicted branches (conditional and indirect) per line.
#
#   bench/callgrind.sh INSTALL CONVERT_BENCH
set -euo pipefail
install=$1 convert_bench=$2
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${CALLGRIND_PACKAGES[@]}"

CONFIG_BYTES=$((8 << 20))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game"
"$convert_bench" --config "$CONFIG_BYTES" "$work/game/NETHACK.CNF"
bytes=$(stat -c %s "$work/game/NETHACK.CNF")
lines=$(tr -cd '\n' <"$work/game/NETHACK.CNF" | wc -c)
printf y >"$work/keys"
# setsid: no controlling terminal, as the benchmark runs it.
(cd "$work/game" && setsid -w valgrind --tool=callgrind --branch-sim=yes \
    --callgrind-out-file="$work/callgrind.out" "$install" <"$work/keys" >/dev/null 2>"$work/valgrind.log") || {
    cat "$work/valgrind.log" >&2
    exit 1
}
# The file's "summary:" line holds the totals in the order of its "events:".
read -r -a events < <(sed -n 's/^events: //p' "$work/callgrind.out")
read -r -a totals < <(sed -n 's/^summary: //p' "$work/callgrind.out")
declare -A total
for i in "${!events[@]}"; do total[${events[$i]}]=${totals[$i]}; done
awk -v ir="${total[Ir]}" -v bcm="${total[Bcm]}" -v bim="${total[Bim]}" -v bytes="$bytes" -v lines="$lines" 'BEGIN {
    printf "configuration: %d bytes, %d lines\n", bytes, lines
    printf "instructions per byte                    %5.1f   (%d)\n", ir / bytes, ir
    printf "mispredicted branches per line           %5.2f   (%d conditional, %d indirect)\n", (bcm + bim) / lines, bcm, bim
}'

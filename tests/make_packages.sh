#!/usr/bin/env bash
# Makes the archives afresh into OUT from the programs that the build
# holds, as the package target does, but building nothing: cpack runs the
# build's pre-install step (a build of everything) where the generator has
# one, as Makefiles do, so it is told of a generator without one.  A build
# while other tests run would relink the programs under them.
#
# To show that nothing is built, cpack runs in a mount namespace of its own
# in which the folders of the programs (DIR...: the distribution folder and
# the static programs' folder) are read-only and SOURCE, a source of every
# program, looks newer than the build: any build would write there and
# fail.  Where no namespace can be made, cpack runs plainly (and under CI,
# CI=true, that fails).
#
#   make_packages.sh CPACK CONFIG OUT SOURCE DIR...
set -euo pipefail
cpack=$1 config=$2 out=$3 source=$4
shift 4
rm -rf "$out"
mkdir -p "$out"
package=("$cpack" --config "$config" -B "$out" -D CPACK_CMAKE_GENERATOR=Ninja)

# The namespace: as root a mount namespace; otherwise a user namespace in
# which the user is root, with a mount namespace.
if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount)
else
    namespace=(unshare --user --map-root-user --mount)
fi
if ! "${namespace[@]}" true 2>/dev/null; then
    echo "No mount namespace here: the archives are made without the check that nothing is built."
    [ "${CI:-}" = true ] && { echo "Under CI that check must run." >&2; exit 1; }
    exec "${package[@]}"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
newer="$scratch/$(basename "$source")"
cp "$source" "$newer"
touch -d '+1 hour' "$newer"
"${namespace[@]}" bash -euc '
    source=$1 newer=$2 count=$3
    shift 3
    for dir in "${@:1:count}"; do
        mkdir -p "$dir"
        mount --bind "$dir" "$dir"
        mount -o remount,bind,ro "$dir"
    done
    shift "$count"
    mount --bind "$newer" "$source"
    "$@"
' - "$source" "$newer" "$#" "$@" "${package[@]}"

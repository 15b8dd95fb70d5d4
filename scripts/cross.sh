#!/usr/bin/env bash
# The builds for the processors beside the machine's own x86_64, each with
# its toolchain file (cmake/toolchain-PROCESSOR.cmake), its tests and its
# archive: i686 natively (the whole POSIX suite), aarch64, arm (ARMv5T soft
# float, Debian armel) and s390x (big-endian, tests only) under qemu-user
# (the set that tests/CMakeLists.txt names).  Each build is build-PROCESSOR/,
# its logs in build-PROCESSOR/test-logs/, its archive, as its tests made it,
# in build-PROCESSOR/tests/packages/.
#
#   scripts/cross.sh [PROCESSOR...]     (default: all four)
#
# It first installs what the builds need: Debian's cross compilers and
# qemu-user; the target's libraries for the tests (GoogleTest, libvterm,
# ncurses) through Debian's multiarch for arm64 and i386, and, for armel
# and s390x, whose C library lags the machine's version in the archive so
# that multiarch cannot install them, their packages downloaded and
# unpacked into a sysroot (build-sysroot/ARCH).  As root it does so with
# dpkg and apt-get; otherwise it names the commands and stops.
#
# Of the cross compilers, the packages of the compilers themselves
# (gcc-12-TRIPLET, g++-12-TRIPLET) are unpacked into build-toolchain/ in
# the same way, not installed: Debian's gcc-multilib conflicts with them,
# and a machine that has it, or installs it again later (the DOS build
# once named it), keeps it.  What they need (binutils, the target's C and
# C++ libraries) is installed, and does not conflict.
#
# The archives' programs must convert as the x86_64 build's install does:
# the one in build/dist, built there first where it is missing.
#
# scripts/test.sh sources this file and runs the same builds as passes of
# its own, after its x86_64 passes, so that their results join its summary.
set -euo pipefail

CROSS_PROCESSORS=(i686 aarch64 arm s390x)

# Debian's name of the processor's architecture.
cross_deb_arch() {
    case $1 in
        i686) echo i386 ;;
        aarch64) echo arm64 ;;
        arm) echo armel ;;
        s390x) echo s390x ;;
        *) echo "no such processor: $1 (one of: ${CROSS_PROCESSORS[*]})" >&2; return 1 ;;
    esac
}

# The GNU triplet of the processor's cross compiler; none for i686, which
# the x86_64 g++ builds with -m32.
cross_triplet() {
    case $1 in
        aarch64) echo aarch64-linux-gnu ;;
        arm) echo arm-linux-gnueabi ;;
        s390x) echo s390x-linux-gnu ;;
    esac
}

# What each processor's build needs installed on the machine: for i686 the
# x86_64 g++ with its 32-bit libraries (g++-12-multilib, not the
# g++-multilib metapackage, which conflicts with every cross compiler);
# for the others the cross compiler's binutils, its preprocessor and the
# target's C and C++ libraries, and qemu-user; file(1) for the archive's
# test.
cross_packages() {
    local triplet arch
    triplet=$(cross_triplet "$1")
    arch=$(cross_deb_arch "$1")
    if [ -z "$triplet" ]; then
        echo g++-12-multilib file
    else
        echo "binutils-$triplet cpp-12-$triplet libstdc++-12-dev-$arch-cross qemu-user file"
    fi
}
# The compilers themselves, unpacked into build-toolchain/.
cross_compiler_packages() { echo "gcc-12-$1 g++-12-$1"; }
CROSS_TOOLCHAIN_DIR=build-toolchain

# The target's libraries that the tests link, as Debian names them; the
# sysroots also take what those need at run time, and the C library's
# character set converters (the tests read code page 437 through iconv).
CROSS_LIBRARIES=(libgtest-dev libvterm-dev libncurses-dev)
CROSS_SYSROOT_PACKAGES=(libgtest-dev libvterm-dev libvterm0 libncurses-dev libtinfo6 libncurses6 libncursesw6 libc6)
# Where multiarch installs them: arm64 (whose tests also load the target's
# C++ library at run time) and i386.
cross_multiarch_packages() {
    case $1 in
        arm64) echo "${CROSS_LIBRARIES[@]/%/:arm64}" libstdc++6:arm64 ;;
        i386) echo "${CROSS_LIBRARIES[@]/%/:i386}" ;;
    esac
}

# Makes sure that dpkg takes the architectures named in "$@" (as root it
# adds them and reads the package lists afresh; otherwise it names the
# commands and stops).
ensure_architectures() {
    local missing=() a
    for a in "$@"; do
        dpkg --print-foreign-architectures | grep -qx "$a" || missing+=("$a")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "dpkg does not take the architectures ${missing[*]}. As root:" >&2
        for a in "${missing[@]}"; do echo "  dpkg --add-architecture $a" >&2; done
        echo "  apt-get update" >&2
        exit 1
    fi
    for a in "${missing[@]}"; do dpkg --add-architecture "$a"; done
    apt-get update -qq
}

# Unpacks the packages named after ROOT (with dpkg -x) into ROOT, as the
# archive has them; again only when it holds other versions than the ones
# ROOT was made from, which it notes in ROOT/.packages.  True when it
# unpacked them.
unpack_packages() {
    local root=$1
    shift
    local wanted
    wanted=$(apt-get download --print-uris "$@" | awk '{print $2}' | sort)
    [ -f "$root/.packages" ] && [ "$(cat "$root/.packages")" = "$wanted" ] && return 1
    echo "Unpacking into $root: $*"
    rm -rf "$root"
    mkdir -p "$root/debs"
    # apt's download user cannot write into a folder of root's own: the
    # files are fetched as the user who runs this.
    (cd "$root/debs" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "$@")
    local deb
    for deb in "$root"/debs/*.deb; do dpkg -x "$deb" "$root"; done
    rm -rf "$root/debs"
    echo "$wanted" >"$root/.packages"
}

# The sysroot of an architecture (build-sysroot/ARCH, where the toolchain
# files look for it).
make_sysroot() { unpack_packages "build-sysroot/$1" "${CROSS_SYSROOT_PACKAGES[@]/%/:$1}" || true; }

# The cross compiler of a triplet, unpacked.  Moved from /usr, it takes
# its own files from where it lies (GCC finds them relative to its
# driver), so the files of the installed packages that it also looks for
# there, the target's libraries and headers, are linked in beside them.
make_compiler() {
    local triplet=$1
    local root=$CROSS_TOOLCHAIN_DIR/$triplet
    read -ra packages <<<"$(cross_compiler_packages "$triplet")"
    unpack_packages "$root" "${packages[@]}" || return 0
    ln -s "/usr/$triplet" "$root/usr/$triplet"
    local f lib=usr/lib/gcc-cross/$triplet/12
    for f in "/$lib"/*; do
        [ -e "$root/$lib/${f##*/}" ] || ln -s "$f" "$root/$lib/"
    done
}

# The compiler that the processor's build names, in its toolchain file's
# GLYPHIX_CXX: the unpacked one; empty for i686.
cross_compiler() {
    local triplet
    triplet=$(cross_triplet "$1")
    [ -z "$triplet" ] || echo "$PWD/$CROSS_TOOLCHAIN_DIR/$triplet/usr/bin/$triplet-g++-12"
}

# Everything the builds of the processors named in "$@" need on the
# machine, and the x86_64 install that their archives are held to.
cross_prepare() {
    local p arch triplet more packages=() multiarch=() sysroots=() triplets=()
    for p in "$@"; do
        arch=$(cross_deb_arch "$p")
        triplet=$(cross_triplet "$p")
        [ -z "$triplet" ] || triplets+=("$triplet")
        read -ra more <<<"$(cross_packages "$p")"
        packages+=("${more[@]}")
        case $arch in
            arm64 | i386) multiarch+=("$arch") ;;
            *) sysroots+=("$arch") ;;
        esac
    done
    ensure_packages "${packages[@]}"
    ensure_architectures "${multiarch[@]}" "${sysroots[@]}"
    for arch in "${multiarch[@]}"; do
        read -ra more <<<"$(cross_multiarch_packages "$arch")"
        ensure_packages "${more[@]}"
    done
    for arch in "${sysroots[@]}"; do make_sysroot "$arch"; done
    for triplet in "${triplets[@]}"; do make_compiler "$triplet"; done
    if [ ! -x build/dist/install ]; then
        echo "Building the x86_64 install in build/, which the archives are held to"
        [ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTS=OFF >/dev/null
        cmake --build build --target installer -j"${GLYPHIX_JOBS:-$(nproc)}" >/dev/null
    fi
}

# The configuration of the processor's build, in CROSS_OPTIONS: warnings
# as errors and every part of its suite built; the DOS programs, the same
# for every processor, and the fuzzer are the x86_64 build's.
cross_options() {
    CROSS_OPTIONS=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$1.cmake" -DBUILD_TESTS=ON -DGLYPHIX_WERROR=ON
                   -DGLYPHIX_COMPLETE=ON -DBUILD_DOS=OFF -DBUILD_FUZZER=OFF
                   -DGLYPHIX_REFERENCE_INSTALL="$PWD/build/dist/install")
    local compiler
    compiler=$(cross_compiler "$1")
    [ -z "$compiler" ] || CROSS_OPTIONS+=(-DGLYPHIX_CXX="$compiler")
}

# Alone: each processor's build and tests, the end of ctest's report for
# each, and a failure when any failed.
cross_main() {
    local processors=("$@") p failed=()
    [ ${#processors[@]} -gt 0 ] || processors=("${CROSS_PROCESSORS[@]}")
    for p in "${processors[@]}"; do cross_deb_arch "$p" >/dev/null; done
    cross_prepare "${processors[@]}"
    for p in "${processors[@]}"; do
        local build=build-$p logs=build-$p/test-logs
        mkdir -p "$logs"
        cross_options "$p"
        echo "$build: configuring and building (log: $logs/build.log)"
        if ! { cmake -S . -B "$build" "${CROSS_OPTIONS[@]}" && cmake --build "$build" -j"${GLYPHIX_JOBS:-$(nproc)}"; } \
            >"$logs/build.log" 2>&1; then
            tail -n 40 "$logs/build.log"
            echo "$build: the build failed; the whole log: $logs/build.log" >&2
            exit 1
        fi
        echo "$build: testing (log: $logs/ctest.log)"
        if ! (cd "$build" && ctest --output-on-failure -j"${GLYPHIX_JOBS:-$(nproc)}") >"$logs/ctest.log" 2>&1; then
            failed+=("$p")
        fi
        grep -aE '^[0-9]+% tests passed|^The following tests|^\s+[0-9]+ - ' "$logs/ctest.log" || true
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "Failed on: ${failed[*]}" >&2
        exit 1
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    cd "$(dirname "$0")/.."
    . scripts/packages.sh
    cross_main "$@"
fi

# Makes sure the Debian packages named in "$@" are installed: as root it
# installs what is missing with apt-get; otherwise it names the command
# that would, and stops.  A package named twice (the lists below share
# some) is looked at once.
ensure_packages() {
    local missing=()
    local seen=" "
    local p
    for p in "$@"; do
        case "$seen" in *" $p "*) continue ;; esac
        seen+="$p "
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

# What the programs need to build: the POSIX build (with ncurses' terminfo
# library, which tells the terminal's capabilities) and the DOS build, whose
# g++ -m16 needs the 32-bit headers: g++-12-multilib, not the g++-multilib
# metapackage, which conflicts with every cross compiler (scripts/cross.sh).
BUILD_PACKAGES=(cmake make g++ g++-12-multilib pkg-config libncurses-dev)
# What the tests need on top: GoogleTest, libvterm to read the terminal
# back, clang with libFuzzer, DOSBox and mtools for the DOS programs, and
# ncurses for the painting benchmark, a real xterm on a virtual display
# with ImageMagick to read its pixels (tests/support/xterm_shot.sh), and
# the distribution's kernel in QEMU with busybox for the Linux console
# (tests/support/linux_vm.h), GNU screen between palette and a terminal,
# for the real file systems (tests/filesystems_test.cpp) mkfs.ext4 and
# chattr, mount, and setpriv, and file(1), which tells what the archive's
# programs are.
TEST_PACKAGES=(libgtest-dev libvterm-dev clang libclang-rt-14-dev dosbox mtools libncurses-dev
               xvfb xterm x11-apps xfonts-base imagemagick
               qemu-system-x86 linux-image-amd64 busybox-static screen
               e2fsprogs mount util-linux file)
# What the DOS demo needs on top of the build: DOSBox, and xdpyinfo to ask
# whether the display answers.
DOS_DEMO_PACKAGES=(dosbox x11-utils)
# What the picture script needs on top of the build: DOSBox, the VGA
# font of console-data, ImageMagick, and an xterm on a virtual display
# with its fonts.
PICTURE_PACKAGES=(dosbox console-data imagemagick xvfb xterm x11-apps xfonts-base)
TEST_PACKAGES+=("${PICTURE_PACKAGES[@]}" "${DOS_DEMO_PACKAGES[@]}")
# What the callgrind figures of the benchmarks need (bench/callgrind.sh).
CALLGRIND_PACKAGES=(valgrind)

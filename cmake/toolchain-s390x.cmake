# IBM Z (s390x), big-endian, for the tests only (no archive): it finds any
# place where the converter, its pre-filter or the terminal code takes a
# byte order for granted.  Debian's cross compiler (g++-s390x-linux-gnu);
# the tests' libraries from a sysroot of s390x packages (scripts/cross.sh),
# the tests under qemu-s390x with the cross compiler's C library
# (libc6-s390x-cross).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GLYPHIX_TRIPLET s390x-linux-gnu)
set(GLYPHIX_DEB_ARCH s390x)
set(GLYPHIX_QEMU qemu-s390x)
set(GLYPHIX_QEMU_PREFIX /usr/${GLYPHIX_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/toolchain_debian.cmake)

# 64-bit ARM (aarch64), with Debian's cross compiler (g++-aarch64-linux-gnu);
# the tests' libraries from multiarch (libgtest-dev:arm64, libvterm-dev:arm64,
# libncurses-dev:arm64, with libstdc++6:arm64 for the tests at run time),
# the tests under qemu-aarch64 with the multiarch C library.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GLYPHIX_TRIPLET aarch64-linux-gnu)
set(GLYPHIX_QEMU qemu-aarch64)
set(GLYPHIX_QEMU_PREFIX "")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain_debian.cmake)

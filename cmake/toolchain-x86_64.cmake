# 64-bit PC (x86_64), with Debian's g++ for it: the native compiler on an
# x86_64 machine, g++-x86-64-linux-gnu on any other.
#   cmake -S . -B build-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GLYPHIX_TRIPLET x86_64-linux-gnu)
set(GLYPHIX_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain_debian.cmake)

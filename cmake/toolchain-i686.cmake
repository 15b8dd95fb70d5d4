# 32-bit PC (i686), with the x86_64 g++ and -m32 (Debian: g++-12-multilib,
# which unlike the g++-multilib metapackage lives beside the cross
# compilers); the tests' libraries from multiarch (libgtest-dev:i386,
# libvterm-dev:i386, libncurses-dev:i386).  Its programs run natively on an
# x86_64 machine.  The baseline, i686, has no SSE2: the byte loops take
# the plain path.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLYPHIX_TRIPLET i386-linux-gnu)
if(NOT GLYPHIX_CXX)
  set(GLYPHIX_CXX x86_64-linux-gnu-g++)
endif()
set(GLYPHIX_COMPILER_OPTIONS -m32)
set(GLYPHIX_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain_debian.cmake)

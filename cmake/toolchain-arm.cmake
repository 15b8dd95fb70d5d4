# 32-bit ARM for every ARM Linux: ARMv5T with soft float (Debian armel),
# which the first Raspberry Pi and the Pi Zero run too, with Debian's cross
# compiler (g++-arm-linux-gnueabi, whose default this is); the tests'
# libraries from a sysroot of armel packages (scripts/cross.sh), the tests
# under qemu-arm with the cross compiler's C library (libc6-armel-cross).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GLYPHIX_TRIPLET arm-linux-gnueabi)
set(GLYPHIX_DEB_ARCH armel)
set(GLYPHIX_QEMU qemu-arm)
set(GLYPHIX_QEMU_PREFIX /usr/${GLYPHIX_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/toolchain_debian.cmake)

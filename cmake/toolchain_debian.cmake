# What the toolchain files for Debian's compilers share (cmake/toolchain-*.cmake).
# Each sets, before it includes this file:
#   CMAKE_SYSTEM_PROCESSOR  the processor as uname -m names it, which the
#                           POSIX archive's name takes
#   GLYPHIX_TRIPLET         the GNU triplet of Debian's compiler and of its
#                           multiarch folders, such as aarch64-linux-gnu
#   GLYPHIX_QEMU            the qemu-user program that runs the processor's
#                           programs here; empty where they run natively
#   GLYPHIX_QEMU_PREFIX     the folder that qemu-user takes for the
#                           target's root (-L): the C library that the
#                           programs load at run time; empty for the host's
#   GLYPHIX_DEB_ARCH        with a sysroot: Debian's name of the target
#                           (armel, s390x)
# and it may set GLYPHIX_COMPILER_OPTIONS (options of every compile and
# link, such as -m32).  The compiler is GLYPHIX_CXX, by default the
# toolchain file's or GLYPHIX_TRIPLET-g++ on the PATH; -DGLYPHIX_CXX=PATH
# names another (scripts/cross.sh names the one it unpacked).
#
# The target's libraries for the tests (GoogleTest, libvterm, ncurses) come
# from Debian: installed through multiarch (dpkg --add-architecture), or,
# where the target's C library lags the host's version so that multiarch
# cannot install them, unpacked from their packages into a sysroot
# (GLYPHIX_SYSROOT, made by scripts/cross.sh), which is searched after the
# compiler's own folders.
#
# The tests of a processor that does not run here run under qemu-user
# (CMAKE_CROSSCOMPILING_EMULATOR); tests/CMakeLists.txt says which.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT GLYPHIX_CXX)
  set(GLYPHIX_CXX ${GLYPHIX_TRIPLET}-g++)
endif()
set(CMAKE_CXX_COMPILER ${GLYPHIX_CXX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLYPHIX_CXX)
set(CMAKE_LIBRARY_ARCHITECTURE ${GLYPHIX_TRIPLET})
if(GLYPHIX_COMPILER_OPTIONS)
  string(JOIN " " CMAKE_CXX_FLAGS_INIT ${GLYPHIX_COMPILER_OPTIONS})
endif()

if(GLYPHIX_DEB_ARCH)
  set(GLYPHIX_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/${GLYPHIX_DEB_ARCH}" CACHE PATH
      "The target's libraries, unpacked from Debian's packages by scripts/cross.sh")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLYPHIX_SYSROOT)
  if(NOT IS_DIRECTORY "${GLYPHIX_SYSROOT}/usr/include")
    message(FATAL_ERROR "No sysroot of the ${GLYPHIX_DEB_ARCH} libraries at ${GLYPHIX_SYSROOT}: "
                        "scripts/cross.sh ${CMAKE_SYSTEM_PROCESSOR} makes it (or name one with -DGLYPHIX_SYSROOT=DIR)")
  endif()
  set(CMAKE_FIND_ROOT_PATH ${GLYPHIX_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GLYPHIX_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR} ${GLYPHIX_SYSROOT}/usr/lib/${GLYPHIX_TRIPLET}/pkgconfig:${GLYPHIX_SYSROOT}/usr/share/pkgconfig)
else()
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${GLYPHIX_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
endif()

if(GLYPHIX_QEMU)
  find_program(GLYPHIX_QEMU_PROGRAM ${GLYPHIX_QEMU} DOC "The qemu-user program that runs the tests (Debian: qemu-user)")
  if(GLYPHIX_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHIX_QEMU_PROGRAM})
    if(GLYPHIX_QEMU_PREFIX)
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L ${GLYPHIX_QEMU_PREFIX})
    endif()
    # The target's character set converters, which the tests' code page
    # 437 table is read from, where the C library's own are not at hand.
    if(GLYPHIX_DEB_ARCH)
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E GCONV_PATH=${GLYPHIX_SYSROOT}/usr/lib/${GLYPHIX_TRIPLET}/gconv)
    endif()
  endif()
endif()

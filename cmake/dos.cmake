# The DOS build: INSTALL.COM, WAYFARER.COM and PALETTE.COM, 16-bit .COM
# programs from the same program sources as the POSIX build, on the DOS
# platform (platform/dos).  g++ -m16 compiles freestanding code for real
# mode; each program is linked to ELF with com.ld (origin 100h, so that
# --gc-sections works) and then turned into the flat image by objcopy.
#
# Beyond the base flags, these buy the size goals: -mregparm=3 and
# -fomit-frame-pointer (arguments in registers, no frame set-up: every
# instruction of -m16 code carries 66h/67h prefixes), a 4-byte stack
# boundary and ABI data alignment (no padding of stacks and texts), and
# link-time optimisation, so that a one-line port or video write inlines
# across files.

option(BUILD_DOS "Build the DOS .COM programs (needs g++ with -m16)" ON)
if(NOT BUILD_DOS)
  message(STATUS "DOS build: off (BUILD_DOS=OFF)")
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "The DOS build needs g++ (-m16); the C++ compiler is ${CMAKE_CXX_COMPILER_ID}. "
                      "Configure with CMAKE_CXX_COMPILER=g++, or BUILD_DOS=OFF.")
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "The DOS build needs objcopy (binutils) to make .COM images.")
endif()

set(DOS_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/dos)
cmake_path(NORMAL_PATH DOS_DIR)
set(DOS_LINKER_SCRIPT ${DOS_DIR}/com.ld)

set(DOS_CODE_OPTIONS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections
  -fomit-frame-pointer -mregparm=3 -mpreferred-stack-boundary=2 -malign-data=abi
  -flto -flto-partition=one)
set(DOS_LINK_OPTIONS ${DOS_CODE_OPTIONS}
  -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none
  -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments -Wl,-T,${DOS_LINKER_SCRIPT})

# The headers that the DOS code takes from the compiler, for 32-bit code.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
check_cxx_source_compiles("#include <stdint.h>\n#include <stddef.h>\nstatic_assert(sizeof(uintptr_t) == 4 && sizeof(size_t) == 4);"
  DOS_COMPILER_WORKS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT DOS_COMPILER_WORKS)
  message(FATAL_ERROR "g++ cannot compile -m16 code here: install g++-multilib (the 32-bit headers), or BUILD_DOS=OFF.")
endif()

# The start-up code is assembly, given to the C++ compiler's driver.
set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
enable_language(ASM)

# ---- DOS platform ---------------------------------------------------------

# Object libraries: LTO objects need no archive index, and what a program
# does not reach is dropped at the link.
function(dos_objects name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${DOS_CODE_OPTIONS})
  target_include_directories(${name} PRIVATE ${DOS_DIR} ${DOS_DIR}/..)
endfunction()

# Start-up and the compiler's memory functions: every .COM.
dos_objects(dos_runtime ${DOS_DIR}/start.S ${DOS_DIR}/runtime.cpp)
# How a program ends: its hooked vectors given back, the exit, stdout.
dos_objects(dos_process ${DOS_DIR}/program.cpp ${DOS_DIR}/vectors.cpp)
dos_objects(dos_console ${DOS_DIR}/../console.cpp ${DOS_DIR}/screen.cpp)
dos_objects(dos_files ${DOS_DIR}/../textfile.cpp ${DOS_DIR}/sysfile.cpp)

# dos_program(<target> <NAME.COM> <output dir> <goal bytes or 0> SOURCES ... OBJECTS ...)
# Links the sources and object libraries into a .COM, and prints its size.
function(dos_program target com_name out_dir goal)
  cmake_parse_arguments(PARSE_ARGV 4 ARG "" "" "SOURCES;OBJECTS;INCLUDES")
  set(elf ${target}_elf)
  add_executable(${elf} ${ARG_SOURCES})
  target_compile_options(${elf} PRIVATE ${DOS_CODE_OPTIONS})
  target_include_directories(${elf} PRIVATE ${ARG_INCLUDES} ${DOS_DIR} ${DOS_DIR}/..)
  foreach(lib IN LISTS ARG_OBJECTS)
    target_sources(${elf} PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  target_link_options(${elf} PRIVATE ${DOS_LINK_OPTIONS})
  set_target_properties(${elf} PROPERTIES
    OUTPUT_NAME ${target}.elf SUFFIX "" LINKER_LANGUAGE CXX LINK_DEPENDS ${DOS_LINKER_SCRIPT}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dos)
  set(com ${out_dir}/${com_name})
  add_custom_command(OUTPUT ${com}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${elf}> ${com}
    COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DGOAL=${goal} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos_size.cmake
    DEPENDS ${elf} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos_size.cmake
    COMMENT "Making ${com_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
  set_target_properties(${target} PROPERTIES COM_FILE ${com})
endfunction()

# ---- Programs -------------------------------------------------------------

set(SRC ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH SRC)

dos_program(install_com INSTALL.COM ${DIST_DIR} 8192
  SOURCES ${SRC}/install/main.cpp ${SRC}/install/install.cpp
  INCLUDES ${SRC}/install
  OBJECTS dos_runtime dos_process dos_console dos_files)

dos_program(wayfarer_com WAYFARER.COM ${DIST_DIR} 2048
  SOURCES ${SRC}/wayfarer/main.cpp ${SRC}/wayfarer/wayfarer.cpp
  INCLUDES ${SRC}/wayfarer
  OBJECTS dos_runtime dos_process dos_console)

# The palette program links no platform library: its port layer is its own.
dos_program(palette_com PALETTE.COM ${DIST_DIR} 256
  SOURCES ${SRC}/palette/main.cpp ${SRC}/palette/palette.cpp ${SRC}/palette/ports_dos.cpp
  INCLUDES ${SRC}/palette
  OBJECTS dos_runtime)

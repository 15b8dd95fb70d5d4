# The DOS build: INSTALL.COM, WAYFARER.COM and PALETTE.COM, 16-bit .COM
# programs from the same program sources as the POSIX build, on the DOS
# platform (platform/dos).  g++ -m16 compiles freestanding code for real
# mode; each program is linked to ELF with com.ld (origin 100h, so that
# --gc-sections works) and then turned into the flat image by objcopy.
#
# The DOS programs are always built by g++, whatever compiler builds the
# POSIX programs: their flags and their sizes are g++'s.  DOS_CXX, found
# on its own, runs as plain build commands, one for each object and one
# for the link.  Where no g++ compiles -m16 code, the DOS build is
# skipped with a warning.
#
# Beyond the base flags, these buy the size goals: -mregparm=3 and
# -fomit-frame-pointer (arguments in registers, no frame set-up: every
# instruction of -m16 code carries 66h/67h prefixes), a 4-byte stack
# boundary and ABI data alignment (no padding of stacks and texts), and
# link-time optimisation, so that a one-line port or video write inlines
# across files.

set(DOS_BUILT OFF)
if(NOT BUILD_DOS)
  message(STATUS "DOS build: off (BUILD_DOS=OFF)")
  return()
endif()

set(DOS_DIR ${PROJECT_SOURCE_DIR}/platform/dos)
set(DOS_LINKER_SCRIPT ${DOS_DIR}/com.ld)
set(DOS_INCLUDES ${DOS_DIR} ${PROJECT_SOURCE_DIR}/platform)

set(DOS_CODE_OPTIONS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections
  -fomit-frame-pointer -mregparm=3 -mpreferred-stack-boundary=2 -malign-data=abi
  -flto -flto-partition=one)
set(DOS_CXX_OPTIONS -std=c++20 -Wall -Wextra -DTEXT_BUFFER_SIZE=${DOS_TEXT_BUFFER_SIZE})
if(GLYPHIX_WERROR)
  list(APPEND DOS_CXX_OPTIONS -Werror)
endif()
set(DOS_LINK_OPTIONS ${DOS_CODE_OPTIONS}
  -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none
  -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments -Wl,-T,${DOS_LINKER_SCRIPT})

# ---- The compiler -----------------------------------------------------------

if(NOT DEFINED DOS_CXX AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DOS_CXX ${CMAKE_CXX_COMPILER} CACHE FILEPATH "The g++ that builds the DOS programs")
endif()
find_program(DOS_CXX NAMES g++ DOC "The g++ that builds the DOS programs")
find_program(DOS_OBJCOPY NAMES objcopy DOC "The objcopy that makes the .COM images")

# The probe needs the headers that the DOS code takes from the compiler,
# for 32-bit code, and every flag above.
set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/dos-probe)
file(WRITE ${probe_dir}/probe.cpp
  "#include <stdint.h>\n#include <stddef.h>\nstatic_assert(sizeof(uintptr_t) == 4 && sizeof(size_t) == 4);\n")
set(probe_result "no compiler")
if(DOS_CXX)
  execute_process(COMMAND ${DOS_CXX} ${DOS_CODE_OPTIONS} -std=c++20 -c probe.cpp -o probe.o
                  WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT probe_result EQUAL 0)
  glyphix_skip("DOS build (no g++ that compiles -m16 code at DOS_CXX=${DOS_CXX})" g++-12-multilib)
  return()
endif()
if(NOT DOS_OBJCOPY)
  glyphix_skip("DOS build (no objcopy)" binutils)
  return()
endif()
message(STATUS "DOS build: ${DOS_CXX}")
set(DOS_BUILT ON)

# ---- Programs ---------------------------------------------------------------

# dos_program(<target> <NAME.COM> <output dir> <goal bytes or 0> SOURCES ... [INCLUDES ...])
# Compiles the sources (in link order: the program first, the platform
# after it) and links them into a .COM, and prints its size.
function(dos_program target com_name out_dir goal)
  cmake_parse_arguments(PARSE_ARGV 4 ARG "" "" "SOURCES;INCLUDES")
  set(include_options)
  foreach(dir IN LISTS ARG_INCLUDES DOS_INCLUDES)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_options -I${dir})
  endforeach()
  set(obj_dir ${CMAKE_BINARY_DIR}/dos/${target})
  set(objects)
  foreach(src IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE rel)
    set(obj ${obj_dir}/${rel}.o)
    cmake_path(GET obj PARENT_PATH dir)
    set(language_options)
    if(NOT src MATCHES "\\.S$")
      set(language_options ${DOS_CXX_OPTIONS})
    endif()
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${DOS_CXX} ${DOS_CODE_OPTIONS} ${language_options} ${include_options}
              -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for ${com_name}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(elf ${CMAKE_BINARY_DIR}/dos/${target}.elf)
  set(com ${out_dir}/${com_name})
  add_custom_command(OUTPUT ${com}
    COMMAND ${DOS_CXX} ${DOS_LINK_OPTIONS} ${objects} -o ${elf}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${com}
    COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DGOAL=${goal} -DGOAL_IS_LIMIT=${GLYPHIX_WERROR}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_size.cmake
    DEPENDS ${objects} ${DOS_LINKER_SCRIPT} ${PROJECT_SOURCE_DIR}/cmake/dos_size.cmake
    COMMENT "Making ${com_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
endfunction()

# The size goals, in bytes: also in the README, which a test holds to them.
set(INSTALL_COM_GOAL 10240)
set(WAYFARER_COM_GOAL 2112)
set(PALETTE_COM_GOAL 256)

dos_program(install_com INSTALL.COM ${DIST_DIR} ${INSTALL_COM_GOAL}
  SOURCES ${INSTALL_MAIN} ${INSTALL_SOURCES}
          ${DOS_RUNTIME_SOURCES} ${DOS_PROCESS_SOURCES} ${DOS_CONSOLE_SOURCES} ${DOS_FILES_SOURCES}
  INCLUDES ${PROJECT_SOURCE_DIR}/install)

dos_program(wayfarer_com WAYFARER.COM ${DIST_DIR} ${WAYFARER_COM_GOAL}
  SOURCES ${WAYFARER_MAIN} ${WAYFARER_SOURCES}
          ${DOS_RUNTIME_SOURCES} ${DOS_PROCESS_SOURCES} ${DOS_CONSOLE_SOURCES}
  INCLUDES ${PROJECT_SOURCE_DIR}/wayfarer)

# The palette program links no platform library: its port layer is its own.
dos_program(palette_com PALETTE.COM ${DIST_DIR} ${PALETTE_COM_GOAL}
  SOURCES ${PALETTE_MAIN} ${PALETTE_SOURCES} ${PALETTE_DOS_PORTS} ${DOS_RUNTIME_SOURCES}
  INCLUDES ${PROJECT_SOURCE_DIR}/palette)

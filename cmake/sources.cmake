# The sources of each library and program, once: the POSIX build, the DOS
# build (cmake/dos.cmake) and the fuzzer (tests/CMakeLists.txt) take their
# files from these lists.  Paths are absolute, so that any directory can
# use them.

# ---- Platform ---------------------------------------------------------------

# Shared by both platforms: the text-file layer and the console's screen model.
set(FILES_SOURCES platform/textfile.cpp)
set(CONSOLE_SOURCES platform/console.cpp)

# The byte loops of the text files and the converter: SSE2 on x86-64, where
# every processor has it; one byte at a time on DOS and on any other
# processor.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(POSIX_SCAN_SOURCES platform/posix/scan_sse2.cpp)
else()
  set(POSIX_SCAN_SOURCES platform/scan_bytes.cpp)
endif()
set(DOS_SCAN_SOURCES platform/scan_bytes.cpp)

set(POSIX_FILES_SOURCES ${FILES_SOURCES} ${POSIX_SCAN_SOURCES} platform/posix/sysfile.cpp)
# The POSIX console: the screen, the keys (their decoder and their reading),
# the terminal's modes, signals and waits, its terminfo capabilities, and
# the glyphs of code page 437.
set(POSIX_CONSOLE_SOURCES ${CONSOLE_SOURCES}
  platform/posix/screen.cpp platform/posix/termcaps.cpp platform/posix/tty.cpp platform/posix/keyboard.cpp
  platform/posix/cp437.cpp)
# How a program starts and ends.
set(POSIX_PROCESS_SOURCES platform/posix/program.cpp)
# The command line of a POSIX program (--help, --version): linked into each
# program itself, with the program's own texts for it (*_USAGE below), and
# read by its POSIX main.
set(POSIX_COMMAND_LINE_SOURCES platform/posix/command_line.cpp)

# The file layer needs DOS 3.0 (dosversion.cpp stops the program on an
# older DOS before its first step).
set(DOS_FILES_SOURCES ${FILES_SOURCES} ${DOS_SCAN_SOURCES} platform/dos/sysfile.cpp platform/dos/dosversion.cpp)
set(DOS_CONSOLE_SOURCES ${CONSOLE_SOURCES} platform/dos/screen.cpp)
# Start-up and the compiler's memory functions: every .COM.
set(DOS_RUNTIME_SOURCES platform/dos/start.S platform/dos/runtime.cpp)
# How a program ends: its hooked vectors given back, the exit, stdout.
set(DOS_PROCESS_SOURCES platform/dos/program.cpp platform/dos/vectors.cpp)

# The buffer of each of the installer's two configuration files: the
# bytes it reads or writes in one system call.  On DOS the files, their
# buffers and the program all live in the 64 KiB of the .COM.
set(POSIX_TEXT_BUFFER_SIZE 262144)
set(DOS_TEXT_BUFFER_SIZE 2048)

# ---- Programs ---------------------------------------------------------------

# Each program is a core, which the tests link, and a main for each
# platform: DOS's (*_MAIN) takes no arguments; POSIX's (*_POSIX_MAIN) reads
# the command line first.
set(INSTALL_SOURCES install/install.cpp install/convert.cpp install/prefilter.cpp install/replace.cpp)
set(INSTALL_MAIN install/main.cpp)
set(INSTALL_POSIX_MAIN install/main_posix.cpp)
set(INSTALL_POSIX_USAGE install/usage_posix.cpp)
set(WAYFARER_SOURCES wayfarer/wayfarer.cpp)
set(WAYFARER_MAIN wayfarer/main.cpp)
set(WAYFARER_POSIX_MAIN wayfarer/main_posix.cpp)
set(WAYFARER_POSIX_USAGE wayfarer/usage_posix.cpp)
# The palette program links no platform library: its port layer is its own.
set(PALETTE_SOURCES palette/palette.cpp)
set(PALETTE_MAIN palette/main.cpp)
set(PALETTE_POSIX_MAIN palette/main_posix.cpp)
set(PALETTE_POSIX_USAGE palette/usage_posix.cpp)
set(PALETTE_POSIX_SOURCES palette/vga_model.cpp)
# The port layer tells the terminal by itself and writes to it with one
# write: of the terminal layer it takes headers only (the colour numbering,
# the numbers' text, the write loop), and none of its signal handlers.
set(PALETTE_POSIX_PORTS palette/ports_posix.cpp)
set(PALETTE_DOS_PORTS palette/ports_dos.cpp)

foreach(list IN ITEMS FILES CONSOLE POSIX_SCAN POSIX_FILES POSIX_CONSOLE POSIX_PROCESS POSIX_COMMAND_LINE DOS_SCAN
                      DOS_FILES DOS_CONSOLE DOS_RUNTIME DOS_PROCESS INSTALL WAYFARER PALETTE PALETTE_POSIX)
  list(TRANSFORM ${list}_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
endforeach()
foreach(list IN ITEMS INSTALL_MAIN INSTALL_POSIX_MAIN INSTALL_POSIX_USAGE WAYFARER_MAIN WAYFARER_POSIX_MAIN
                      WAYFARER_POSIX_USAGE PALETTE_MAIN PALETTE_POSIX_MAIN PALETTE_POSIX_USAGE PALETTE_POSIX_PORTS
                      PALETTE_DOS_PORTS)
  list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/)
endforeach()

// What a POSIX program answers to --help and --version.  Each program
// defines these once, in a POSIX-only source file of its own; the DOS
// programs have no command line to answer.
#pragma once

// The program's name, as --version gives it.
extern const char PROGRAM_NAME[];
// The --help text: what the program does, where to run it, its exit
// statuses; lines ended by line feeds.
extern const char PROGRAM_USAGE[];

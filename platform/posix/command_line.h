// The command line of a POSIX program: --help and --version, as POSIX
// programs answer them.  Each program's POSIX main reads it first and then
// calls the program's entry that it shares with DOS, whose start-up calls
// main without arguments.  Each program defines its name and its --help
// text once, in a POSIX-only source file of its own.
#pragma once

// The program's name, as --version gives it.
extern const char PROGRAM_NAME[];
// The --help text: what the program does, where to run it, its exit
// statuses; lines ended by line feeds.
extern const char PROGRAM_USAGE[];

// The first of --help and --version among the arguments writes its text to
// standard output and ends the program with status 0, before any of its
// own steps.  Without either it returns: every other argument is ignored,
// as the programs have always done.
void answer_command_line(int argc, char** argv);

// What the POSIX build trades for speed, and what the platform is like
// where the installer's tables and checks depend on it.  A configuration of
// many megabytes is read here in a fraction of a second, so the code that
// is there only for speed is built in.
#pragma once

// Looks that let the converter copy a line without its normalised copy.
constexpr bool SPEED_PATHS = true;

// A rename that never replaces may be two steps (a new link, then the old
// name removed) where the file system refuses the one-step call, so a run
// can be cut between them (sysfile.h).
constexpr bool RENAMES_CUT_IN_TWO = true;

// Other programs run beside this one and may change a file between its
// own calls: what a run decided on is looked at again before it acts.
constexpr bool FILES_CHANGE_BETWEEN_CALLS = true;

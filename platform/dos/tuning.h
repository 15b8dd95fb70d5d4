// What the DOS build trades for size, and what the platform is like where
// the installer's tables and checks depend on it.  INSTALL.COM must stay
// small, and a configuration there is a few kilobytes, so the code that is
// there only for speed, or for what DOS cannot do, is left out: the
// compiler folds it away.
#pragma once

// Looks that let the converter copy a line without its normalised copy.
constexpr bool SPEED_PATHS = false;

// A DOS rename changes one directory entry in place: no run is ever cut
// between two steps of one, and the recovery need not know such points.
constexpr bool RENAMES_CUT_IN_TWO = false;

// DOS runs one program at a time: nothing changes a file between the
// program's own calls, and what a run looked at needs no second look.
constexpr bool FILES_CHANGE_BETWEEN_CALLS = false;

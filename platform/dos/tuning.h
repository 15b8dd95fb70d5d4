// What the DOS build trades for size.  INSTALL.COM must stay small, and a
// configuration there is a few kilobytes, so the code that is there only
// for speed is left out: the compiler folds it away.
#pragma once

// Looks that let the converter copy a line without its normalised copy.
constexpr bool SPEED_PATHS = false;

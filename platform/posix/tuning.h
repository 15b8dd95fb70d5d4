// What the POSIX build trades for speed.  A configuration of many megabytes
// is read here in a fraction of a second, so the code that is there only
// for speed is built in.
#pragma once

// Looks that let the converter copy a line without its normalised copy.
constexpr bool SPEED_PATHS = true;

// Replacing files in the current directory as one transaction: every new
// file takes its place, and every old one is given up, together or not at
// all, on POSIX and on DOS alike.
//
// Calling sequence:
//   replace_begin(t)           takes the directory's hold, finishes or
//                              takes back a swap that an earlier run left
//                              cut short, and settles every name of t
//   replace_create(f, name)    for each new file: f is made, empty and for
//                              writing, under its temporary name (a
//                              leftover of that name is removed first);
//                              the caller writes it and closes it, which
//                              makes it reach the disk
//   replace_commit()           the swap: every new file in its place, then
//                              the old files that they replace deleted
//   replace_abort()            after a failure anywhere: every change of
//                              the run taken back (the run-time error stop
//                              calls it)
// Every file operation in here is tested at once: a failure stops the
// program through the run-time error stop, with a site of its own.
//
// The swap is a list of renames, none of which ever replaces a file.  An
// old file that a new one replaces is first renamed aside (a step marked
// aside; left out when there is no such file), and deleted only after the
// commit, which is the last rename.  Before the first rename, every file
// to be moved aside must be a regular file or a link without the
// read-only attribute, and every name a rename takes must be free when
// its turn comes; otherwise the run stops with 5 and nothing has changed.
// Breaks and catchable signals wait from then until the swap is done.
//
// What a power loss or a kill leaves, and what the next run does with it:
//   - before the marker exists: the old files as they were, and perhaps
//     the new ones under their temporary names, which the next run
//     removes when it makes them again;
//   - from the marker's creation (made to reach the disk before any
//     rename) to the commit: the next replace_begin finds the marker and
//     takes every rename back, the last first, then removes the marker:
//     the state before the run;
//   - from the commit on: the next replace_begin finds the marker and a
//     made commit, deletes what was moved aside and the marker: the state
//     after the run.
// The directory is made to reach the disk after the marker's creation and
// after every rename, so that a power loss leaves the steps up to some
// point, never a later one without an earlier one.  A rename of two steps
// (a new link, then the old name removed) cut short between them leaves
// two names on one file: if that rename was the commit, the old name is
// removed, otherwise the new one, so that the rename is made or not made,
// as the rest of the swap is.  A marker that the program's user does not
// own, or that is not a file, is not taken as one: the run stops with 5.
//
// Just before the marker, room is kept in the directory for taking the
// swap back (sys_keep_room): on a full disk a rename back may find no room
// for its name where the rename forth found some, and the room kept is
// then given to it.  It is given up at the end.
//
// After a failure inside the swap, the renames made so far are taken back
// in reverse, the marker removed, then the new files under their
// temporary names.  If one of these fails too (a lasting disk error), the
// run stops with the first error, in a state that the next run's
// replace_begin resolves as above.  A failure after the commit (deleting
// what was moved aside) stops the run with the new files in place; the
// next run deletes what is left.
#pragma once

#include <stdint.h>

#include "textfile.h"

// One rename of the swap.  aside: from is an old file that a new one
// replaces, moved out of its way to to, which is deleted after the commit.
struct Swap {
    const char* from;
    const char* to;
    bool aside;
};

struct Transaction {
    // Every name the transaction uses.  A name it makes takes the letter
    // case of the first of these that exists (sysfile.h).
    const char* const* names;
    uint8_t count;
    // An empty file that exists from just before the first rename until
    // the swap is complete: a run that finds it knows a swap was cut short.
    const char* marker;
    // In order; the last one is the commit.
    const Swap* steps;
    uint8_t nsteps;
};

void replace_begin(const Transaction& t);
void replace_create(TextFile& f, const char* temporary);
void replace_commit();
void replace_abort();

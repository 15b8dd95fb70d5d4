// Replacing files in the current directory as one transaction: every new
// file takes its place, and every old one is given up, together or not at
// all, on POSIX and on DOS alike.
//
// Calling sequence:
//   replace_begin(t)           takes the directory's hold, settles every
//                              name of t, finishes or takes back a swap
//                              that an earlier run left cut short, and
//                              refuses two names that are one file (80)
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
// Breaks and catchable signals wait from then until the swap is done.  A
// break that waits at the commit takes the swap back, and then ends the
// run as a break does, with nothing changed; one that comes after it
// finds the installation done, and ends nothing (console.h: ignore_breaks).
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
// point, never a later one without an earlier one.  Which point, the names
// that exist tell: every point of the swap (each choice of the aside steps,
// after each step and between the two steps of each) shows names of its
// own, which the compiler works out (swap_points), and the next run looks
// them up.  A rename of two steps (a new link, then the old name removed)
// cut short between them shows both names on one file: if that rename was
// the commit, the old name is removed, otherwise the new one, so that the
// rename is made or not made, as the rest of the swap is.  Names that no
// point shows (someone made or removed one of them since) leave nothing to
// tell which way to take the swap: the run stops with 5, changing nothing,
// the marker kept.  So does a marker that is not an empty file of the
// program's user under that one name, which no swap of the user's made.
//
// Just before the marker, room is kept in the directory for taking the
// swap back (sys_keep_room): on a full disk a rename back may find no room
// for its name where the rename forth found some, and the room kept is
// then given to it.  The run that kept it gives it up at the end; the
// recovery gives up what a run cut short kept.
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

// One rename of the swap, from one of the transaction's names to another,
// by their places in its list.  aside: from is an old file that a new one
// replaces, moved out of its way to to, which is deleted after the commit.
struct Swap {
    uint8_t from, to;
    bool aside;
};

// A point at which a swap can stop: the names that exist there (bit k:
// the k-th name), which steps its run meant to make (bit i: step i; an
// aside step only where its old file was there), up to which step it had
// made them, and whether that next step was cut between its two steps,
// with both its names on one file.
struct SwapPoint {
    uint8_t names;
    uint8_t planned;
    uint8_t upto;
    bool cut;
};

struct Transaction {
    // Every name the transaction uses, at most 8.  A name it makes takes
    // the letter case of the first of these that exists (sysfile.h).
    const char* const* names;
    uint8_t count;
    // The place of the marker in names: an empty file that exists from
    // just before the first rename until the swap is complete, so that a
    // run that finds it knows a swap was cut short.
    uint8_t marker;
    // In order, at most 8; the last one is the commit.
    const Swap* steps;
    uint8_t nsteps;
    // Every point of the swap, worked out by the compiler (swap_points):
    // the recovery looks the names up there.
    const SwapPoint* points;
    uint8_t npoints;
};

// ---- The points of a swap, worked out by the compiler ------------------------

// Each plan is one choice of the aside steps to make; each plan's swap
// makes its steps in order, from the names that exist at its start: every
// old name of a step that no step before it makes.  After each step, and
// between the two steps of each, is a point.
template <class Visit>
constexpr void each_swap_point(const Swap* steps, uint8_t nsteps, Visit visit) {
    uint8_t asides = 0;
    for (uint8_t i = 0; i < nsteps; ++i)
        if (steps[i].aside) asides = uint8_t(asides | 1u << i);
    for (uint8_t left_out = asides;; left_out = uint8_t((left_out - 1) & asides)) {
        const uint8_t planned = uint8_t(((1u << nsteps) - 1) & ~left_out);
        uint8_t names = 0, made = 0;
        for (uint8_t i = 0; i < nsteps; ++i) {
            if (!(planned & 1u << i)) continue;
            if (!(made & 1u << steps[i].from)) names = uint8_t(names | 1u << steps[i].from);
            made = uint8_t(made | 1u << steps[i].to);
        }
        for (uint8_t i = 0;; ++i) {
            while (i < nsteps && !(planned & 1u << i)) ++i;
            visit(SwapPoint{names, planned, i, false});
            if (i == nsteps) break;
            visit(SwapPoint{uint8_t(names | 1u << steps[i].to), planned, i, true});
            names = uint8_t((names & ~(1u << steps[i].from)) | 1u << steps[i].to);
        }
        if (left_out == 0) break;
    }
}

template <unsigned N>
constexpr unsigned count_swap_points(const Swap (&steps)[N]) {
    unsigned n = 0;
    each_swap_point(steps, N, [&](SwapPoint) { ++n; });
    return n;
}

template <unsigned POINTS>
struct SwapPoints {
    SwapPoint point[POINTS];
};

// The points of the swap steps: SwapPoints<count_swap_points(steps)>.
template <unsigned POINTS, unsigned N>
constexpr SwapPoints<POINTS> swap_points(const Swap (&steps)[N]) {
    SwapPoints<POINTS> points = {};
    unsigned n = 0;
    each_swap_point(steps, N, [&](SwapPoint p) { points.point[n++] = p; });
    return points;
}

void replace_begin(const Transaction& t);
void replace_create(TextFile& f, const char* temporary);
void replace_commit();
void replace_abort();

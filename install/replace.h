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
//                              writing, under its temporary name (the
//                              first removes what a run ended before its
//                              swap left under any of those names);
//                              the caller writes it and closes it, which
//                              makes it reach the disk
//   replace_look(name, ...)    for each old file whose presence or bytes
//                              decide the plan: what it is now, which the
//                              swap checks again just before its first
//                              rename
//   replace_commit(plan)       the swap of one of t's plans: every new file
//                              it uses in its place, then the old files
//                              that they replace deleted; a new file that
//                              the plan does not use is removed first, and
//                              a plan of no step changes nothing at all
//   replace_abort()            after a failure anywhere, or a break: every
//                              change of the run taken back (the run-time
//                              error stop and the program's end call it)
// Every file operation in here is tested at once: a failure stops the
// program through the run-time error stop, with a site of its own.
//
// A swap is a list of renames, none of which ever replaces a file.  The
// transaction has one list of every step that any plan makes, in the
// order in which they are made, and each plan is a choice of them, its
// last step the commit.  An old file that a new one replaces is first
// renamed aside (a step marked aside), and deleted only after the commit.
// An aside step that is optional is left out when there is no such file.
// Before the first rename, every file to be moved aside must be a regular
// file or a link without the read-only attribute, every name a file may be
// moved aside to must be free, every file looked at must be what it was,
// and every name a rename takes must be free when its turn comes;
// otherwise the run stops with 5 and nothing has changed.  Breaks and
// catchable signals wait from then until the swap is done.  A break that
// waits at the commit takes the swap back, and then ends the run as a
// break does, with nothing changed; one that comes after it finds the
// installation done, and ends nothing (console.h: ignore_breaks).
//
// What a power loss or a kill leaves, and what the next run does with it:
//   - before the marker exists: the old files as they were, and perhaps
//     the new ones under their temporary names, which the next run
//     removes;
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
// that exist tell: every point of every plan (each choice of its optional
// steps, after each step and between the two steps of each) shows names
// that tell what to do there, which the compiler works out (swap_points)
// and proves (a point's names and links never stand for two different
// things to do), and the next run looks them up.  A rename of two steps (a
// new link, then the old name removed) cut short between them shows both
// names on one file: if that rename was the commit, the old name is
// removed, otherwise the new one, so that the rename is made or not made,
// as the rest of the swap is.  Names that no point shows (someone made or
// removed one of them since) leave nothing to tell which way to take the
// swap: the run stops with 5, changing nothing, the marker kept.  So does
// a marker that is not an empty file of the program's user under that one
// name, which no swap of the user's made; its mode bits do not matter,
// since the user's umask sets them.
//
// Just before the marker, room is kept in the directory for taking the
// swap back (sys_keep_room): on a full disk a rename back may find no room
// for its name where the rename forth found some, and the room kept is
// then given to it.  The run that kept it gives it up at the end, before
// the marker goes; the recovery gives up what a run cut short kept.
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

#include "sysfile.h"
#include "textfile.h"

typedef uint8_t Steps;   // bit i: step i of the transaction's list
typedef uint8_t Names;   // bit k: the k-th name of the transaction

// One rename of the swap, from one of the transaction's names to another,
// by their places in its list.  aside: from is an old file that a new one
// replaces, moved out of its way to to, which is deleted after the
// commit.  optional: the step is left out where there is no file from.
struct Swap {
    uint8_t from, to;
    bool aside, optional;
};

// One way of swapping: the steps it makes, and the names it leaves alone
// that exist throughout its swap.  A name that a step moves exists at the
// start where no step before it makes that name; a new file that the plan
// does not use is removed before the swap.
struct Plan {
    Steps steps;
    Names kept;
};

// A point at which a swap can stop: the names that exist there, which
// steps its run meant to make (an optional step only where its old file
// was there), up to which step it had made them, and whether that next
// step was cut between its two steps, with both its names on one file.
struct SwapPoint {
    Names names;
    Steps planned;
    uint8_t upto;
    bool cut;
};

// What the next run finds at a point of a swap, and what it does there.
// It finds the names that exist, and a step cut in two by both its names
// on one file.  Where the commit was made, it deletes the commit's old
// name if it was cut there, then what the plan moved aside; before it, it
// deletes the new name of a step cut in two, then renames back every step
// made, the last first.  Either way the new files left under their
// temporary names go last.
struct SwapLook {
    Names names;
    uint8_t cut;       // 0, or 1 + the step cut in two, with CUT_COMMITTED where it was the commit
    Steps renamed;     // the steps taken back
    Names deleted;     // the names of what was moved aside
};
enum : uint8_t { CUT_STEP = 0x0F, CUT_COMMITTED = 0x80 };

// The names that swaps move, one bit each in Names.
enum : uint8_t { SWAPPED_NAMES = 8 };

struct Transaction {
    // Every name the transaction uses: first the SWAPPED_NAMES that its
    // swaps move, then the marker, the last.  A name it makes takes the letter
    // case of the first of these that exists (sysfile.h).
    const char* const* names;
    uint8_t count;
    // Every step of every plan, in order, at most 8.
    const Swap* steps;
    uint8_t nsteps;
    // The temporary names of the new files, which a run that ends, or
    // the recovery of a swap cut short, leaves nothing under.
    Names temporaries;
    // Every look of every point of every plan, each once, worked out by
    // the compiler (swap_looks): the recovery looks the names up there.
    const SwapLook* looks;
    uint8_t nlooks;
};
// The marker is the last name: an empty file that exists from just before
// the first rename until the swap is complete, so that a run that finds
// it knows a swap was cut short.

// ---- The points of a swap, worked out by the compiler ------------------------

constexpr Steps step_bit(uint8_t i) { return Steps(1u << i); }
constexpr Names name_bit(uint8_t k) { return Names(1u << k); }

// The commit of a plan: its last step.
constexpr uint8_t commit_of(Steps planned) {
    uint8_t last = 0;
    for (uint8_t i = 0; i < 8; ++i)
        if (planned & step_bit(i)) last = i;
    return last;
}

// Each plan's swap, for each choice of its optional steps, makes its steps
// in order from the names that exist at its start: the names it keeps,
// and every old name of a step that no step before it makes.  After each
// step, and between the two steps of each, is a point.  cuts: whether a
// rename can be cut between its two steps on this platform.
template <class Visit>
constexpr void each_swap_point(const Swap* steps, uint8_t nsteps, const Plan* plans, uint8_t nplans, bool cuts,
                               Visit visit) {
    for (uint8_t k = 0; k < nplans; ++k) {
        const Plan& plan = plans[k];
        Steps optional = 0;
        for (uint8_t i = 0; i < nsteps; ++i)
            if ((plan.steps & step_bit(i)) && steps[i].optional) optional = Steps(optional | step_bit(i));
        for (Steps left_out = optional;; left_out = Steps((left_out - 1) & optional)) {
            const Steps planned = Steps(plan.steps & ~left_out);
            Names names = plan.kept, made = 0;
            for (uint8_t i = 0; i < nsteps; ++i) {
                if (!(planned & step_bit(i))) continue;
                if (!(made & name_bit(steps[i].from))) names = Names(names | name_bit(steps[i].from));
                made = Names(made | name_bit(steps[i].to));
            }
            for (uint8_t i = 0;; ++i) {
                while (i < nsteps && !(planned & step_bit(i))) ++i;
                visit(SwapPoint{names, planned, i, false});
                if (i == nsteps) break;
                if (cuts) visit(SwapPoint{Names(names | name_bit(steps[i].to)), planned, i, true});
                names = Names((names & ~name_bit(steps[i].from)) | name_bit(steps[i].to));
            }
            if (left_out == 0) break;
        }
    }
}

constexpr SwapLook look_of(const SwapPoint& p, const Swap* steps, uint8_t nsteps) {
    const bool committed = p.upto == nsteps || (p.cut && p.upto == commit_of(p.planned));
    SwapLook l = {p.names, 0, 0, 0};
    if (p.cut) l.cut = uint8_t((p.upto + 1) | (committed ? CUT_COMMITTED : 0));
    for (uint8_t i = 0; i < nsteps; ++i) {
        if (!(p.planned & step_bit(i))) continue;
        if (committed && steps[i].aside) l.deleted = Names(l.deleted | name_bit(steps[i].to));
        if (!committed && i < p.upto) l.renamed = Steps(l.renamed | step_bit(i));
    }
    return l;
}

// A cut commit loses its old name, any other cut step its new one: two
// cut steps that lose the same name are one action.
constexpr uint8_t cut_name(const SwapLook& l, const Swap* steps) {
    if (l.cut == 0) return 0xFF;
    const Swap& s = steps[(l.cut & CUT_STEP) - 1];
    return (l.cut & CUT_COMMITTED) ? s.from : s.to;
}

template <unsigned N, unsigned P>
constexpr unsigned count_swap_points(const Swap (&steps)[N], const Plan (&plans)[P], bool cuts) {
    unsigned n = 0;
    each_swap_point(steps, N, plans, P, cuts, [&](SwapPoint) { ++n; });
    return n;
}

template <unsigned POINTS>
struct SwapLooks {
    SwapLook look[POINTS];
    unsigned n;          // the looks that differ; the rest of look is unused
    bool consistent;     // no two points that look alike need different actions
};

// Every point of the plans, each look once, and whether the looks are
// proven: SwapLooks<count_swap_points(...)>.  Two points look alike with
// the same names and the same step cut in two.
template <unsigned POINTS, unsigned N, unsigned P>
constexpr SwapLooks<POINTS> swap_looks(const Swap (&steps)[N], const Plan (&plans)[P], bool cuts) {
    SwapLooks<POINTS> looks = {};
    looks.consistent = true;
    each_swap_point(steps, N, plans, P, cuts, [&](SwapPoint p) {
        const SwapLook l = look_of(p, steps, N);
        for (unsigned i = 0; i < looks.n; ++i) {
            const SwapLook& m = looks.look[i];
            if (m.names != l.names || (m.cut & CUT_STEP) != (l.cut & CUT_STEP)) continue;
            if (m.renamed != l.renamed || m.deleted != l.deleted || cut_name(m, steps) != cut_name(l, steps))
                looks.consistent = false;
            return;
        }
        looks.look[looks.n++] = l;
    });
    return looks;
}

// The looks that differ, and nothing more: what the program keeps,
// SwapTable<all.n>.
template <unsigned N>
struct SwapTable {
    SwapLook look[N];
};

template <unsigned N, unsigned POINTS>
constexpr SwapTable<N> swap_table(const SwapLooks<POINTS>& all) {
    SwapTable<N> t = {};
    for (unsigned i = 0; i < N; ++i) t.look[i] = all.look[i];
    return t;
}

void replace_begin(const Transaction& t);
// f is made under the transaction's name temporary.
void replace_create(TextFile& f, uint8_t temporary);
// What the entry of the transaction's name is now; its kind in kind.  The
// swap stops with 5, changing nothing, where it is no longer so.
void replace_look(uint8_t name, EntryKind& kind);
// The same for the file open as handle under that name, as it is read.
void replace_look_open(uint8_t name, FileHandle handle);
void replace_commit(const Plan& plan);
void replace_abort();

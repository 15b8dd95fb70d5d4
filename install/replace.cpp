// The transaction of replace.h: the recovery of a swap cut short, the
// checks before a swap, the swap itself, and taking a run's changes back.
#include "replace.h"

#include "console.h"
#include "install.h"
#include "program.h"
#include "sysfile.h"

namespace {

constexpr uint16_t THIS_SOURCE = SOURCE_REPLACE;

// The installer makes two new files; a swap has at most 8 steps, and
// names as many (replace.h).
enum : uint8_t { MAX_NEW_FILES = 2 };

typedef uint8_t Steps;   // bit i: step i of the plan
typedef uint8_t Names;   // bit i: the i-th name of the transaction

const Transaction* plan;
// From the marker's creation to the commit: the marker exists, and the
// renames in made are done.
bool swapping;
Steps made;
bool holding;               // breaks and signals held
bool room_kept;             // this run keeps room for renames back
TextFile* created[MAX_NEW_FILES];   // still under their temporary names
uint8_t ncreated;

Steps bit(uint8_t i) { return Steps(1u << i); }

const char* name(uint8_t i) { return plan->names[i]; }
const char* from(const Swap& s) { return plan->names[s.from]; }
const char* to(const Swap& s) { return plan->names[s.to]; }
const char* marker_name() { return plan->names[plan->marker]; }

void hold() {
    if (holding) return;
    program_hold_breaks();
    holding = true;
}

void release() {
    if (!holding) return;
    holding = false;
    program_release_breaks();
}

bool exists(const char* name) {
    Entry e;
    CHECK(sys_entry(name, e));
    return e.kind != EntryKind::None;
}

// A rename that takes a step of a swap back.  Where the directory has no
// room left for it, the room kept for this is given, and the rename made
// once more.
IoError rename_back(const Swap& s) {
    IoError e = sys_rename(to(s), from(s));
    if (e == IO_DISK_FULL && sys_give_room(marker_name())) e = sys_rename(to(s), from(s));
    return e;
}

// The old files moved aside are given up once the commit is made: those
// of the steps in steps.
void delete_aside(Steps steps) {
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        if (s.aside && (steps & bit(i))) CHECK_TURN(sys_delete(to(s)), i + 1);
    }
}

// ---- A swap cut short -----------------------------------------------------

// The one point of the swap that the names show: where no point shows
// them, or more than one, nothing says which way to take the swap, and
// nothing is guessed.  A point without a cut shows no step's two names as
// one file; a point with one shows only that step's.  Every point that a
// swap can stop at shows names of its own.
bool find_point(SwapPoint& found) {
    Names swapped = 0;
    Steps linked = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        swapped = Names(swapped | bit(s.from) | bit(s.to));
        if (sys_same_file(from(s), to(s))) linked = Steps(linked | bit(i));
    }
    Names exist = 0;
    for (uint8_t k = 0; k < plan->count; ++k)
        if ((swapped & bit(k)) && exists(name(k))) exist = Names(exist | bit(k));
    uint8_t seen = 0;
    for (uint8_t i = 0; i < plan->npoints; ++i) {
        const SwapPoint& p = plan->points[i];
        if (p.names == exist && linked == (p.cut ? bit(p.upto) : 0)) {
            found = p;
            ++seen;
        }
    }
    return seen == 1;
}

// Where the commit was made, what is left is to delete what was moved
// aside; before it, every step made is taken back, the last first.  A step
// cut between its two steps loses the name that brings back the point
// found: its old name where it was the commit, its new name before.
void resolve(const SwapPoint& p) {
    const uint8_t commit = uint8_t(plan->nsteps - 1);
    if (p.upto == plan->nsteps || (p.cut && p.upto == commit)) {
        if (p.cut) CHECK(sys_delete(from(plan->steps[commit])));
        delete_aside(p.planned);
        return;
    }
    if (p.cut) CHECK(sys_delete(to(plan->steps[p.upto])));
    for (uint8_t i = p.upto; i-- > 0;) {
        if (!(p.planned & bit(i))) continue;
        CHECK_TURN(rename_back(plan->steps[i]), i + 1);
        CHECK_TURN(sys_sync_directory(), i + 1);
    }
}

void recover() {
    Entry marker;
    CHECK(sys_entry(marker_name(), marker));
    if (marker.kind == EntryKind::None) return;
    // Only an empty file of this user's own, under this one name, is a
    // marker that a swap of this user's runs left.
    if (marker.kind != EntryKind::File || !marker.mine || !marker.single || !marker.empty)
        RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
    hold();
    SwapPoint p;
    // Names that no point of the swap leaves: someone changed them since.
    if (!find_point(p)) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
    resolve(p);
    CHECK(sys_sync_directory());
    CHECK(sys_delete(marker_name()));
    CHECK(sys_sync_directory());
    sys_give_room(marker_name());
    release();
}

// ---- Before the swap ---------------------------------------------------------

// Which steps the swap makes: an aside step only where its old file
// exists, and only where that file may be replaced.  The name a file is
// moved aside to must be free even where the step is left out, so that
// whatever is found under it later was put there by a swap; every other
// step's new name is freed by a step before it.
Steps steps_to_make() {
    Steps steps = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        if (s.aside) {
            if (exists(to(s))) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
            Entry e;
            CHECK(sys_entry(from(s), e));
            if (e.kind == EntryKind::None) continue;
            if (e.kind != EntryKind::File && e.kind != EntryKind::Link) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
        }
        steps = Steps(steps | bit(i));
    }
    return steps;
}

// ---- Taking a run back ---------------------------------------------------------

// Nothing here stops the program: it runs inside the stop.  The first
// failure leaves the rest for the next run's replace_begin.
bool undo_renames() {
    for (uint8_t i = plan->nsteps; i-- > 0;) {
        if (!(made & bit(i))) continue;
        if (rename_back(plan->steps[i]) != IO_OK || sys_sync_directory() != IO_OK) return false;
        made = Steps(made & ~bit(i));
    }
    return sys_delete(marker_name()) == IO_OK && sys_sync_directory() == IO_OK;
}

void delete_new_files() {
    for (uint8_t i = 0; i < ncreated; ++i) {
        text_abandon(*created[i]);
        sys_delete(created[i]->name);
    }
    ncreated = 0;
}

void give_room() {
    if (room_kept) sys_give_room(marker_name());
    room_kept = false;
}

}  // namespace

// ---- Operations ---------------------------------------------------------------

void replace_begin(const Transaction& t) {
    plan = &t;
    CHECK(sys_hold());
    CHECK(sys_resolve(t.names, t.count));
    recover();
    CHECK(sys_distinct(t.names, t.count));
}

void replace_create(TextFile& f, const char* temporary) {
    const uint8_t turn = uint8_t(ncreated + 1);
    if (exists(temporary)) CHECK_TURN(sys_delete(temporary), turn);
    text_bind(f, temporary);
    CHECK_TURN(text_create(f), turn);
    created[ncreated++] = &f;
}

void replace_commit() {
    hold();
    Steps steps = steps_to_make();
    // Kept from the first try on: a room file that was made goes, even
    // where making it failed at its end.
    room_kept = true;
    CHECK(sys_keep_room(marker_name()));
    FileHandle marker;
    CHECK(sys_create(marker_name(), marker));
    swapping = true;
    CHECK(sys_close(marker));
    CHECK(sys_sync_directory());
    const uint8_t commit = uint8_t(plan->nsteps - 1);
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        if (!(steps & bit(i))) continue;
        // A break until here takes the swap back: the run then ends as it
        // began.  One that comes later finds the installation done.
        if (i == commit && break_waiting()) {
            replace_abort();
            check_break();
        }
        CHECK_TURN(sys_rename(from(plan->steps[i]), to(plan->steps[i])), i + 1);
        made = Steps(made | bit(i));
        CHECK_TURN(sys_sync_directory(), i + 1);
    }
    // The new files are in place: no longer temporaries.
    swapping = false;
    ncreated = 0;
    ignore_breaks();
    delete_aside(made);
    CHECK(sys_sync_directory());
    CHECK(sys_delete(marker_name()));
    CHECK(sys_sync_directory());
    give_room();
    release();
}

void replace_abort() {
    if (plan == nullptr) return;
    // A swap that cannot be taken back whole keeps its files where they
    // are, for the next run, and the room kept for it.
    if (swapping && !undo_renames()) ncreated = 0;
    else give_room();
    swapping = false;
    delete_new_files();
    release();
}

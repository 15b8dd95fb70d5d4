// The transaction of replace.h: the recovery of a swap cut short, the
// checks before a swap, the swap itself, and taking a run's changes back.
#include "replace.h"

#include "install.h"
#include "program.h"
#include "sysfile.h"

namespace {

constexpr uint16_t THIS_SOURCE = SOURCE_REPLACE;

// The installer makes two new files.
enum : uint8_t { MAX_NEW_FILES = 2 };

const Transaction* plan;
// From the marker's creation to the commit: the marker exists, and the
// renames in made are done.
bool swapping;
uint16_t made;              // bit i: step i renamed (a swap has at most 16)
bool holding;               // breaks and signals held
TextFile* created[MAX_NEW_FILES];   // still under their temporary names
uint8_t ncreated;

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
    IoError e = sys_rename(s.to, s.from);
    if (e == IO_DISK_FULL && sys_give_room(plan->marker)) e = sys_rename(s.to, s.from);
    return e;
}

// ---- A swap cut short -----------------------------------------------------

// Whether the run that left the marker made this rename: the file has its
// new name only, or both names when the rename was cut between its steps.
bool step_made(const Swap& s) { return sys_same_file(s.from, s.to) || (!exists(s.from) && exists(s.to)); }

// Back to the state before that run, the last rename first.  A rename that
// was not made finds its file under its old name, and is passed over.
void take_back_found() {
    for (uint8_t i = plan->nsteps; i-- > 0;) {
        const Swap& s = plan->steps[i];
        if (sys_same_file(s.from, s.to)) {
            CHECK(sys_delete(s.to));
        } else if (!exists(s.from) && exists(s.to)) {
            CHECK(rename_back(s));
            CHECK(sys_sync_directory());
        }
    }
}

// The old files moved aside are given up once the commit is made: those
// of the steps in steps.
void delete_aside(uint16_t steps) {
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        if (s.aside && (steps & (1u << i))) CHECK_TURN(sys_delete(s.to), i + 1);
    }
}

// Where the commit was made, all that is left is to delete what was moved
// aside, which is there where its step was made.
void finish_found() {
    const Swap& commit = plan->steps[plan->nsteps - 1];
    if (sys_same_file(commit.from, commit.to)) CHECK(sys_delete(commit.from));
    uint16_t found = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i)
        if (plan->steps[i].aside && exists(plan->steps[i].to)) found = uint16_t(found | (1u << i));
    delete_aside(found);
}

void recover() {
    Entry marker;
    CHECK(sys_entry(plan->marker, marker));
    if (marker.kind == EntryKind::None) return;
    // Only a marker of this user's own runs says what happened here.
    if (marker.kind != EntryKind::File || !marker.mine) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
    hold();
    if (step_made(plan->steps[plan->nsteps - 1])) finish_found();
    else take_back_found();
    CHECK(sys_sync_directory());
    CHECK(sys_delete(plan->marker));
    CHECK(sys_sync_directory());
    sys_give_room(plan->marker);
    release();
}

// ---- Before the swap ---------------------------------------------------------

// Which steps the swap makes: an aside step only where its old file
// exists, and only where that file may be replaced.  The name a file is
// moved aside to must be free even where the step is left out, so that
// whatever is found under it later was put there by a swap; every other
// step's new name is freed by a step before it.
uint16_t steps_to_make() {
    uint16_t steps = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        if (s.aside) {
            if (exists(s.to)) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
            Entry e;
            CHECK(sys_entry(s.from, e));
            if (e.kind == EntryKind::None) continue;
            if (e.kind != EntryKind::File && e.kind != EntryKind::Link) RUNERROR(IO_ACCESS_DENIED, THIS_SOURCE, __LINE__);
        }
        steps = uint16_t(steps | (1u << i));
    }
    return steps;
}

// ---- Taking a run back ---------------------------------------------------------

// Nothing here stops the program: it runs inside the stop.  The first
// failure leaves the rest for the next run's replace_begin.
bool undo_renames() {
    for (uint8_t i = plan->nsteps; i-- > 0;) {
        if (!(made & (1u << i))) continue;
        const Swap& s = plan->steps[i];
        if (rename_back(s) != IO_OK || sys_sync_directory() != IO_OK) return false;
        made = uint16_t(made & ~(1u << i));
    }
    return sys_delete(plan->marker) == IO_OK && sys_sync_directory() == IO_OK;
}

void delete_new_files() {
    for (uint8_t i = 0; i < ncreated; ++i) {
        text_abandon(*created[i]);
        sys_delete(created[i]->name);
    }
    ncreated = 0;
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
    uint16_t steps = steps_to_make();
    CHECK(sys_keep_room(plan->marker));
    FileHandle marker;
    CHECK(sys_create(plan->marker, marker));
    swapping = true;
    CHECK(sys_close(marker));
    CHECK(sys_sync_directory());
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        if (!(steps & (1u << i))) continue;
        CHECK_TURN(sys_rename(plan->steps[i].from, plan->steps[i].to), i + 1);
        made = uint16_t(made | (1u << i));
        CHECK_TURN(sys_sync_directory(), i + 1);
    }
    // The new files are in place: no longer temporaries.
    swapping = false;
    ncreated = 0;
    delete_aside(made);
    CHECK(sys_sync_directory());
    CHECK(sys_delete(plan->marker));
    CHECK(sys_sync_directory());
    sys_give_room(plan->marker);
    release();
}

void replace_abort() {
    // A swap that cannot be taken back whole keeps its files where they
    // are, for the next run, and the room kept for it.
    if (swapping && !undo_renames()) ncreated = 0;
    else sys_give_room(plan->marker);
    swapping = false;
    delete_new_files();
    release();
}

// The transaction of replace.h: the recovery of a swap cut short, the
// checks before a swap, the swap itself, and taking a run's changes back.
#include "replace.h"

#include "console.h"
#include "install.h"
#include "program.h"
#include "sysfile.h"
#include "tuning.h"

namespace {

constexpr uint16_t THIS_SOURCE = SOURCE_REPLACE;

// The installer makes two new files and looks at three old ones; a swap
// has at most 8 steps (replace.h).
enum : uint8_t { MAX_NEW_FILES = 2, MAX_LOOKS = 3 };

const Transaction* plan;
// From the marker's creation to the commit: the marker exists, and the
// renames in made are done.
bool swapping;
Steps made;
bool holding;               // breaks and signals held
bool room_kept;             // this run keeps room for renames back
bool unsynced;              // a change in the directory since its last sync
// The new files still under their temporary names, and those names.
TextFile* created[MAX_NEW_FILES];
uint8_t created_as[MAX_NEW_FILES];
uint8_t ncreated;

// What the run read or looked at, as it was then.
struct Look {
    uint8_t name;
    FileStamp stamp;
};
Look looks[MAX_LOOKS];
uint8_t nlooks;

const char* name(uint8_t i) { return plan->names[i]; }
const char* from(const Swap& s) { return plan->names[s.from]; }
const char* to(const Swap& s) { return plan->names[s.to]; }
const char* marker_name() { return plan->names[plan->count - 1]; }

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

// The directory reaches the disk where something changed in it since it
// last did: a sync that follows another with nothing between is no sync.
void sync_directory(uint8_t turn) {
    if (!unsynced) return;
    CHECK_TURN(sys_sync_directory(), turn);
    unsynced = false;
}

void changed() { unsynced = true; }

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
        if (!s.aside || !(steps & step_bit(i))) continue;
        CHECK_TURN(sys_delete(to(s)), i + 1);
        changed();
    }
}

// ---- A swap cut short -----------------------------------------------------

// The look of a point of the swap that the names show.  Where no point
// shows them, nothing says which way to take the swap, and nothing is
// guessed.  A point without a cut shows no step's two names as one file;
// a point with one shows only that step's.
bool find_look(SwapLook& found) {
    Steps linked = 0;
    if (RENAMES_CUT_IN_TWO)
        for (uint8_t i = 0; i < plan->nsteps; ++i)
            if (sys_same_file(from(plan->steps[i]), to(plan->steps[i]))) linked = Steps(linked | step_bit(i));
    // Every name but the marker is one that a swap moves.
    Names exist = 0;
    for (uint8_t k = 0; k < SWAPPED_NAMES; ++k)
        if (exists(name(k))) exist = Names(exist | name_bit(k));
    for (uint8_t i = 0; i < plan->nlooks; ++i) {
        const SwapLook& l = plan->looks[i];
        const Steps cut = RENAMES_CUT_IN_TWO && l.cut != 0 ? step_bit(uint8_t((l.cut & CUT_STEP) - 1)) : 0;
        if (l.names == exist && linked == cut) {
            found = l;
            return true;
        }
    }
    return false;
}

// Deletes each of the names that exists.
void delete_names(Names names) {
    for (uint8_t k = 0; k < SWAPPED_NAMES; ++k) {
        if (!(names & name_bit(k)) || !exists(name(k))) continue;
        CHECK_TURN(sys_delete(name(k)), k + 1);
        changed();
    }
}

// What the look found calls for (replace.h): the point's own names
// brought back, before the swap or after it, and nothing left under the
// new files' temporary names.
void resolve(const SwapLook& l) {
    if (RENAMES_CUT_IN_TWO && l.cut != 0) {
        const Swap& cut = plan->steps[(l.cut & CUT_STEP) - 1];
        CHECK(sys_delete((l.cut & CUT_COMMITTED) ? from(cut) : to(cut)));
        changed();
    }
    for (uint8_t i = plan->nsteps; i-- > 0;) {
        if (!(l.renamed & step_bit(i))) continue;
        CHECK_TURN(rename_back(plan->steps[i]), i + 1);
        changed();
        sync_directory(i + 1);
    }
    delete_names(Names(l.deleted | plan->temporaries));
}

void recover() {
    Entry marker;
    CHECK(sys_entry(marker_name(), marker));
    if (marker.kind == EntryKind::None) return;
    // Only an empty file of this user's own, under this one name, is a
    // marker that a swap of this user's runs left; the umask of that run
    // set its mode.
    const bool file = marker.kind == EntryKind::File || marker.kind == EntryKind::ReadOnlyFile;
    if (!file || !marker.mine || !marker.single || !marker.empty) RUNERROR(IO_ACCESS_DENIED, SITE);
    hold();
    SwapLook l;
    // Names that no point of the swap leaves: someone changed them since.
    if (!find_look(l)) RUNERROR(IO_ACCESS_DENIED, SITE);
    resolve(l);
    sync_directory(0);
    sys_give_room(marker_name());
    CHECK(sys_delete(marker_name()));
    changed();
    sync_directory(0);
    release();
}

// ---- Before the swap ---------------------------------------------------------

// Which steps of the plan the swap makes: an optional step only where its
// old file exists, and an aside step only where that file may be
// replaced.  Every name a file may be moved aside to must be free, in
// every plan, so that whatever is found under it later was put there by a
// swap; every other step's new name is freed by a step before it.
Steps steps_to_make(const Plan& chosen) {
    Steps steps = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        const Swap& s = plan->steps[i];
        if (s.aside && exists(to(s))) RUNERROR(IO_ACCESS_DENIED, SITE);
        if (!(chosen.steps & step_bit(i))) continue;
        if (s.aside) {
            Entry e;
            CHECK(sys_entry(from(s), e));
            if (e.kind == EntryKind::None && s.optional) continue;
            if (e.kind != EntryKind::File && e.kind != EntryKind::Link) RUNERROR(IO_ACCESS_DENIED, SITE);
        }
        steps = Steps(steps | step_bit(i));
    }
    return steps;
}

// The files the plan decided on are the files the swap moves: a name
// replaced or changed since the run looked at it stops the run.
void check_looks() {
    for (uint8_t i = 0; i < nlooks; ++i) CHECK_TURN(sys_unchanged(name(looks[i].name), looks[i].stamp), i + 1);
}

// The names of the files that the plan's steps move.
Names moved(const Plan& chosen) {
    Names names = 0;
    for (uint8_t i = 0; i < plan->nsteps; ++i)
        if (chosen.steps & step_bit(i)) names = Names(names | name_bit(plan->steps[i].from));
    return names;
}

// ---- Taking a run back ---------------------------------------------------------

// Nothing here stops the program: it runs inside the stop.  The first
// failure leaves the rest for the next run's replace_begin.
bool undo_renames() {
    for (uint8_t i = plan->nsteps; i-- > 0;) {
        if (!(made & step_bit(i))) continue;
        if (rename_back(plan->steps[i]) != IO_OK || sys_sync_directory() != IO_OK) return false;
        made = Steps(made & ~step_bit(i));
    }
    return sys_delete(marker_name()) == IO_OK && sys_sync_directory() == IO_OK;
}

// The new files still under their temporary names, but those in keep,
// which stay in the list.  Every one is tried; the first failure is the
// result, and leaves that file to the next run, which deletes it when it
// makes the file again.
IoError drop_new_files(Names keep) {
    IoError first = IO_OK;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < ncreated; ++i) {
        if (keep & name_bit(created_as[i])) {
            created_as[kept] = created_as[i];
            created[kept++] = created[i];
            continue;
        }
        text_abandon(*created[i]);
        IoError e = sys_delete(created[i]->name);
        if (first == IO_OK) first = e;
    }
    ncreated = kept;
    return first;
}

// A break that waits takes the run back, and ends it as a break does.
void end_if_broken() {
    if (!break_waiting()) return;
    replace_abort();
    end_by_break();
}

void give_room() {
    if (room_kept) sys_give_room(marker_name());
    room_kept = false;
}

}  // namespace

// ---- Operations ---------------------------------------------------------------

void replace_begin(const Transaction& t) {
    plan = &t;
    // A run starts with nothing made, created or looked at.
    made = 0;
    ncreated = 0;
    nlooks = 0;
    program_at_exit(replace_abort);
    CHECK(sys_hold());
    CHECK(sys_resolve(t.names, t.count));
    recover();
    CHECK(sys_distinct(t.names, t.count));
}

void replace_create(TextFile& f, uint8_t temporary) {
    const uint8_t turn = uint8_t(ncreated + 1);
    // Nothing is made where it could not be removed again.  Before the
    // first file is made, what a run ended before its swap left under the
    // temporary names goes, whether this run makes those files again or
    // not.
    if (ncreated == 0) {
        CHECK(sys_removable());
        delete_names(plan->temporaries);
    }
    text_bind(f, name(temporary));
    CHECK_TURN(text_create(f), turn);
    created_as[ncreated] = temporary;
    created[ncreated++] = &f;
}

void replace_look(uint8_t file, EntryKind& kind) {
    Look& l = looks[nlooks];
    Entry e;
    CHECK(sys_look(name(file), e, l.stamp));
    kind = e.kind;
    if (!FILES_CHANGE_BETWEEN_CALLS) return;
    l.name = file;
    ++nlooks;
}

void replace_look_open(uint8_t file, FileHandle handle) {
    if (!FILES_CHANGE_BETWEEN_CALLS) return;
    Look& l = looks[nlooks++];
    l.name = file;
    CHECK(sys_look_open(name(file), handle, l.stamp));
}

void replace_commit(const Plan& chosen) {
    hold();
    // What the plan does not move goes first; a plan of no step changes
    // nothing, and leaves nothing of the run behind.
    CHECK(drop_new_files(moved(chosen)));
    if (chosen.steps == 0) {
        release();
        return;
    }
    const Steps steps = steps_to_make(chosen);
    check_looks();
    // Kept from the first try on: a room file that was made goes, even
    // where making it failed at its end.
    room_kept = true;
    CHECK(sys_keep_room(marker_name()));
    FileHandle marker;
    CHECK(sys_create(marker_name(), marker));
    swapping = true;
    CHECK(sys_close(marker));
    changed();
    sync_directory(0);
    // A break that waits already ends the run before its first rename.
    end_if_broken();
    const uint8_t commit = commit_of(steps);
    for (uint8_t i = 0; i < plan->nsteps; ++i) {
        if (!(steps & step_bit(i))) continue;
        // A break until here takes the swap back: the run then ends as it
        // began.  One that comes later finds the installation done.
        if (i == commit) end_if_broken();
        CHECK_TURN(sys_rename(from(plan->steps[i]), to(plan->steps[i])), i + 1);
        made = Steps(made | step_bit(i));
        changed();
        sync_directory(i + 1);
    }
    // The new files are in place: no longer temporaries.
    swapping = false;
    ncreated = 0;
    ignore_breaks();
    delete_aside(made);
    sync_directory(0);
    // The room goes before the marker, so that one sync makes both last:
    // a run that ended well leaves nothing, even after a power loss.
    give_room();
    CHECK(sys_delete(marker_name()));
    changed();
    sync_directory(0);
    release();
}

void replace_abort() {
    if (plan == nullptr) return;
    // A swap that cannot be taken back whole keeps its files where they
    // are, for the next run, and the room kept for it.
    if (swapping && !undo_renames()) ncreated = 0;
    else give_room();
    swapping = false;
    drop_new_files(0);
    release();
}

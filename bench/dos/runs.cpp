// RUNS COUNT KEY NAME: the DOS benchmark's timer.  Runs the program NAME
// (a path with its extension) COUNT times in the current directory, each
// time from a fresh NETHACK.CNF, a copy of SOURCE.CNF, with no NET-CNF.BAK
// and no NH.BAT, and with the BIOS key word KEY (scan code, character) in
// the keyboard buffer.  Only the run itself is timed: the copy and the key
// come before the clock is read.  COUNT and KEY are hexadecimal.  Writes
// to standard output, each as "NAME=hexadecimal":
//   RUNS    the runs made
//   TICKS   the BIOS clock ticks (65536 / 1193182 s each) of all the runs
//   FAILED  runs that DOS could not start, or that did not end normally
//           with status 0
//   SPINS   the turns of the waiting loop in one tick
//
// A run far shorter than a tick still counts right on the whole: each
// starts at its own place in a tick, COUNT places evenly apart (the wait
// for a new tick, then a fraction of a tick's turns of the loop), so that
// the ticks that fall within the runs add up to their time to within one.
//
// DOS and BIOS calls:
//   int 21h AH=3Dh AL=0  open SOURCE.CNF to read
//   int 21h AH=5Bh       create NETHACK.CNF
//   int 21h AH=3Fh/40h   read and write the copy
//   int 21h AH=3Eh       close
//   int 21h AH=41h       delete what the last run left
//   int 16h AH=05h       store the key word in the keyboard buffer
// Memory:
//   0040h:006Ch          the BIOS's clock ticks since midnight, 32 bits
//   PSP:0080h            the command tail: a length byte, then the text
#include "dos.h"
#include "exec.h"
#include "far.h"
#include "helper.h"

extern "C" const uint8_t __command_tail[];

namespace {

enum : uint8_t { EXIT_OK = 0, EXIT_USAGE = 1, EXIT_NO_SOURCE = 2, MAX_NAME = 80, KEYBOARD_STORE = 0x05 };
enum : uint16_t { SEGMENT_BIOS_DATA = 0x0040, BIOS_TICKS = 0x006C, COPY_BYTES = 4096, NO_ATTRIBUTES = 0 };
// The ticks of a day: the clock goes back to 0 at midnight.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

const char SOURCE[] = "SOURCE.CNF";
const char* const LEFT_BY_A_RUN[] = {"NETHACK.CNF", "NET-CNF.BAK", "NH.BAT"};

char program[MAX_NAME + 1];
uint8_t copy_buffer[COPY_BYTES];

// ---- The command tail -------------------------------------------------------

const uint8_t* tail_at;
const uint8_t* tail_end;

// The next word of the command tail, blanks skipped.
void next_word(const uint8_t*& from, const uint8_t*& to) {
    while (tail_at < tail_end && *tail_at == ' ') ++tail_at;
    from = tail_at;
    while (tail_at < tail_end && *tail_at != ' ') ++tail_at;
    to = tail_at;
}

bool hex_word(uint16_t& value) {
    const uint8_t *p, *end;
    next_word(p, end);
    if (p == end) return false;
    value = 0;
    for (; p < end; ++p) {
        const uint8_t c = uint8_t(*p | 0x20);  // a-f in either case
        const bool decimal = c >= '0' && c <= '9', letter = c >= 'a' && c <= 'f';
        if (!decimal && !letter) return false;
        value = uint16_t(value << 4 | (decimal ? c - '0' : c - 'a' + 10));
    }
    return true;
}

// ---- Files ---------------------------------------------------------------

bool call(DosFunction f, uint16_t bx, uint16_t cx, const void* dx, uint16_t& ax) {
    DosRegs r = {dos_ax(f), bx, cx, near_offset(dx), 0};
    bool failed = dos_call(r);
    ax = r.ax;
    return !failed;
}

// A fresh NETHACK.CNF, a copy of SOURCE.CNF, and nothing else that a run
// leaves.
bool fresh_directory() {
    uint16_t ax;
    for (const char* name : LEFT_BY_A_RUN) call(DOS_DELETE, 0, 0, name, ax);
    if (!call(DOS_OPEN, 0, 0, SOURCE, ax)) return false;
    const uint16_t from = ax;
    bool ok = call(DOS_CREATE_NEW, 0, NO_ATTRIBUTES, LEFT_BY_A_RUN[0], ax);
    const uint16_t to = ax;
    while (ok) {
        ok = call(DOS_READ, from, COPY_BYTES, copy_buffer, ax);
        const uint16_t got = ax;
        if (!ok || got == 0) break;
        ok = call(DOS_WRITE, to, got, copy_buffer, ax) && ax == got;
    }
    call(DOS_CLOSE, from, 0, nullptr, ax);
    call(DOS_CLOSE, to, 0, nullptr, ax);
    return ok;
}

void store_key(uint16_t key) {
    uint16_t ax = uint16_t(KEYBOARD_STORE << 8);
    asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "memory", "cc");
}

// ---- The clock ---------------------------------------------------------------

// Both halves from one moment: the clock interrupt is held off between.
uint32_t ticks() {
    asm volatile("cli" ::: "memory");
    uint32_t t = far_read16(SEGMENT_BIOS_DATA, BIOS_TICKS) | uint32_t(far_read16(SEGMENT_BIOS_DATA, BIOS_TICKS + 2)) << 16;
    asm volatile("sti" ::: "memory");
    return t;
}

// The clock's next value, as soon as it shows.
uint32_t next_tick() {
    const uint32_t t = ticks();
    uint32_t now;
    while ((now = ticks()) == t) {
    }
    return now;
}

// The turns of the loop while the clock shows t, at most limit: the one
// loop that both counts a tick's turns and waits a part of a tick.
uint32_t spin(uint32_t t, uint32_t limit) {
    uint32_t turns = 0;
    while (turns < limit && ticks() == t) ++turns;
    return turns;
}

}  // namespace

int main() {
    tail_at = __command_tail + 1;
    tail_end = tail_at + __command_tail[0];
    uint16_t count, key;
    if (!hex_word(count) || !hex_word(key)) return EXIT_USAGE;
    const uint8_t *name, *name_end;
    next_word(name, name_end);
    uint8_t n = 0;
    for (; name < name_end && n < MAX_NAME; ++name) program[n++] = char(*name);
    if (n == 0) return EXIT_USAGE;

    const uint32_t spins = spin(next_tick(), UINT32_MAX);
    uint32_t total = 0;
    uint16_t failed = 0;
    for (uint16_t run = 0; run < count; ++run) {
        if (!fresh_directory()) return EXIT_NO_SOURCE;
        store_key(key);
        spin(next_tick(), spins * run / count);
        const uint32_t before = ticks();
        uint16_t ax;
        const bool ran = run_program(program, ax);
        const uint32_t after = ticks();
        total += after >= before ? after - before : after + TICKS_PER_DAY - before;
        failed += !ran || ax != 0;
    }
    say("RUNS=", count, 4);
    say("TICKS=", total, 8);
    say("FAILED=", failed, 4);
    say("SPINS=", spins, 8);
    return EXIT_OK;
}

// The DOS test helpers' common part.
//
// DOS calls:
//   int 21h AH=25h       set an interrupt vector
//   int 21h AH=40h BX=1  write to standard output (DS set to the source
//                        segment for the call)
//   int 21h AH=4Ch       end with an exit status
//   int 21h AH=31h       end and stay resident, keeping DX paragraphs
// Memory:
//   PSP:0080h            the command tail: a length byte, then the text
//   0000h:4*n            the interrupt vector table, read directly
#include "helper.h"

#include "far.h"

// Laid out by the linker script: the PSP's command tail, and the
// paragraphs of the program's whole block.
extern "C" const uint8_t __command_tail[];
extern "C" const char __memory_paragraphs[];

namespace {

enum : uint8_t { DOS_KEEP_RESIDENT = 0x31, EXIT_OK = 0 };
enum : uint16_t { SEGMENT_VECTORS = 0x0000 };

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Args read_args() {
    Args a = {};
    uint8_t len = __command_tail[0];
    const uint8_t* p = __command_tail + 1;
    const uint8_t* end = p + len;
    while (p < end && a.count < MAX_ARGS) {
        if (hex_digit(*p) < 0) {
            ++p;
            continue;
        }
        uint16_t v = 0;
        for (int d; p < end && (d = hex_digit(*p)) >= 0; ++p) v = uint16_t(v << 4 | d);
        a.value[a.count++] = v;
    }
    return a;
}

void write_out(uint16_t segment, uint16_t offset, uint16_t len) {
    DosRegs r = {dos_ax(DOS_WRITE), DOS_STDOUT, len, offset, 0};
    dos_call_ds(r, segment);
}

void say_text(const char* label, uint8_t len, uint32_t value, uint8_t digits) {
    static const char HEX[] = "0123456789ABCDEF";
    enum : uint8_t { MAX_LINE = 40, MAX_LABEL = MAX_LINE - 8 - 2 };
    uint8_t line[MAX_LINE];
    uint8_t n = 0;
    for (uint8_t i = 0; i < len && n < MAX_LABEL; ++i) line[n++] = uint8_t(label[i]);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) line[n++] = uint8_t(HEX[(value >> shift) & 0xF]);
    line[n++] = '\r';
    line[n++] = '\n';
    write_out(own_segment(), near_offset(line), n);
}

uint16_t own_segment() {
    uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

FarPointer get_vector(uint8_t number) {
    uint16_t at = uint16_t(number * sizeof(FarPointer));
    return FarPointer{far_read16(SEGMENT_VECTORS, at), far_read16(SEGMENT_VECTORS, uint16_t(at + 2))};
}

void set_vector(uint8_t number, void (*handler)()) {
    DosRegs r = {dos_ax(DOS_SET_VECTOR, number), 0, 0, near_offset(handler), 0};
    dos_call(r);
}

void exit_with(uint8_t status) {
    DosRegs r = {dos_ax(DOS_EXIT, status), 0, 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

void stay_resident() {
    DosRegs r = {uint16_t(DOS_KEEP_RESIDENT << 8 | EXIT_OK), 0, 0,
                 uint16_t(reinterpret_cast<uintptr_t>(__memory_paragraphs)), 0};
    dos_call(r);
    __builtin_unreachable();
}

void hook_and_stay_resident(uint8_t number, void (*handler)(), volatile FarPointer& chain) {
    FarPointer found = get_vector(number);
    chain.offset = found.offset;
    chain.segment = found.segment;
    set_vector(number, handler);
    stay_resident();
}

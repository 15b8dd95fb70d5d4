// Memory outside the program's segment: text-mode video memory and the
// BIOS data area.  Compiled code owns DS, ES and SS (all the program's
// segment); far accesses go through FS, which it never uses.  FS is loaded
// again for every access, since nothing promises that a BIOS or a
// resident program keeps it.
//
// No I/O ports, BIOS or DOS calls.
#pragma once

#include <stdint.h>

inline uint16_t far_read16(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(uint32_t(offset))
                 : "memory");
    return value;
}

inline void far_write16(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
                 :
                 : "r"(segment), "r"(value), "r"(uint32_t(offset))
                 : "memory");
}

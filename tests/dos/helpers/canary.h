// What HOLD leaves in memory and CANARY checks: a canary, one 64 KiB
// block right above the memory left free, every word of it holding a
// pattern of its own offset.  A program loaded into the free memory that
// writes past the end of its block, anywhere in its 64 KiB segment, hits
// the canary's memory control block or the canary itself.  The canary's
// segment is kept in the vector of int 60h, one of the vectors left to
// user programs (nothing calls it), with CANARY_MARK as the offset.
#pragma once

#include <stdint.h>

enum : uint8_t { CANARY_VECTOR = 0x60 };
enum : uint16_t { CANARY_PARAGRAPHS = 0x1000, CANARY_WORDS = 0x8000, CANARY_SEED = 0x5AC3, CANARY_MARK = 0xC0DE };

// Offsets step by 2 and the seed's low bit is set: no word of the pattern
// is 0, nor two neighbours alike.
inline uint16_t canary_word(uint16_t offset) { return uint16_t(CANARY_SEED ^ offset); }

// The listing reader's fast rung.
#pragma once

#include <cstdint>

// Takes the usual tokens from `p` on: "0x" or "0X", two hex digits, at most one more
// character that is not a hex digit (a comma, say), and the whitespace after them:
//     0x3f, 0x40,\n        0x3f 0x40\r\n        0X3F};
// Their values go to `out`. Stops at the first token of another shape, which the
// careful path then reads, or when fewer than six bytes are left. Runs of the layouts
// that take_step knows go eight tokens at a time where it is built; after a token
// it does not take, `wide_wait` tokens go by before it is tried again.
unsigned char* take_usual_tokens(const unsigned char*& p, const unsigned char* end, unsigned char* out,
                                 std::uint64_t& line, int& wide_wait);

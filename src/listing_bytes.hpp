// The listing reader's byte classes, which its rules and its fast rung share.
#pragma once

#include <array>
#include <cstddef>

#include "hex_digits.hpp"

namespace listing {

// Byte classes: a hex digit's value (0-15), whitespace, a letter that is no hex
// digit, a byte that is no printable ASCII (a control character, or one of UTF-8's
// bytes), or anything else. A letter right after a value is warned about, and bytes
// that are not text are counted, so the fast path, which takes one `other` character
// after the digits, leaves both to the careful one.
inline constexpr unsigned char space = 16;
inline constexpr unsigned char other = 17;
inline constexpr unsigned char letter = 18;
inline constexpr unsigned char untext = 19;
inline constexpr auto byte_class = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x7f ? untext : other;
    for (unsigned char c = 0; c < 26; ++c) table['a' + c] = table['A' + c] = letter;
    for (std::size_t c = 0; c < 256; ++c)
        if (hex_value[c] != not_hex) table[c] = hex_value[c];
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = space;
    return table;
}();

inline bool is_hex(unsigned char c) {
    return byte_class[c] < 16;
}

}  // namespace listing

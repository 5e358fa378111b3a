// Hex digits: a digit's value, the one table the readers and the C constants read, or
// build their own byte tables from at compile time; and the digits as written.
#pragma once

#include <array>

inline constexpr char lower_hex_digits[] = "0123456789abcdef";
inline constexpr char upper_hex_digits[] = "0123456789ABCDEF";

inline constexpr unsigned char not_hex = 16;  // what hex_value gives for any other byte
inline constexpr auto hex_value = [] {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = not_hex;
    for (unsigned char c = 0; c < 10; ++c) table['0' + c] = c;
    for (unsigned char c = 0; c < 6; ++c) table['a' + c] = table['A' + c] = 10 + c;
    return table;
}();

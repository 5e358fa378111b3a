// What one compiler's form of the output writes, behind one interface: the source's
// lines around the values, the value lines, and the header's includes and declarations.
// The writer (source_writer.cpp) chooses the form once and puts around it what every
// form shares: the size and CRC comments, the header's guard and macros.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hex_digits.hpp"
#include "hexroll.hpp"

// The names an output's lines derive from NAME (-n).
struct Names {
    std::string pointer;  // NAME
    std::string array;    // NAME_
    std::string macro;    // NAME in capitals: the stem of the header's macros
    std::string size_macro() const { return macro + "_SIZE"; }
};

struct Dialect {
    Dialect() = default;
    Dialect(const Dialect&) = delete;
    Dialect& operator=(const Dialect&) = delete;
    virtual ~Dialect() = default;

    // The source's lines before the values, after the size and CRC comments.
    virtual std::vector<std::string> head(const Form& form, const Names& names, std::size_t count) const = 0;
    // The value lines, `list` in order.
    virtual void put_values(BlockWriter& out, const ByteList& list) const = 0;
    // Their length in bytes, where the form can tell it without writing them: the room
    // reserved on disk, and what an old output's length is compared with first.
    virtual std::optional<std::size_t> values_size(const ByteList& list) const = 0;
    // The source's lines after the values.
    virtual std::vector<std::string> tail(const Form& form, const Names& names) const = 0;

    // The lines that say, under the size comment of the source and of the header, whom
    // they were written for; none: empty.
    virtual std::vector<std::string> banner() const = 0;
    // The header's lines that its declarations need first (includes); none: empty.
    virtual std::vector<std::string> includes() const = 0;
    // NAME_SIZE's number, as the form's C writes it.
    virtual std::string size_literal(std::size_t count) const = 0;
    // What the header declares.
    virtual std::vector<std::string> declarations(const Form& form, const Names& names) const = 0;
};

// The value notation every form writes with.

inline char* put_line_end(char* pos) {
    return std::copy(line_end, line_end + sizeof line_end - 1, pos);
}

// "0x" and a byte's two lower-case hex digits; a negative value, as the listing may
// hold 0x-1, in the eight of its 32-bit two's complement (-1 is 0xffffffff). Returns
// the end of what it wrote, at most 10 bytes.
inline char* put_value(char* pos, int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const int digits = value >= 0 && value <= 255 ? 2 : 8;
    *pos++ = '0';
    *pos++ = 'x';
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *pos++ = lower_hex_digits[(bits >> shift) & 15];
    return pos;
}

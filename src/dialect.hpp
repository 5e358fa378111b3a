// What one compiler's form of the output writes, behind one interface: the source's
// lines around the values, the value lines, and the header's includes and declarations.
// The writer (source_writer.cpp) chooses the form once and puts around it what every
// form shares: the size and CRC comments, the header's guard and macros.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "hex_digits.hpp"
#include "hexroll.hpp"

// The names an output's lines derive from NAME (-n).
struct Names {
    std::string pointer;  // NAME
    std::string array;    // NAME_
    std::string macro;    // NAME in capitals: the stem of the header's macros
    std::string size_macro() const { return macro + "_SIZE"; }
    std::string count_macro() const { return macro + "_COUNT"; }
};

// The line end every line of an output ends with (--eol).
struct LineEnd {
    std::array<char, 2> text;
    std::size_t size;
};
inline LineEnd line_end_of(const ArrayLayout& layout) {
    switch (layout.eol) {
        case ArrayLayout::Eol::lf:
            return {{'\n', 0}, 1};
        case ArrayLayout::Eol::crlf:
            return {{'\r', '\n'}, 2};
        case ArrayLayout::Eol::native:
            break;
    }
    return {{line_end[0], line_end[1]}, sizeof line_end - 1};
}

struct Dialect {
    Dialect() = default;
    Dialect(const Dialect&) = delete;
    Dialect& operator=(const Dialect&) = delete;
    virtual ~Dialect() = default;

    // The source's lines before the values, after the size and CRC comments.
    virtual std::vector<std::string> head(const Form& form, const Names& names, std::size_t count) const = 0;
    // The value lines, `list` in order.
    virtual void put_values(BlockWriter& out, const ByteList& list, const Form& form) const = 0;
    // Their length in bytes, where the form can tell it without writing them: the room
    // reserved on disk, and what an old output's length is compared with first.
    virtual std::optional<std::size_t> values_size(const ByteList& list, const Form& form) const = 0;
    // The source's lines after the values.
    virtual std::vector<std::string> tail(const Form& form, const Names& names) const = 0;

    // The lines that say, under the size comment of the source and of the header, whom
    // they were written for; none: empty.
    virtual std::vector<std::string> banner() const = 0;
    // The header's lines that its declarations need first (includes); none: empty.
    virtual std::vector<std::string> includes(const Form& form) const = 0;
    // NAME_SIZE's number, as the form's C writes it.
    virtual std::string size_literal(std::size_t count) const = 0;
    // What the header declares.
    virtual std::vector<std::string> declarations(const Form& form, const Names& names) const = 0;
};

// The value notation every form writes with.

// Writes both characters, and so needs room for two, whatever the line end.
inline char* put_line_end(char* pos, const LineEnd& end) {
    pos[0] = end.text[0];
    pos[1] = end.text[1];
    return pos + end.size;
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

// A typed value's notation (--type other than char): a C integer constant of the
// type's width, which the assembler reads too. Unsigned types in hex with every digit
// of the type (0x00ff for uint16_t), so that the columns line up and the bytes show;
// signed types in decimal (-1, 127), the lowest int64_t as (-9223372036854775807 - 1),
// since 9223372036854775808 is no constant of any C type.
constexpr std::size_t element_room = 26;  // the longest: that lowest int64_t
constexpr char lowest_int64[] = "(-9223372036854775807 - 1)";

// The hex digits of every byte value, two to a byte.
inline constexpr auto hex_pairs = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = {lower_hex_digits[v >> 4], lower_hex_digits[v & 15]};
    return table;
}();

// The bits of the value whose `size` bytes start at `at`, low byte first, or high
// byte first with `big_endian`.
inline std::uint64_t element_bits(const unsigned char* at, unsigned size, bool big_endian) {
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < size; ++i) bits |= std::uint64_t{at[big_endian ? size - 1 - i : i]} << (8 * i);
    return bits;
}

// The value of `bits` as a signed integer of `size` bytes.
inline std::int64_t signed_value(std::uint64_t bits, unsigned size) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((bits ^ sign) - sign);
}

inline char* put_element(char* pos, std::uint64_t bits, const ValueType& type) {
    if (!type.is_signed) {
        *pos++ = '0';
        *pos++ = 'x';
        for (unsigned i = type.size; i-- > 0; pos += 2) std::copy_n(hex_pairs[(bits >> (8 * i)) & 0xff].data(), 2, pos);
        return pos;
    }
    const std::int64_t value = signed_value(bits, type.size);
    if (type.size == 8 && value == signed_value(std::uint64_t{1} << 63, 8))
        return std::copy(lowest_int64, lowest_int64 + sizeof lowest_int64 - 1, pos);
    return std::to_chars(pos, pos + element_room, value).ptr;
}

// The length of put_element's notation of `bits`.
inline std::size_t element_length(std::uint64_t bits, const ValueType& type) {
    if (!type.is_signed) return 2 + 2 * type.size;
    std::array<char, element_room> text{};
    return static_cast<std::size_t>(put_element(text.data(), bits, type) - text.data());
}

// Calls `f` with the type's size as a constant (std::integral_constant), so that a
// value's bytes are gathered without a loop.
template <typename F>
void with_size(const ValueType& type, F f) {
    switch (type.size) {
        case 1:
            return f(std::integral_constant<unsigned, 1>{});
        case 2:
            return f(std::integral_constant<unsigned, 2>{});
        case 4:
            return f(std::integral_constant<unsigned, 4>{});
        default:
            return f(std::integral_constant<unsigned, 8>{});
    }
}

// A form's value lines, chosen once for all forms: the bytes as they are (--type char),
// or values of a type, each size its own loop. `Form` gives the static put_bytes and
// put_typed<SIZE>.
template <typename Form_>
struct ValueLines : Dialect {
    void put_values(BlockWriter& out, const ByteList& list, const Form& form) const final {
        const LineEnd eol = line_end_of(form.layout);
        if (form.layout.type == plain_char) return Form_::put_bytes(out, list, eol);
        with_size(*form.layout.type,
                  [&](auto size) { Form_::template put_typed<size()>(out, list, form.layout, eol); });
    }
};

// The length of the notations of `count` values of `type` from `bytes` on.
inline std::size_t elements_length(const unsigned char* bytes, std::size_t count, const ArrayLayout& layout) {
    const ValueType& type = *layout.type;
    if (!type.is_signed) return count * (2 + 2 * type.size);
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i, bytes += type.size)
        length += element_length(element_bits(bytes, type.size, layout.big_endian), type);
    return length;
}

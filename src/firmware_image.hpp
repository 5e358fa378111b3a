// What the Intel HEX and S-record readers share: the input's lines, the checks every
// record gets, and the image their data records make, laid out from its lowest
// address to its highest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hexroll.hpp"

namespace firmware {

// A hex digit's value, or 16 for any other byte.
constexpr unsigned char not_hex = 16;
constexpr auto hex_value = [] {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = not_hex;
    for (unsigned char c = 0; c < 10; ++c) table['0' + c] = c;
    for (unsigned char c = 0; c < 6; ++c) table['a' + c] = table['A' + c] = 10 + c;
    return table;
}();

// "SHOWN:LINE: WHAT" (without the line when it is 0), thrown.
[[noreturn]] void refuse(const std::string& shown, std::uint64_t line, const std::string& what);

// "0x0001f800": an address as messages show it.
std::string address_text(std::uint64_t address);
// "0x3f": a byte as messages show it.
std::string byte_text(unsigned value);
// A character as messages show it: "g", or \x0d outside printable ASCII.
std::string shown_char(char c);

// Hands every line of the input to `take`, without its line end, and returns the
// number of the last line. A line longer than any record is cut: `take` gets its
// start, and the rest must be whitespace.
using LineTaker = std::function<void(const char* begin, const char* end, std::uint64_t line)>;
std::uint64_t for_each_line(const InputFile& in, const LineTaker& take);

// Where the record on a line ends: before its trailing whitespace.
const char* record_end(const char* begin, const char* end);

// Refuses the first character of [from, end) that is not a hex digit, naming its
// column in the record starting at `record`.
[[noreturn]] void refuse_digit(const char* record, const char* from, const char* end, const std::string& shown,
                               std::uint64_t line);

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool little_endian = false;
#else
constexpr bool little_endian = true;
#endif

// Decodes the pairs of hex digits in [from, end) into `out` (an odd last digit as the
// high half of a byte) and returns the sum of the bytes, or refuses the first
// character that is not a hex digit. Every record passes through here, so it takes
// eight digits at a time in a 64-bit word and checks them all at the end.
inline unsigned decode(const char* record, const char* from, const char* end, unsigned char* out,
                       const std::string& shown, std::uint64_t line) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high = ones * 0x80;
    std::uint64_t bad = 0;   // a byte's top bit: that character is not a hex digit
    std::uint64_t sums = 0;  // the bytes added up in four 16-bit lanes
    const char* p = from;
    for (; end - p >= 8; p += 8, out += 4) {
        std::uint64_t x = 0;  // the first character in the lowest byte
        if constexpr (little_endian) {
            std::memcpy(&x, p, 8);
        } else {
            for (int i = 0; i < 8; ++i) x |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        }
        // With every byte below 0x80, adding up to 0x50 to each never carries into the
        // next; a byte's top bit then tells whether it reached the bound added for.
        const std::uint64_t lower = x | ones * 0x20;  // A-F as a-f; digits have that bit already
        const std::uint64_t digit = (x + ones * (0x80 - '0')) & ~(x + ones * (0x80 - '9' - 1));
        const std::uint64_t letter = (lower + ones * (0x80 - 'a')) & ~(lower + ones * (0x80 - 'f' - 1));
        bad |= x | ~(digit | letter);
        const std::uint64_t nibbles = (x & ones * 0x0f) + ((x >> 6) & ones) * 9;  // letters have bit 6 set
        const std::uint64_t pairs = (nibbles << 4 | nibbles >> 8) & 0x00ff00ff00ff00ff;
        sums += pairs;
        const std::uint64_t packed = (pairs | pairs >> 8) & 0x0000ffff0000ffff;
        const auto four = static_cast<std::uint32_t>(packed | packed >> 16);
        if constexpr (little_endian) {
            std::memcpy(out, &four, 4);
        } else {
            for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(four >> (8 * i));
        }
    }
    unsigned seen = 0;  // the rest's digit values or'ed together: not_hex or more when one is not
    unsigned sum = 0;
    for (; p < end; p += 2) {
        const unsigned high_digit = hex_value[static_cast<unsigned char>(p[0])];
        const unsigned low_digit = p + 1 < end ? hex_value[static_cast<unsigned char>(p[1])] : 0;
        seen |= high_digit | low_digit;
        *out = static_cast<unsigned char>(high_digit << 4 | low_digit);
        sum += *out++;
    }
    if ((bad & high) != 0 || seen >= not_hex) refuse_digit(record, from, end, shown, line);
    return sum + static_cast<unsigned>((sums & 0xffff) + (sums >> 16 & 0xffff) + (sums >> 32 & 0xffff) + (sums >> 48));
}

// "the record is shorter (or longer) than its byte count says: ...".
[[noreturn]] void refuse_length(std::size_t has, std::size_t needs, unsigned count, const std::string& shown,
                                std::uint64_t line);

// The data records, collected in any address order, then laid out with the gaps
// filled. Their bytes go straight into the list; records in rising order, as most
// writers make them, are then laid out where they are.
struct Image {
    Image(const std::string& shown, ByteList& list) : shown(shown), list(list), start(list.size()), used(start) {}
    const std::string& shown;

    // Room for the data of an input of `input_size` bytes, `chars_per_byte` of which
    // make a byte of data in the usual records.
    void reserve(unsigned long long input_size, unsigned chars_per_byte);
    // The `count` bytes from `data` on at `address`, as the record on `line` writes them.
    void add(std::uint64_t address, const unsigned char* data, std::size_t count, std::uint64_t line);
    // Lays the image out from its lowest address to its highest, gaps as `fill`, and
    // sets origin.address to the lowest. Refuses two records that write different
    // values to one address, and an image of more than 16 MiB.
    void lay_out(unsigned char fill, Origin& origin);

  private:
    // A run of records, each `step` bytes long (the last may be shorter), that follow
    // each other in address and on consecutive lines, as most writers put them: the
    // line of any of its bytes follows from its address.
    struct Piece {
        std::uint32_t address;
        std::uint32_t count;
        std::uint64_t line;  // its first record's
        std::uint32_t step;
        std::uint64_t line_of(std::uint64_t at) const { return line + (at - address) / step; }
        std::uint64_t end() const { return std::uint64_t{address} + count; }
    };
    ByteList& list;
    std::size_t start;            // where the image begins in the list
    std::size_t used;             // the end of the data in the list
    std::vector<Piece> pieces;    // in the input's order, their bytes one after the other from `start`
    bool rising = true;           // every piece begins at or after the end of the one before
    std::uint64_t last_line = 0;  // the latest record's
    std::size_t last_count = 0;
    void lay_out_any_order(unsigned char fill, std::uint64_t lowest, std::uint64_t span);
    [[noreturn]] void refuse_conflict(std::uint64_t line, unsigned value, std::uint64_t other_line,
                                      unsigned other_value, std::uint64_t address) const;
};

}  // namespace firmware

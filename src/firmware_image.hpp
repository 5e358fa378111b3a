// What the Intel HEX and S-record readers share: the input's lines, the checks every
// record gets, and the image their data records make, laid out from its lowest
// address to its highest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Hands every line of the input to `take`, without its line end, and returns the
// number of the last line. A line longer than any record is cut: `take` gets its
// start, and the rest must be whitespace.
using LineTaker = std::function<void(const char* begin, const char* end, std::uint64_t line)>;
std::uint64_t for_each_line(const InputFile& in, const LineTaker& take);

// Where the record on a line ends: before its trailing whitespace.
const char* record_end(const char* begin, const char* end);

// Checks that [from, end) of the record starting at `record` holds hex digits only,
// then decodes its pairs into `out`.
void decode(const char* record, const char* from, const char* end, unsigned char* out, const std::string& shown,
            std::uint64_t line);

// "the record is shorter than its byte count says: ..." when `has` is not `needs`.
void check_length(std::size_t has, std::size_t needs, unsigned count, const std::string& shown, std::uint64_t line);

// The data records, collected in any address order, then laid out with the gaps filled.
struct Image {
    explicit Image(const std::string& shown) : shown(shown) {}
    const std::string& shown;

    // Room for the data of an input of `input_size` bytes, `chars_per_byte` of which
    // make a byte of data in the usual records.
    void reserve(unsigned long long input_size, unsigned chars_per_byte);
    // The `count` bytes from `data` on at `address`, as the record on `line` writes them.
    void add(std::uint64_t address, const unsigned char* data, std::size_t count, std::uint64_t line);
    // Appends the image from its lowest address to its highest, gaps as `fill`, and
    // sets origin.address to the lowest. Refuses two records that write different
    // values to one address, and an image of more than 16 MiB.
    void lay_out(ByteList& list, unsigned char fill, Origin& origin);

  private:
    struct Piece {
        std::uint64_t address;
        std::size_t at;  // where its bytes are in `data`
        std::size_t count;
        std::uint64_t line;
    };
    std::vector<Piece> pieces;
    std::vector<unsigned char> data;
    [[noreturn]] void refuse_conflict(std::size_t piece, std::uint64_t address, unsigned char here,
                                      unsigned char there) const;
};

}  // namespace firmware

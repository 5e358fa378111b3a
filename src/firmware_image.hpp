// What the Intel HEX and S-record readers share: the input's lines, the checks every
// record gets, and the image their data records make, laid out from its lowest
// address to its highest.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hex_digits.hpp"
#include "hexroll.hpp"
#include "input_file.hpp"
#include "simd.hpp"

namespace firmware {

using ::hex_value;
using ::not_hex;

// Whether every character of `text` is a hex digit.
inline bool all_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return hex_value[static_cast<unsigned char>(c)] != not_hex; });
}

// "0x0001f800": an address as messages show it.
std::string address_text(std::uint64_t address);
// "0x3f": a byte as messages show it.
std::string byte_text(unsigned value);
// A character as messages show it: "g", or \x0d outside printable ASCII.
std::string shown_char(char c);

// Hands every line of the input to `take`, without its line end (`read_slack` bytes
// after it can be read), and returns the number of the last line. A line longer than
// any record may be cut: `take` gets its start and `cut`, and the rest must be whitespace.
// A Ctrl-Z that ends the file, as DOS tools write it, is not part of the last line.
// `take` is called for every line, so it is a template parameter rather than a
// std::function: the compiler can put the reader's work inline.
// Longer than any record (an Intel HEX record of 255 bytes has 521 characters);
// longer lines are cut here, and the rest must be whitespace.
constexpr std::size_t longest_line = 1024;
constexpr std::size_t read_slack = 32;  // see decode

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The first line end in [p, end), or null. Lines are short: with 16-byte vectors a
// search inline, reading up to 15 bytes past `end`, beats a call to memchr for each.
inline const char* find_newline(const char* p, const char* end) {
#if HEXROLL_SIMD
    for (; p < end; p += 16) {
        const unsigned hits = simd::mask_bits(simd::equal(simd::load(p), simd::splat('\n')));
        if (hits != 0) {
            const char* const at = p + __builtin_ctz(hits);
            return at < end ? at : nullptr;
        }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
#endif
}

constexpr char dos_end_of_file = '\x1a';

template <typename LineTaker>
std::uint64_t for_each_line(const InputFile& in, LineTaker take) {
    // Zero-filled, with room for the decoder's reads past a line's end.
    constexpr std::size_t block_size = InputFile::block_size;
    const std::unique_ptr<char[]> buffer(new char[longest_line + block_size + read_slack]());
    std::size_t kept = 0;  // a line begun in the block before, moved to the front
    bool cut = false;      // the current line's start was taken; the rest must be whitespace
    std::uint64_t line = 1;
    const auto check_rest = [&](const char* p, const char* end) {
        if (std::find_if_not(p, end, is_space) != end)
            refuse(in.name, line, "the record is longer than its byte count says");
    };
    std::uint64_t lines = 0;  // the number of the last line, once the end is read
    const auto take_block = [&](char* /*at*/, std::size_t got, bool first) {
        const char* p = buffer.get();
        const char* end = p + kept + got;
        if (first) p += utf8_mark_size(p, got);
        // DOS tools end a file with Ctrl-Z, glued to the last record or on a line of its own.
        if (got < block_size && end != p && end[-1] == dos_end_of_file) --end;
        for (const char* newline; (newline = find_newline(p, end)) != nullptr; p = newline + 1, ++line) {
            if (cut) {
                check_rest(p, newline);
            } else {
                take(p, newline, line, false);
            }
            cut = false;
        }
        if (got < block_size) {  // the end: a last line without a line end
            if (cut) {
                check_rest(p, end);
            } else if (p != end) {
                take(p, end, line, false);
            }
            lines = p != end || cut ? line : line - 1;
            return;
        }
        if (cut) {  // nothing kept since the cut
            check_rest(p, end);
        } else if (static_cast<std::size_t>(end - p) > longest_line) {
            take(p, p + longest_line, line, true);
            check_rest(p + longest_line, end);
            cut = true;
            kept = 0;
        } else {
            kept = static_cast<std::size_t>(end - p);
            std::memmove(buffer.get(), p, kept);
        }
    };
    in.read_blocks([&] { return buffer.get() + kept; }, take_block);
    return lines;
}

// Where the record on a line ends: before its trailing whitespace.
inline const char* record_end(const char* begin, const char* end) {
    while (end != begin && is_space(end[-1])) --end;
    return end;
}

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
// character that is not a hex digit. Every record passes through here, so it takes 16
// digits at a time in 16-byte vectors, elsewhere eight at a time in a 64-bit word, and
// checks them all at the end. The wide steps read up to `read_slack` bytes past `end`
// and write up to `write_slack` bytes past the decoded ones: the callers' buffers
// have that room. The wide loop is written in decode, not in a function of its own:
// so split, GCC 12 gave the Intel HEX reader's take a register allocation that kept
// the reader and the record's count on the stack, eight instructions more a record.
constexpr std::size_t write_slack = 16;

#if HEXROLL_SIMD
// The 16 characters at `from` as 8 bytes in the low half, those outside `counted` as
// zero digits; `bad` collects the counted characters that are not hex digits.
inline simd::Bytes decode_16(const char* from, simd::Bytes counted, simd::Bytes& bad) {
    using namespace simd;
    const Bytes x = load(from);
    const Bytes digit = minus(x, splat('0'));
    const Bytes letter = minus(either(x, splat(0x20)), splat('a'));
    const Bytes is_digit = at_most(digit, splat(9));
    const Bytes is_letter = at_most(letter, splat(5));
    bad = either(bad, but_not(counted, either(is_digit, is_letter)));
    const Bytes nibbles = both(counted, either(both(is_digit, digit), both(is_letter, plus(letter, splat(10)))));
    return join_pairs(nibbles);
}
#endif

inline unsigned decode(const char* record, const char* from, const char* end, unsigned char* out,
                       const std::string& shown, std::uint64_t line) {
#if HEXROLL_SIMD
    if (end - from >= 16) {
        using namespace simd;
        const Bytes all = splat(0xff);
        Bytes bad = zero();
        Bytes sums = zero();
        const char* p = from;
        for (; end - p > 16; p += 16, out += 8) {
            const Bytes bytes = decode_16(p, all, bad);
            store_low_8(out, bytes);
            sums = add_sum(sums, bytes);
        }
        const Bytes counted = below(positions(), splat(static_cast<unsigned char>(end - p)));  // 1 to 16
        const Bytes bytes = decode_16(p, counted, bad);
        store_low_8(out, bytes);
        sums = add_sum(sums, bytes);
        if (any(bad)) refuse_digit(record, from, end, shown, line);
        return total(sums);
    }
#endif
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

// "the record is shorter (or longer) than its byte count says: ...". `more`: the line
// was cut after `has` characters.
[[noreturn]] void refuse_length(std::size_t has, bool more, std::size_t needs, unsigned count, const std::string& shown,
                                std::uint64_t line);

// The data records, collected in any address order, then laid out with the gaps
// filled. Their bytes go straight into the list; records in rising order, as most
// writers make them, are then laid out where they are.
struct Image {
    // The image fills `list`, which the reader is given empty.
    Image(const std::string& shown, ByteList& list) : shown(shown), list(list) {}
    const std::string& shown;

    // Room for the data of an input of `input_size` bytes, `chars_per_byte` of which
    // make a byte of data in the usual records.
    void reserve(unsigned long long input_size, unsigned chars_per_byte);
    // The `count` bytes from `data` on at `address`, as the record on `line` writes them.
    void add(std::uint64_t address, const unsigned char* data, std::size_t count, std::uint64_t line);
    // Lays the image out from its lowest address to its highest, or over the range
    // asked for (records outside it dropped first), gaps as the fill, and sets
    // blob.origin.address to where it starts, and blob.range_kept. Refuses two records that write different
    // values to one address, and an image of more than 16 MiB; warns when most of it
    // is fill.
    void lay_out(const ReadOptions& options, Warnings& warnings, Blob& blob);

  private:
    // A run of records, each `step` bytes long (the last may be shorter), that follow
    // each other in address and on consecutive lines, as most writers put them: the
    // line of any of its bytes follows from its address.
    struct Piece {
        std::uint32_t address;
        std::uint32_t count;
        std::uint64_t line;  // its first record's
        std::uint32_t step;
        std::uint32_t first;  // its first record's address (a range may cut the piece's start off)
        std::uint64_t line_of(std::uint64_t at) const { return line + (at - first) / step; }
        std::uint64_t end() const { return std::uint64_t{address} + count; }
    };
    // Where the data has gaps, in address order: `filled` bytes of them between the
    // end of the first run of data and the start of the last.
    struct Gaps {
        std::uint64_t filled = 0;
        std::uint64_t first = 0;  // the first gap's start
        std::uint64_t last = 0;   // the last gap's end
    };
    ByteList& list;
    std::size_t used = 0;         // the end of the data in the list
    std::vector<Piece> pieces;    // in the input's order, their bytes one after the other
    bool rising = true;           // every piece begins at or after the end of the one before
    std::uint64_t last_line = 0;  // the latest record's
    std::size_t last_count = 0;
    // A record that does not continue the latest piece: checked, and a piece of its own.
    void start_piece(std::uint64_t address, std::size_t count, std::uint64_t line);
    // Room for `count` more bytes after `used`.
    void grow(std::size_t count);
    // Drops what lies outside the range of every piece, or refuses a range that keeps nothing.
    void keep(const Range& range);
    std::string two_parts() const;  // for the refusal of an image of more than 16 MiB
    Gaps lay_out_rising(unsigned char fill, std::uint64_t base, std::uint64_t span);
    Gaps lay_out_any_order(unsigned char fill, std::uint64_t base, std::uint64_t span);
    void note_fill(const ReadOptions& options, Warnings& warnings, const Gaps& gaps, std::uint64_t lowest,
                   std::uint64_t highest_end, std::uint64_t span) const;
    [[noreturn]] void refuse_conflict(std::uint64_t line, unsigned value, std::uint64_t other_line,
                                      unsigned other_value, std::uint64_t address) const;
};

// Called for every data record, so the usual one, continuing the piece before, is
// handled here inline.
inline void Image::add(std::uint64_t address, const unsigned char* data, std::size_t count, std::uint64_t line) {
    if (count == 0) return;
    Piece* const last = pieces.empty() ? nullptr : &pieces.back();
    if (last != nullptr && address == last->end() && line == last_line + 1 && last_count == last->step &&
        count <= last->step && address + count <= std::uint64_t{1} << 32) {
        last->count += static_cast<std::uint32_t>(count);
    } else {
        start_piece(address, count, line);
    }
    last_line = line;
    last_count = count;
    // The list grows a block at a time, and is cut to what it holds in lay_out.
    if (list.size() - used < count) grow(count);
    unsigned char* const to = list.bytes.data() + used;
    if (count == 16) {  // the usual record: a copy of known size, put inline
        std::memcpy(to, data, 16);
    } else {
        std::memcpy(to, data, count);
    }
    used += count;
}

}  // namespace firmware

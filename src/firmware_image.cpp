// The part of the firmware readers that does not depend on the format: lines, hex
// pairs, and the image laid out from the data records.
#include "firmware_image.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace firmware {

namespace {

constexpr std::size_t block_size = std::size_t{1} << 16;
// Longer than any record (an Intel HEX record of 255 bytes has 521 characters);
// longer lines are cut here, and the rest must be whitespace.
constexpr std::size_t longest_line = 1024;
constexpr std::uint64_t largest_image = std::uint64_t{16} << 20;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string hex(std::uint64_t value, int digits) {
    static constexpr char digit[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += digit[(value >> shift) & 15];
    return text;
}

// A character as a message shows it: "g", or \x00 outside printable ASCII.
std::string shown_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string(1, c);
    return "\\x" + hex(byte, 2).substr(2);
}

}  // namespace

void refuse(const std::string& shown, std::uint64_t line, const std::string& what) {
    throw std::invalid_argument(shown + (line != 0 ? ":" + std::to_string(line) : "") + ": " + what);
}

std::string address_text(std::uint64_t address) {
    return hex(address, address > 0xffffffff ? 9 : 8);
}

std::string byte_text(unsigned value) {
    return hex(value, 2);
}

std::uint64_t for_each_line(const InputFile& in, const LineTaker& take) {
    // Not zero-filled: every byte is read into before it is looked at.
    const std::unique_ptr<char[]> buffer(new char[longest_line + block_size]);
    std::size_t kept = 0;  // a line begun in the block before, moved to the front
    bool cut = false;      // the current line's start was taken; the rest must be whitespace
    std::uint64_t line = 1;
    const auto check_rest = [&](const char* p, const char* end) {
        if (std::find_if_not(p, end, is_space) != end)
            refuse(in.name, line, "the record is longer than its byte count says");
    };
    for (bool first = true;; first = false) {
        const std::size_t got = in.read(buffer.get() + kept, block_size);
        const char* p = buffer.get();
        const char* const end = p + kept + got;
        if (first && got >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0) p += 3;  // a UTF-8 byte order mark
        for (const char* line_end; (line_end = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr;
             p = line_end + 1, ++line) {
            if (cut) {
                check_rest(p, line_end);
            } else {
                take(p, line_end, line);
            }
            cut = false;
        }
        if (got < block_size) {  // the end: a last line without a line end
            if (cut) {
                check_rest(p, end);
            } else if (p != end) {
                take(p, end, line);
            }
            return p != end || cut ? line : line - 1;
        }
        if (cut) {
            check_rest(p, end);
            kept = 0;
        } else if (static_cast<std::size_t>(end - p) > longest_line) {
            take(p, p + longest_line, line);
            check_rest(p + longest_line, end);
            cut = true;
            kept = 0;
        } else {
            kept = static_cast<std::size_t>(end - p);
            std::memmove(buffer.get(), p, kept);
        }
    }
}

const char* record_end(const char* begin, const char* end) {
    while (end != begin && is_space(end[-1])) --end;
    return end;
}

void decode(const char* record, const char* from, const char* end, unsigned char* out, const std::string& shown,
            std::uint64_t line) {
    for (const char* p = from; p < end; p += 2) {
        const unsigned high = hex_value[static_cast<unsigned char>(p[0])];
        const unsigned low = p + 1 < end ? hex_value[static_cast<unsigned char>(p[1])] : 0;
        if (high == not_hex || low == not_hex) {
            const char* bad = high == not_hex ? p : p + 1;
            refuse(
                shown, line,
                "\"" + shown_char(*bad) + "\" at column " + std::to_string(bad - record + 1) + " is not a hex digit");
        }
        *out++ = static_cast<unsigned char>(high * 16 + low);
    }
}

void check_length(std::size_t has, std::size_t needs, unsigned count, const std::string& shown, std::uint64_t line) {
    if (has == needs) return;
    refuse(shown, line,
           std::string("the record is ") + (has < needs ? "shorter" : "longer") +
               " than its byte count says: a count of " + byte_text(count) + " needs " + std::to_string(needs) +
               " characters, the record has " + std::to_string(has));
}

void Image::reserve(unsigned long long input_size, unsigned chars_per_byte) {
    const unsigned long long bytes = std::min<unsigned long long>(input_size / chars_per_byte, largest_image);
    data.reserve(static_cast<std::size_t>(bytes));
    pieces.reserve(static_cast<std::size_t>(bytes / 16));
}

void Image::add(std::uint64_t address, const unsigned char* bytes, std::size_t count, std::uint64_t line) {
    if (count == 0) return;
    if (address + count > std::uint64_t{1} << 32)
        refuse(shown, line,
               "the record runs past the last address, 0xffffffff, to " + address_text(address + count - 1));
    pieces.push_back({address, data.size(), count, line});
    data.insert(data.end(), bytes, bytes + count);
}

void Image::lay_out(ByteList& list, unsigned char fill, Origin& origin) {
    if (pieces.empty()) return;
    // Records usually come in rising order; the stable sort keeps the file's order
    // among records for the same address.
    const auto by_address = [](const Piece& a, const Piece& b) { return a.address < b.address; };
    if (!std::is_sorted(pieces.begin(), pieces.end(), by_address))
        std::stable_sort(pieces.begin(), pieces.end(), by_address);

    const auto highest = std::max_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.address + a.count < b.address + b.count;
    });
    const std::uint64_t lowest = pieces.front().address;
    const std::uint64_t span = highest->address + highest->count - lowest;
    if (span > largest_image)
        refuse(shown, highest->line,
               "the image would span more than 16 MiB once its gaps are filled: its lowest address is " +
                   address_text(lowest) + " (line " + std::to_string(pieces.front().line) + "), its highest " +
                   address_text(highest->address + highest->count - 1) + " (line " + std::to_string(highest->line) +
                   ")");

    const std::size_t before = list.size();
    list.reserve(static_cast<std::size_t>(span));
    list.bytes.resize(before + static_cast<std::size_t>(span));
    unsigned char* const image = list.bytes.data() + before;
    std::memset(image, fill, static_cast<std::size_t>(span));
    // In address order, everything from a piece's start up to `covered` was written by
    // the pieces before it: there it must find its own values.
    std::uint64_t covered = lowest;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        unsigned char* const to = image + (piece.address - lowest);
        const unsigned char* const from = data.data() + piece.at;
        if (piece.address < covered) {
            const auto overlap =
                static_cast<std::size_t>(std::min<std::uint64_t>(covered - piece.address, piece.count));
            const auto differs = std::mismatch(from, from + overlap, to);
            if (differs.first != from + overlap)
                refuse_conflict(i, piece.address + static_cast<std::uint64_t>(differs.first - from), *differs.first,
                                *differs.second);
        }
        std::memcpy(to, from, piece.count);
        covered = std::max(covered, piece.address + piece.count);
    }
    origin.address = static_cast<std::uint32_t>(lowest);
}

// Piece `index` writes `here` to `address`, where a piece before it in address order
// wrote `there`: names both lines, the later one first.
void Image::refuse_conflict(std::size_t index, std::uint64_t address, unsigned char here, unsigned char there) const {
    std::size_t other = index;
    while (other-- > 0) {
        const Piece& piece = pieces[other];
        if (piece.address <= address && address < piece.address + piece.count) break;
    }
    std::uint64_t line = pieces[index].line;
    std::uint64_t other_line = pieces[other].line;
    if (line < other_line) {
        std::swap(line, other_line);
        std::swap(here, there);
    }
    refuse(shown, line,
           "the record writes " + byte_text(here) + " to address " + address_text(address) + ", where line " +
               std::to_string(other_line) + " wrote " + byte_text(there));
}

}  // namespace firmware

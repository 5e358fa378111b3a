// The part of the firmware readers that does not depend on the format: lines, hex
// pairs, and the image laid out from the data records.
#include "firmware_image.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace firmware {

namespace {

constexpr std::uint64_t largest_image = std::uint64_t{16} << 20;

std::string hex(std::uint64_t value, int digits) {
    static constexpr char digit[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += digit[(value >> shift) & 15];
    return text;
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

std::string shown_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string(1, c);
    return "\\x" + hex(byte, 2).substr(2);
}

void refuse_digit(const char* record, const char* from, const char* end, const std::string& shown, std::uint64_t line) {
    const char* const bad =
        std::find_if(from, end, [](char c) { return hex_value[static_cast<unsigned char>(c)] == not_hex; });
    refuse(shown, line,
           "\"" + shown_char(*bad) + "\" at column " + std::to_string(bad - record + 1) + " is not a hex digit");
}

void refuse_length(std::size_t has, std::size_t needs, unsigned count, const std::string& shown, std::uint64_t line) {
    refuse(shown, line,
           std::string("the record is ") + (has < needs ? "shorter" : "longer") +
               " than its byte count says: a count of " + byte_text(count) + " needs " + std::to_string(needs) +
               " characters, the record has " + std::to_string(has));
}

void Image::reserve(unsigned long long input_size, unsigned chars_per_byte) {
    const unsigned long long bytes = std::min<unsigned long long>(input_size / chars_per_byte, largest_image);
    list.reserve(static_cast<std::size_t>(bytes));
}

void Image::start_piece(std::uint64_t address, std::size_t count, std::uint64_t line) {
    if (address + count > std::uint64_t{1} << 32)
        refuse(shown, line,
               "the record runs past the last address, 0xffffffff, to " + address_text(address + count - 1));
    if (!pieces.empty() && address < pieces.back().end()) rising = false;
    pieces.push_back({static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(count), line,
                      static_cast<std::uint32_t>(count)});
}

void Image::grow(std::size_t count) {
    list.bytes.resize(used + std::max<std::size_t>(count, std::size_t{1} << 16));
}

void Image::lay_out(unsigned char fill, Origin& origin) {
    list.bytes.resize(used);
    if (pieces.empty()) return;
    const Piece* lowest = pieces.data();
    const Piece* highest = pieces.data();  // the piece that reaches furthest
    for (const Piece& piece : pieces) {
        if (piece.address < lowest->address) lowest = &piece;
        if (piece.end() > highest->end()) highest = &piece;
    }
    const std::uint64_t span = highest->end() - lowest->address;
    if (span > largest_image)
        refuse(shown, highest->line_of(highest->end() - 1),
               "the image would span more than 16 MiB once its gaps are filled: its lowest address is " +
                   address_text(lowest->address) + " (line " + std::to_string(lowest->line) + "), its highest " +
                   address_text(highest->end() - 1) + " (line " + std::to_string(highest->line_of(highest->end() - 1)) +
                   ")");
    origin.address = lowest->address;
    if (!rising) return lay_out_any_order(fill, lowest->address, span);

    // In rising order every piece moves up by the gaps before it: from the last piece
    // to the first, each is moved to its place and the gap below it filled.
    const std::size_t data_size = list.size() - start;
    list.reserve(static_cast<std::size_t>(span) - data_size);
    list.bytes.resize(start + static_cast<std::size_t>(span));
    unsigned char* const image = list.bytes.data() + start;
    std::size_t at = data_size;  // where the current piece's bytes are now
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const Piece& piece = pieces[i];
        at -= piece.count;
        const std::size_t place = piece.address - lowest->address;
        if (place != at) std::memmove(image + place, image + at, piece.count);
        const std::size_t below = i > 0 ? static_cast<std::size_t>(pieces[i - 1].end() - lowest->address) : 0;
        std::memset(image + below, fill, place - below);
    }
}

// Records out of order, or over each other: sorted by address (stably, so that the
// file's order stays among records for one address) and laid out afresh. In address
// order, everything from a piece's start up to `covered` was written by the pieces
// before it: there it must find its own values.
void Image::lay_out_any_order(unsigned char fill, std::uint64_t lowest, std::uint64_t span) {
    struct Placed {
        Piece piece;
        std::size_t at;  // where its bytes are in `data`
    };
    std::vector<Placed> placed;
    placed.reserve(pieces.size());
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        placed.push_back({piece, at});
        at += piece.count;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.piece.address < b.piece.address; });
    const std::vector<unsigned char> data(list.bytes.begin() + static_cast<std::ptrdiff_t>(start), list.bytes.end());

    list.bytes.resize(start);
    list.reserve(static_cast<std::size_t>(span));
    list.bytes.resize(start + static_cast<std::size_t>(span));
    unsigned char* const image = list.bytes.data() + start;
    std::memset(image, fill, static_cast<std::size_t>(span));
    std::uint64_t covered = lowest;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Piece& piece = placed[i].piece;
        unsigned char* const to = image + (piece.address - lowest);
        const unsigned char* const from = data.data() + placed[i].at;
        if (piece.address < covered) {
            const auto overlap =
                static_cast<std::size_t>(std::min<std::uint64_t>(covered - piece.address, piece.count));
            const auto differs = std::mismatch(from, from + overlap, to);
            if (differs.first != from + overlap) {
                // The value there came from a piece before this one that covers the address.
                const std::uint64_t address = piece.address + static_cast<std::uint64_t>(differs.first - from);
                std::size_t other = i;
                while (other-- > 0 &&
                       !(placed[other].piece.address <= address && address < placed[other].piece.end())) {
                }
                refuse_conflict(piece.line_of(address), *differs.first, placed[other].piece.line_of(address),
                                *differs.second, address);
            }
        }
        std::memcpy(to, from, piece.count);
        covered = std::max(covered, piece.end());
    }
}

// Two records write `value` and `other_value` to `address`: names both lines, the
// later one first.
void Image::refuse_conflict(std::uint64_t line, unsigned value, std::uint64_t other_line, unsigned other_value,
                            std::uint64_t address) const {
    if (line < other_line) {
        std::swap(line, other_line);
        std::swap(value, other_value);
    }
    refuse(shown, line,
           "the record writes " + byte_text(value) + " to address " + address_text(address) + ", where line " +
               std::to_string(other_line) + " wrote " + byte_text(other_value));
}

}  // namespace firmware

// The part of the firmware readers that does not depend on the format: lines, hex
// pairs, and the image laid out from the data records.
#include "firmware_image.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "flash.hpp"

namespace firmware {

namespace {

constexpr std::uint64_t largest_image = largest_declared_array;

}  // namespace

std::string address_text(std::uint64_t address) {
    return hex_text(address, 8, false);
}

std::string byte_text(unsigned value) {
    return hex_text(value, 2, false);
}

std::string shown_char(char c) {
    return escaped(std::string_view(&c, 1), {false, false, 1});
}

void refuse_digit(const char* record, const char* from, const char* end, const std::string& shown, std::uint64_t line) {
    const char* const bad =
        std::find_if(from, end, [](char c) { return hex_value[static_cast<unsigned char>(c)] == not_hex; });
    refuse(shown, line,
           "\"" + shown_char(*bad) + "\" at column " + std::to_string(bad - record + 1) + " is not a hex digit");
}

void refuse_length(std::size_t has, bool more, std::size_t needs, unsigned count, const std::string& shown,
                   std::uint64_t line) {
    refuse(shown, line,
           std::string("the record is ") + (has < needs ? "shorter" : "longer") +
               " than its byte count says: a count of " + byte_text(count) + " needs " + std::to_string(needs) +
               " characters, the record has " + (more ? "more than " + with_thousands(has) : std::to_string(has)));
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
                      static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(address)});
}

void Image::grow(std::size_t count) {
    list.bytes.resize(used + std::max<std::size_t>(count, std::size_t{1} << 16));
}

void Image::lay_out(const ReadOptions& options, Warnings& warnings, Blob& blob) {
    const Range& range = options.range;
    blob.range_kept = true;
    list.bytes.resize(used);
    if (range.given()) keep(range);
    if (pieces.empty()) return;
    const Piece* lowest = pieces.data();
    const Piece* highest = pieces.data();  // the piece that reaches furthest
    for (const Piece& piece : pieces) {
        if (piece.address < lowest->address) lowest = &piece;
        if (piece.end() > highest->end()) highest = &piece;
    }
    // With a range, the array is what a programmer sees of the flash there.
    const std::uint64_t base = range.start.value_or(lowest->address);
    const std::uint64_t span = range.end.value_or(highest->end()) - base;
    if (span > largest_image && range.given())
        refuse(shown, 0,
               option_word("range") + " " + range.text + " keeps more than 16 MiB: from " + address_text(base) +
                   " to " + address_text(base + span - 1));
    if (span > largest_image)
        refuse(shown, highest->line_of(highest->end() - 1),
               "the image would span more than 16 MiB once its gaps are filled: its lowest address is " +
                   address_text(lowest->address) + " (line " + std::to_string(lowest->line) + "), its highest " +
                   address_text(highest->end() - 1) + " (line " + std::to_string(highest->line_of(highest->end() - 1)) +
                   "); " + two_parts());
    blob.origin.address = static_cast<std::uint32_t>(base);
    const Gaps gaps = rising ? lay_out_rising(options.fill, base, span) : lay_out_any_order(options.fill, base, span);
    note_fill(options, warnings, gaps, lowest->address, highest->end(), span);
}

// The parts on either side of the image's widest gap, each as --range keeps it.
std::string Image::two_parts() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs(pieces.size());  // start and end, by address
    std::transform(pieces.begin(), pieces.end(), runs.begin(),
                   [](const Piece& piece) { return std::make_pair(std::uint64_t{piece.address}, piece.end()); });
    std::sort(runs.begin(), runs.end());
    std::uint64_t reach = runs.front().second;
    std::uint64_t gap_start = reach;
    std::uint64_t gap_end = reach;
    for (const auto& [start, end] : runs) {
        if (start > reach && start - reach > gap_end - gap_start) {
            gap_start = reach;
            gap_end = start;
        }
        reach = std::max(reach, end);
    }
    const std::string range = option_word("range") + " ";
    return "keep one of its two parts with " + range + address_text(runs.front().first) + ":" +
           address_text(gap_start) + " or " + range + address_text(gap_end) + ":" + address_text(reach);
}

void Image::keep(const Range& range) {
    const std::uint64_t from = range.start.value_or(0);
    const std::uint64_t to = range.end.value_or(std::uint64_t{1} << 32);
    std::uint64_t lowest = std::uint64_t{1} << 32;
    std::uint64_t highest = 0;
    unsigned char* const data = list.bytes.data();
    std::size_t at = 0;    // where the current piece's bytes are
    std::size_t kept = 0;  // the bytes kept so far, moved to the front
    std::size_t pieces_kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece piece = pieces[i];  // a copy: pieces[pieces_kept] may be this one
        lowest = std::min<std::uint64_t>(lowest, piece.address);
        highest = std::max(highest, piece.end());
        const std::uint64_t begin = std::max<std::uint64_t>(piece.address, from);
        const std::uint64_t end = std::min(piece.end(), to);
        if (begin < end) {
            const auto count = static_cast<std::size_t>(end - begin);
            std::memmove(data + kept, data + at + (begin - piece.address), count);
            pieces[pieces_kept] = piece;
            pieces[pieces_kept].address = static_cast<std::uint32_t>(begin);
            pieces[pieces_kept].count = static_cast<std::uint32_t>(count);
            ++pieces_kept;
            kept += count;
        }
        at += piece.count;
    }
    if (pieces_kept == 0)
        refuse(shown, 0,
               option_word("range") + " " + range.text + " keeps no byte of the image, which " +
                   (pieces.empty() ? std::string("holds no data")
                                   : "spans " + address_text(lowest) + " to " + address_text(highest - 1)));
    pieces.resize(pieces_kept);
    used = kept;
    list.bytes.resize(used);
    rising = std::adjacent_find(pieces.begin(), pieces.end(), [](const Piece& before, const Piece& piece) {
                 return piece.address < before.end();
             }) == pieces.end();
}

// In rising order every piece moves up by the gaps before it: from the last piece to
// the first, each is moved to its place and the gap below it filled.
Image::Gaps Image::lay_out_rising(unsigned char fill, std::uint64_t base, std::uint64_t span) {
    const std::size_t data_size = list.size();
    list.reserve(static_cast<std::size_t>(span) - data_size);
    list.bytes.resize(static_cast<std::size_t>(span));
    unsigned char* const image = list.bytes.data();
    const auto top = static_cast<std::size_t>(pieces.back().end() - base);
    std::memset(image + top, fill, static_cast<std::size_t>(span) - top);  // above all the data
    Gaps gaps;
    std::size_t at = data_size;  // where the current piece's bytes are now
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const Piece& piece = pieces[i];
        at -= piece.count;
        const std::size_t place = piece.address - base;
        if (place != at) std::memmove(image + place, image + at, piece.count);
        const std::size_t below = i > 0 ? static_cast<std::size_t>(pieces[i - 1].end() - base) : 0;
        std::memset(image + below, fill, place - below);
        if (i > 0 && place != below) {
            gaps.filled += place - below;
            gaps.first = base + below;
            if (gaps.last == 0) gaps.last = piece.address;
        }
    }
    return gaps;
}

// Records out of order, or over each other: sorted by address (stably, so that the
// file's order stays among records for one address) and laid out afresh. In address
// order, everything from a piece's start up to `covered` was written by the pieces
// before it: there it must find its own values.
Image::Gaps Image::lay_out_any_order(unsigned char fill, std::uint64_t base, std::uint64_t span) {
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
    const std::vector<unsigned char> data(list.bytes.begin(), list.bytes.end());

    list.bytes.clear();  // nothing to copy when the list grows
    list.reserve(static_cast<std::size_t>(span));
    list.bytes.resize(static_cast<std::size_t>(span));
    unsigned char* const image = list.bytes.data();
    std::memset(image, fill, static_cast<std::size_t>(span));
    Gaps gaps;
    std::uint64_t covered = placed[0].piece.address;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Piece& piece = placed[i].piece;
        if (piece.address > covered) {
            gaps.filled += piece.address - covered;
            if (gaps.first == 0) gaps.first = covered;
            gaps.last = piece.address;
        }
        unsigned char* const to = image + (piece.address - base);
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
    return gaps;
}

// Most of the array fill is most often a record far from the rest (a boot loader, a
// fuse or signature record): the warning names the gaps and the ranges that keep either
// end alone, the larger end's first.
void Image::note_fill(const ReadOptions& options, Warnings& warnings, const Gaps& gaps, std::uint64_t lowest,
                      std::uint64_t highest_end, std::uint64_t span) const {
    if (gaps.filled * 2 <= span) return;
    // Both addresses as wide as the larger: 0x00002 and 0x1FC00.
    const auto digits = static_cast<int>(hex_text(std::max(gaps.first, gaps.last), 1, true).size() - 2);
    const auto shown_address = [&](std::uint64_t address) { return hex_text(address, digits, true); };
    const std::uint64_t tenths = gaps.filled * 1000 / span;
    const bool above = highest_end - gaps.last >= gaps.first - lowest;
    // Both sides, the larger first: which one is wanted, only the user knows.
    const std::string keep_above = option_word("range") + " " + shown_address(gaps.last) + ":";
    const std::string keep_below = option_word("range") + " :" + shown_address(gaps.first);
    note_oddity(warnings, Oddity::mostly_fill, shown, 0,
                with_thousands(gaps.filled) + " of " + with_thousands(span) + " bytes (" + std::to_string(tenths / 10) +
                    "." + std::to_string(tenths % 10) + " %) are fill (" + byte_text(options.fill) +
                    ") in gaps between " + shown_address(gaps.first) + " and " + shown_address(gaps.last) + ": " +
                    (above ? keep_above + " keeps the data above them alone, " + keep_below + " the data below"
                           : keep_below + " keeps the data below them alone, " + keep_above + " the data above"),
                options.strict);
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

// What every input gets once it is read, whatever reader made the bytes: a range of
// offsets, padding to whole pages, and a CRC over the array as written, perhaps
// appended to it.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "crc.hpp"
#include "hexroll.hpp"

namespace {

// Keeps the offsets [start, end) of the values, or refuses a range that passes the
// input's end or keeps none of it.
void keep_range(const Settings& settings, ByteList& list) {
    const Range& kept = settings.read.range;
    const std::size_t size = list.size();
    const std::uint64_t start = kept.start.value_or(0);
    const std::uint64_t end = kept.end.value_or(size);
    const std::string range = shown_name(settings.input) + ": " + option_word("range") + " " + kept.text;
    const std::string holds = "the input holds " + with_thousands(size) + (size == 1 ? " byte" : " bytes") +
                              (size == 0 ? std::string() : " (offsets 0 to " + with_thousands(size - 1) + ")");
    if (end > size) throw std::invalid_argument(range + " passes the input's end: " + holds);
    if (start >= end) throw std::invalid_argument(range + " keeps no byte: " + holds);
    const auto from = static_cast<std::size_t>(start);
    const auto to = static_cast<std::size_t>(end);
    list.bytes.erase(list.bytes.begin() + static_cast<std::ptrdiff_t>(to), list.bytes.end());
    list.bytes.erase(list.bytes.begin(), list.bytes.begin() + static_cast<std::ptrdiff_t>(from));
    std::vector<std::pair<std::size_t, int>> wide;
    for (const auto& [position, value] : list.wide)
        if (position >= from && position < to) wide.emplace_back(position - from, value);
    list.wide = std::move(wide);
}

void append(ByteList& list, std::size_t count, unsigned char value) {
    list.bytes.insert(list.bytes.end(), count, value);
}

// The CRC of the bytes as the array holds them: a wide value of a listing (-1 is
// 0xffffffff) is a char's low byte there.
std::uint32_t crc_of_list(const CrcAlgorithm& algorithm, const ByteList& list) {
    if (list.wide.empty()) return crc_of(algorithm, list.bytes.data(), list.size());
    std::vector<unsigned char> bytes(list.bytes.begin(), list.bytes.end());
    for (const auto& [position, value] : list.wide) bytes[position] = static_cast<unsigned char>(value & 0xff);
    return crc_of(algorithm, bytes.data(), bytes.size());
}

}  // namespace

void apply_image_options(const Settings& settings, Blob& blob) {
    ByteList& list = blob.list;
    if (settings.read.range.given() && !blob.range_kept) keep_range(settings, list);
    if (settings.pad_to != 0 && list.size() % settings.pad_to != 0)
        append(list, settings.pad_to - list.size() % settings.pad_to, settings.read.fill);
    if (settings.crc == nullptr) return;
    const Checksum crc{settings.crc, crc_of_list(*settings.crc, list), list.size(), settings.crc_append};
    if (settings.crc_append != Settings::CrcAppend::none) {
        const unsigned bytes = settings.crc->width / 8;
        for (unsigned i = 0; i < bytes; ++i) {
            const unsigned shift = 8 * (settings.crc_append == Settings::CrcAppend::little ? i : bytes - 1 - i);
            append(list, 1, static_cast<unsigned char>(crc.value >> shift));
        }
    }
    blob.crc = crc;
}

// Intel HEX: records checked one by one, the image laid out from its lowest address.
//   :10010000214601360121470136007EFE09D2190140
//    count, offset, type, data, checksum (the bytes sum to 0 modulo 256)
#include <algorithm>
#include <array>
#include <string>

#include "firmware_image.hpp"
#include "hexroll.hpp"
#include "readers.hpp"

namespace {

struct IhexReader {
    const std::string& shown;
    firmware::Image& image;
    std::uint64_t base = 0;      // from the latest extended address record
    bool segmented = false;      // that record was type 02: offsets wrap within 64 KiB
    std::uint64_t end_line = 0;  // the end-of-file record's line; 0: not seen yet

    void refuse(std::uint64_t line, const std::string& what) const { ::refuse(shown, line, what); }

    void check_size(unsigned count, unsigned needs, const char* record, std::uint64_t line) const {
        if (count != needs)
            refuse(line, std::string(record) + " must hold " + std::to_string(needs) + " bytes, this one holds " +
                             std::to_string(count));
    }

    void take(const char* begin, const char* stop, std::uint64_t line, bool cut) {
        const char* const end = firmware::record_end(begin, stop);
        if (begin == end) return;  // a blank line
        if (end_line != 0) refuse(line, "data after the end-of-file record on line " + std::to_string(end_line));
        if (*begin != ':') refuse(line, "the line does not start with \":\", as an Intel HEX record does");
        // The count says how long the record is: digits are checked that far, then the length.
        std::array<unsigned char, 260 + firmware::write_slack> bytes;
        const auto has = static_cast<std::size_t>(end - begin);
        const unsigned high = has >= 3 ? firmware::hex_value[static_cast<unsigned char>(begin[1])] : firmware::not_hex;
        const unsigned low = has >= 3 ? firmware::hex_value[static_cast<unsigned char>(begin[2])] : firmware::not_hex;
        if ((high | low) >= firmware::not_hex) {  // no count: a digit that is not one, or no room for two
            firmware::decode(begin, begin + 1, begin + std::min<std::size_t>(has, 3), bytes.data(), shown, line);
            firmware::refuse_length(has, false, 11, 0, shown, line);
        }
        const unsigned count = high << 4 | low;
        const std::size_t needs = 11 + 2 * std::size_t{count};
        // All the digits in one go, the count among them; the commonest record with its length known here.
        const unsigned sum =
            count == 16 && has == needs
                ? firmware::decode(begin, begin + 1, begin + 43, bytes.data(), shown, line)
                : firmware::decode(begin, begin + 1, begin + std::min(has, needs), bytes.data(), shown, line);
        if (has != needs) firmware::refuse_length(has, cut && end == stop, needs, count, shown, line);
        const unsigned checksum = bytes[count + 4];
        if ((sum & 0xff) != 0)
            refuse(line, "the checksum is " + firmware::byte_text(checksum) + ", the record's bytes give " +
                             firmware::byte_text((checksum - sum) & 0xff));

        const unsigned offset = bytes[1] * 256U + bytes[2];
        const unsigned char* const data = bytes.data() + 4;
        switch (bytes[3]) {
            case 0x00:
                if (segmented && offset + count > 0x10000) {  // the part past 0xffff goes to the segment's start
                    const unsigned first = 0x10000 - offset;
                    image.add(base + offset, data, first, line);
                    image.add(base, data + first, count - first, line);
                } else {
                    image.add(base + offset, data, count, line);
                }
                return;
            case 0x01:
                check_size(count, 0, "an end-of-file record (type 01)", line);
                end_line = line;
                return;
            case 0x02:
                check_size(count, 2, "an extended segment address record (type 02)", line);
                base = (data[0] * 256U + data[1]) * std::uint64_t{16};
                segmented = true;
                return;
            case 0x04:
                check_size(count, 2, "an extended linear address record (type 04)", line);
                base = (data[0] * 256U + data[1]) * std::uint64_t{0x10000};
                segmented = false;
                return;
            case 0x03:  // where to start running it: nothing for the array
                check_size(count, 4, "a start segment address record (type 03)", line);
                return;
            case 0x05:
                check_size(count, 4, "a start linear address record (type 05)", line);
                return;
            default:
                refuse(line,
                       "unknown record type " + firmware::byte_text(bytes[3]).substr(2) + " (Intel HEX has 00 to 05)");
        }
    }
};

}  // namespace

bool looks_like_ihex(std::string_view text, std::uint64_t size, bool rest_hex) {
    return size >= 11 && !text.empty() && text[0] == ':' && firmware::all_hex(text.substr(1)) && rest_hex;
}

void read_ihex(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings) {
    firmware::Image image(in.name, blob.list);
    image.reserve(in.size, 2);  // ":10", an offset, a type and a checksum around 16 bytes of 32 digits
    IhexReader reader{in.name, image};
    const std::uint64_t lines = firmware::for_each_line(in, [&](const char* begin, const char* end, std::uint64_t line,
                                                                bool cut) { reader.take(begin, end, line, cut); });
    if (reader.end_line == 0)
        refuse(in.name, lines, "the file ends without an end-of-file record (:00000001FF): it may have been cut short");
    image.lay_out(options, warnings, blob);
}

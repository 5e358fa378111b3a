// Motorola S-records: records checked one by one, the image laid out from its lowest address.
//   S1130000285F245F2212226A000424290008237C2A
//    type, count (of the bytes after it), address, data, checksum (the ones'
//    complement of the other bytes' sum)
#include <algorithm>
#include <array>
#include <string>

#include "firmware_image.hpp"
#include "hexroll.hpp"
#include "readers.hpp"

namespace {

// The address bytes of S0 to S9; S4 is not defined.
constexpr std::array<unsigned, 10> address_size = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

struct SrecReader {
    const std::string& shown;
    firmware::Image& image;
    std::uint64_t data_records = 0;  // S1, S2 and S3 so far, which S5 and S6 count
    std::uint64_t end_line = 0;      // the termination record's line; 0: not seen yet

    void refuse(std::uint64_t line, const std::string& what) const { ::refuse(shown, line, what); }

    void take(const char* begin, const char* stop, std::uint64_t line, bool cut) {
        const char* const end = firmware::record_end(begin, stop);
        if (begin == end) return;  // a blank line
        if (end_line != 0) refuse(line, "data after the termination record on line " + std::to_string(end_line));
        if (*begin != 'S') refuse(line, "the line does not start with \"S\", as an S-record does");
        if (end - begin < 4) refuse(line, "the record is too short to hold its type and byte count");
        if (begin[1] < '0' || begin[1] > '9' || begin[1] == '4')
            refuse(line, "unknown record type \"S" + firmware::shown_char(begin[1]) +
                             "\" (S-records have S0 to S3 and S5 to S9)");
        const auto type = static_cast<unsigned>(begin[1] - '0');
        // The count says how long the record is: digits are checked that far, then the length.
        std::array<unsigned char, 256 + firmware::write_slack> bytes;
        const auto has = static_cast<std::size_t>(end - begin);
        firmware::decode(begin, begin + 2, begin + 4, bytes.data(), shown, line);
        const unsigned count = bytes[0];
        const std::size_t needs = 4 + 2 * std::size_t{count};
        const unsigned sum =
            count + firmware::decode(begin, begin + 4, begin + std::min(has, needs), bytes.data() + 1, shown, line);
        if (has != needs) firmware::refuse_length(has, cut && end == stop, needs, count, shown, line);
        const unsigned checksum = bytes[count];
        if ((sum & 0xff) != 0xff)
            refuse(line, "the checksum is " + firmware::byte_text(checksum) + ", the record's bytes give " +
                             firmware::byte_text(~(sum - checksum) & 0xff));

        const unsigned size = address_size[type];
        const bool exact = type >= 5;  // counts and terminations hold their address alone
        if (exact ? count != size + 1 : count < size + 1)
            refuse(line, "an S" + std::to_string(type) + " record must hold " + (exact ? "" : "at least ") +
                             std::to_string(size + 1) + " bytes (" + std::to_string(size) +
                             " of address and the checksum), this one holds " + std::to_string(count));
        std::uint64_t address = 0;
        for (unsigned i = 1; i <= size; ++i) address = address * 256 + bytes[i];
        switch (type) {
            case 1:
            case 2:
            case 3:
                image.add(address, bytes.data() + 1 + size, count - size - 1, line);
                ++data_records;
                return;
            case 5:
            case 6:
                if (address != data_records)
                    refuse(line, "the record count says " + std::to_string(address) + " data records, but " +
                                     std::to_string(data_records) + " came before it");
                return;
            case 7:
            case 8:
            case 9:  // its address is where to start running the image: nothing for the array
                end_line = line;
                return;
            default:  // S0, the header: a name, nothing for the array
                return;
        }
    }
};

}  // namespace

bool looks_like_srec(std::string_view text, std::uint64_t size, bool rest_hex, std::string_view types) {
    return size >= 10 && text.size() >= 2 && text[0] == 'S' && types.find(text[1]) != std::string_view::npos &&
           firmware::all_hex(text.substr(2)) && rest_hex;
}

void read_srec(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings) {
    firmware::Image image(in.name, blob.list);
    image.reserve(in.size, 2);  // "S113", an address and a checksum around 16 bytes of 32 digits
    SrecReader reader{in.name, image};
    const std::uint64_t lines = firmware::for_each_line(in, [&](const char* begin, const char* end, std::uint64_t line,
                                                                bool cut) { reader.take(begin, end, line, cut); });
    // Writers leave the termination out when they know no start address, so only a warning.
    if (reader.end_line == 0)
        note_oddity(warnings, Oddity::no_end_record, in.name, lines,
                    "no termination record (S7, S8 or S9) at the end: if the file was cut short, data is missing",
                    options.strict);
    image.lay_out(options, warnings, blob);
}

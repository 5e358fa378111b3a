// Plain hex digits, as xxd -p, od -An -tx1 or a key file have them: two digits to a
// byte, whitespace and line ends between the pairs. Anything else, or a run of digits
// of odd length, is refused with its line and column.
#include <algorithm>

#include "firmware_image.hpp"
#include "flash.hpp"
#include "hexroll.hpp"
#include "readers.hpp"

namespace {

bool is_white(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

struct PlainReader {
    const std::string& name;
    ByteList& list;
    std::uint64_t line = 1;
    std::uint64_t offset = 0;      // of the current block's first byte, after any byte order mark
    std::uint64_t line_start = 0;  // the offset of the current line's first byte
    bool in_run = false;           // inside a run of digits
    std::uint64_t run_start = 0;   // its first digit's offset
    int high = -1;                 // a run's digit waiting for the second of its pair

    std::uint64_t column(std::uint64_t at) const { return at - line_start + 1; }

    // Where the run before a whitespace character at `at` ends: it must have paired every digit.
    void end_run(std::uint64_t at) {
        if (high >= 0)
            refuse(name, line,
                   "an odd number of hex digits (" + with_thousands(at - run_start) + ") at column " +
                       std::to_string(column(run_start)) + ": a byte is two digits");
        in_run = false;
    }

    // One block: pairs inside a run go two bytes at a time; the rest, a byte at a time.
    void take(const unsigned char* p, const unsigned char* const end) {
        const unsigned char* const begin = p;
        unsigned char* out =
            list.open_room(static_cast<std::size_t>(end - p) / 2 + 1);  // a pair from the block before ends here
        while (p < end) {
            if (in_run && high < 0) {
                for (; end - p >= 2; p += 2) {
                    const unsigned h = hex_value[p[0]];
                    const unsigned l = hex_value[p[1]];
                    if ((h | l) >= not_hex) break;
                    *out++ = static_cast<unsigned char>(h << 4 | l);
                }
                if (p == end) break;
            }
            const unsigned char c = *p;
            const std::uint64_t at = offset + static_cast<std::uint64_t>(p - begin);
            ++p;
            if (const unsigned digit = hex_value[c]; digit != not_hex) {
                if (!in_run) {
                    in_run = true;
                    run_start = at;
                }
                if (high < 0) {
                    high = static_cast<int>(digit);
                } else {
                    *out++ = static_cast<unsigned char>(static_cast<unsigned>(high) << 4 | digit);
                    high = -1;
                }
            } else if (is_white(c)) {
                if (in_run) end_run(at);
                if (c == '\n') {
                    ++line;
                    line_start = at + 1;
                }
            } else {
                refuse(name, line,
                       "\"" + firmware::shown_char(static_cast<char>(c)) + "\" at column " +
                           std::to_string(column(at)) +
                           " is not a hex digit: plain hex is pairs of hex digits and whitespace");
            }
        }
        list.end_room(out);
        offset += static_cast<std::uint64_t>(end - begin);
    }
};

}  // namespace

bool looks_like_plain(std::string_view text, bool rest_hex) {
    return firmware::all_hex(text) && rest_hex;
}

void read_plain(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& /*warnings*/) {
    ByteList& list = blob.list;
    if (in.size > 0)
        list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(in.size / 2, options.most_values)) +
                     InputFile::block_size / 2 + 1);
    PlainReader reader{in.name, list};
    in.for_each_block([&](const unsigned char* p, const unsigned char* end, bool first) {
        if (first) p += utf8_mark_size(p, static_cast<std::size_t>(end - p));  // as before a key or a hex string
        reader.take(p, end);
        if (list.size() > options.most_values) refuse_past_most(in.name, options);
    });
    if (reader.in_run) reader.end_run(reader.offset);
}

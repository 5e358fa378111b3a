// Inputs by name, "-" for standard input, every failure naming the input; the reader
// each format has; the room the readers reserve for what they read; and how messages
// show names and values from outside.
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "file_io.hpp"
#include "hexroll.hpp"

void ByteList::reserve(std::size_t more) {
    bytes.reserve(bytes.size() + more);
    file_io::prefer_large_pages(bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
}

unsigned char* ByteList::open_room(std::size_t room) {
    const std::size_t used = bytes.size();
    bytes.resize(used + room);
    room_spare = bytes.capacity() - bytes.size();
    forbid_access(bytes.data() + bytes.size(), room_spare);
    return bytes.data() + used;
}

void ByteList::end_room(const unsigned char* end) {
    allow_access(bytes.data() + bytes.size(), room_spare);
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
}

void read_input(const Settings& settings, ByteList& list, Warnings& warnings, Origin& origin) {
    switch (settings.format) {
        case Format::listing:
            return read_listing(settings, list, warnings);
        case Format::binary:
            return read_binary(settings.input, list);
        case Format::c:
            return read_c(settings, list, warnings, origin);
        case Format::ihex:
            return read_ihex(settings, list, warnings, origin);
        case Format::srec:
            return read_srec(settings, list, warnings, origin);
        case Format::plain:
            return read_plain(settings.input, list);
    }
}

namespace {

// The length of the UTF-8 sequence at `p` (`left` bytes on), and its code point in
// `code`; 0 for a byte that starts no valid sequence (overlong forms, surrogates and
// code points past U+10FFFF included).
std::size_t utf8_sequence(const unsigned char* p, std::size_t left, std::uint32_t& code) {
    struct Lead {
        unsigned char low, high;  // the bytes that may start such a sequence
        std::size_t length;
        unsigned char second_low, second_high;  // what the byte after it may be
    };
    static constexpr Lead leads[] = {
        {0x00, 0x7f, 1, 0, 0},       {0xc2, 0xdf, 2, 0x80, 0xbf}, {0xe0, 0xe0, 3, 0xa0, 0xbf},
        {0xe1, 0xec, 3, 0x80, 0xbf}, {0xed, 0xed, 3, 0x80, 0x9f}, {0xee, 0xef, 3, 0x80, 0xbf},
        {0xf0, 0xf0, 4, 0x90, 0xbf}, {0xf1, 0xf3, 4, 0x80, 0xbf}, {0xf4, 0xf4, 4, 0x80, 0x8f}};
    for (const Lead& lead : leads) {
        if (p[0] < lead.low || p[0] > lead.high) continue;
        if (lead.length == 1) {
            code = p[0];
            return 1;
        }
        if (left < lead.length || p[1] < lead.second_low || p[1] > lead.second_high) return 0;
        code = p[0] & (0x7fu >> lead.length);
        for (std::size_t i = 1; i < lead.length; ++i) {
            if ((p[i] & 0xc0) != 0x80) return 0;
            code = code << 6 | (p[i] & 0x3fu);
        }
        return lead.length;
    }
    return 0;
}

// Characters that move the cursor, end the line or reorder what follows: a terminal
// acts on them rather than showing them.
bool is_control(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || (code >= 0x2028 && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string printable(std::string_view text, std::size_t most) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    for (std::size_t characters = 0; left > 0; ++characters) {
        if (characters == most) return shown + "...";
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(p, left, code);
        if (length == 0 || is_control(code)) {
            const std::size_t bytes = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < bytes; ++i) shown += {'\\', 'x', digits[p[i] >> 4], digits[p[i] & 15]};
            p += bytes;
            left -= bytes;
        } else {
            shown.append(reinterpret_cast<const char*>(p), length);
            p += length;
            left -= length;
        }
    }
    return shown;
}

std::string shown_name(const std::string& name) {
    return name == "-" ? "<stdin>" : printable(name);
}

InputFile::InputFile(const std::string& input) : name(shown_name(input)) {
    if (input == "-") {
        fd = file_io::standard_input;
    } else {
        errno = 0;
        fd = file_io::open_for_reading(input);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open input \"" + name + "\"");
        opened = true;
    }
    size = file_io::regular_size(fd);
}

InputFile::~InputFile() {
    if (opened) file_io::close(fd);  // a failed close loses nothing of an input
}

std::size_t InputFile::read(char* buffer, std::size_t want) const {
    const long long got = file_io::read_full(fd, buffer, want);
    if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read input \"" + name + "\"");
    return static_cast<std::size_t>(got);
}

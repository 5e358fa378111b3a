// Numbers, escaped text, names and options as messages show them; the refusal; the
// warnings and their lines.
#include "messages.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include "hex_digits.hpp"
#include "hexroll.hpp"

std::string with_thousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string hex_text(std::uint64_t value, int digits, bool capitals) {
    const char* const digit = capitals ? upper_hex_digits : lower_hex_digits;
    while (digits < 16 && value >> (4 * digits) != 0) ++digits;
    std::string text = "0x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += digit[(value >> shift) & 15];
    return text;
}

// A byte as two digits; a negative value, as the listing may hold 0x-1, as the eight
// of its 32-bit two's complement.
std::string value_text(int value) {
    if (value >= 0 && value <= 255) return hex_text(static_cast<std::uint64_t>(value), 2, false);
    return hex_text(static_cast<std::uint32_t>(value), 8, false);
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

// Characters that move the cursor, end the line or reorder what follows, and the
// invisible format characters (Unicode's category Cf: marks, joiners, the byte order
// mark, tags), which a terminal acts on or shows as nothing: two names that differ by
// one would print alike. In rising order; each range's first and last included.
bool is_control(std::uint32_t code) {
    static constexpr std::uint32_t ranges[][2] = {
        {0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
        {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},
        {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},
        {0xfff9, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
        {0x1d173, 0x1d17a}, {0xe0000, 0xe007f},
    };
    if (code >= 0x20 && code < 0x7f) return false;  // printable ASCII, by far the commonest
    const auto* const range =
        std::find_if(std::begin(ranges), std::end(ranges), [&](const auto& each) { return code <= each[1]; });
    return range != std::end(ranges) && code >= (*range)[0];
}

}  // namespace

std::string escaped(std::string_view text, const Escaping& how) {
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    for (std::size_t characters = 0; left > 0; ++characters) {
        if (characters == how.most) return shown + "...";
        std::uint32_t code = p[0];
        const std::size_t length = how.utf8 ? utf8_sequence(p, left, code) : p[0] < 0x80 ? 1 : 0;
        if (length == 0 || is_control(code)) {
            const std::size_t bytes = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < bytes; ++i)
                shown += {'\\', 'x', lower_hex_digits[p[i] >> 4], lower_hex_digits[p[i] & 15]};
            p += bytes;
            left -= bytes;
            continue;
        }
        if (how.quotes && (code == '"' || code == '\\')) shown += '\\';
        shown.append(reinterpret_cast<const char*>(p), length);
        p += length;
        left -= length;
    }
    return shown;
}

std::string shown_name(const std::string& name) {
    return name == "-" ? "<stdin>" : printable(name);
}

bool hints_for_cmake() {
    static const bool cmake = [] {
        const char* const hints = std::getenv("HEXROLL_HINTS");
        return hints != nullptr && std::string(hints) == "cmake";
    }();
    return cmake;
}

std::string option_word(const std::string& name) {
    if (!hints_for_cmake()) return "--" + name;
    std::string keyword = name;
    for (char& c : keyword) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return keyword;
}

void refuse(const std::string& shown, std::uint64_t line, const std::string& what) {
    throw std::invalid_argument(shown + (line != 0 ? ":" + std::to_string(line) : "") + ": " + what);
}

void note_oddity(Warnings& warnings, Oddity kind, const std::string& shown, std::uint64_t line, const std::string& what,
                 bool strict) {
    if (strict) refuse(shown, line, what);
    Warnings::Seen& seen = warnings.seen[static_cast<std::size_t>(kind)];
    if (seen.count++ == 0) {
        seen.line = line;
        seen.what = what;
    }
}

std::vector<std::string> warning_lines(const std::string& shown, const Warnings& warnings) {
    std::vector<std::string> result;
    for (const Warnings::Seen& kind : warnings.seen) {
        if (kind.count == 0) continue;
        std::string text = shown + (kind.line != 0 ? ":" + std::to_string(kind.line) : "") + ": warning: " + kind.what;
        if (kind.count > 1) text += " (and " + with_thousands(kind.count - 1) + " more)";
        text += warnings.hint;
        result.push_back(text);
    }
    return result;
}

void note_if_empty(const std::string& name, const ByteList& bytes, Warnings& warnings, bool strict) {
    if (bytes.size() == 0)
        note_oddity(warnings, Oddity::no_values, shown_name(name), 0,
                    "no values: the array is empty, which C does not allow", strict);
}

// The hex listing: whitespace-separated tokens, each giving one value from its third
// and fourth characters, read as one or two hex digits after an optional sign. The
// first two characters are skipped and the rest of the token is ignored, which lets
// "0x3f," and "0x3f};" through. What that rule would quietly misread is refused
// (a token holding further values) or warned about (see Oddity), and a file that is
// plainly another format as a whole is refused with the option that reads it (see
// Verdict), unless --from listing asks for it to be read as a listing anyway.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "flash.hpp"
#include "hexroll.hpp"
#include "image_codec.hpp"
#include "input_file.hpp"
#include "listing_bytes.hpp"
#include "listing_fast.hpp"
#include "pixels.hpp"
#include "readers.hpp"

namespace {

using listing::byte_class;
using listing::is_hex;
using listing::letter;
using listing::other;
using listing::space;
using listing::untext;

// Whether c may close the usual token ("0x3f,"): any byte but a digit, a letter or whitespace.
bool ends_usual_token(unsigned char c) {
    return byte_class[c] == other || byte_class[c] == untext;
}

bool has_prefix(unsigned char first, unsigned char second) {
    return (first == '0' && (second == 'x' || second == 'X')) || (first == '\\' && second == 'x');
}

// Whether the two characters start a further value: a prefix, or a comma or a
// semicolon followed by a hex digit ("0x05,0x08", "0x3f;40", "0x3f,1").
bool starts_value(unsigned char first, unsigned char second) {
    return has_prefix(first, second) || ((first == ',' || first == ';') && is_hex(second));
}

}  // namespace

namespace {
// What may close a value in a C table: "126," "0}" "1};".
bool is_closing(unsigned char c) {
    return c == ',' || c == ';' || c == '}' || c == ')' || c == ']';
}

// Whether `text` from `from` on is `least` to `most` digits of the kind `digit`,
// then only closing punctuation, at least `closing` of it.
bool number_then_closing(const unsigned char* text, std::size_t size, std::size_t from, bool (*digit)(unsigned char),
                         std::size_t least, std::size_t most, std::size_t closing) {
    std::size_t at = from;
    while (at < size && digit(text[at])) ++at;
    if (at - from < least || at - from > most || size - at < closing) return false;
    return std::all_of(text + at, text + size, is_closing);
}

bool is_decimal_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_binary_digit(unsigned char c) {
    return c == '0' || c == '1';
}

// Said at the end of a message about a file that another reader would read.
// " (this looks like C source: read it with --from c)"
std::string looks_like(const char* what, const char* format) {
    return std::string(" (this looks like ") + what + ": read it with " + option_word("from") + " " + format + ")";
}

// What the whole file is, where it is plainly not a listing: judged from every token
// and every byte, so that a listing with a few odd tokens keeps its warnings.
struct Verdict {
    std::uint64_t bytes = 0;         // in the file, after a byte order mark
    std::uint64_t untext_bytes = 0;  // of them, control characters and bytes out of place in UTF-8
    int utf8_pending = 0;            // continuation bytes the current UTF-8 sequence still needs
    std::uint64_t odd_tokens = 0;    // tokens not of the usual shape
    bool usual_token = false;        // a token of the usual shape ("0x3f,")
    std::uint64_t last_line = 0;     // the latest odd token's line
    bool shared_line = false;        // two odd tokens on one line
    bool ihex = true;                // every odd token a ':' record of hex digits
    bool srec = true;                // every odd token a record of S0 to S9
    bool plain = true;               // every odd token hex digits alone
    bool pairs = true;               // every one of two digits
    bool words = true;               // every one of four or eight digits, as dumps of 2- and 4-byte words
    bool long_run = false;           // one of more than 8 digits
    bool short_before = false;       // one of 8 or fewer before another token
    bool previous_short = false;
    CSigns c_source{};  // what the tokens say of C source

    // One byte of a token: controls and bytes that do not form UTF-8 are counted.
    void byte(unsigned char c) {
        if (byte_class[c] != untext) {
            if (utf8_pending != 0) cut();
            return;
        }
        if (c >= 0x80 && c < 0xc0) {  // a continuation byte
            if (utf8_pending != 0) {
                --utf8_pending;
            } else {
                ++untext_bytes;
            }
            return;
        }
        if (utf8_pending != 0) cut();
        utf8_pending = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
        untext_bytes += utf8_pending == 0;
    }
    // A sequence ended before its continuation bytes: its first byte is out of place.
    void cut() {
        ++untext_bytes;
        utf8_pending = 0;
    }

    // A token of the usual shape: it says nothing, but parts the tokens around it.
    void usual() {
        usual_token = true;
        c_source.neutral();
    }

    // One token of another shape than the usual one: `text` its first `size` characters of
    // `token_size` (which stops at size + 1), `tail_hex` whether all after the second are hex digits.
    void token(const unsigned char* text, std::size_t size, std::size_t token_size, bool tail_hex, std::uint64_t line) {
        ++odd_tokens;
        shared_line = shared_line || line == last_line;
        last_line = line;
        // tail_hex covers the kept characters past the second as well.
        const std::string_view first(reinterpret_cast<const char*>(text), std::min<std::size_t>(size, 2));
        ihex = ihex && looks_like_ihex(first, token_size, tail_hex);
        srec = srec && looks_like_srec(first, token_size, tail_hex, "0123456789");
        plain = plain && looks_like_plain(first, tail_hex);
        pairs = pairs && token_size == 2;
        words = words && (token_size == 4 || token_size == 8);
        long_run = long_run || token_size > 8;
        short_before = short_before || previous_short;
        previous_short = token_size <= 8;
        c_source.token(text, size);
    }

    // At least one byte in 16 that is not text, and 8 of them; or from 16 bytes on, one
    // in 8, since a small binary file holds few such bytes (examples/glyphs.bin: 5 of
    // 32). Below 16 bytes a few stray ones may still be a listing's.
    bool binary() const {
        return (untext_bytes >= 8 && untext_bytes * 16 >= bytes) || (bytes >= 16 && untext_bytes * 8 >= bytes);
    }
    // What the file plainly is and the option that reads it; empty when it may be a listing.
    std::string other_format() const {
        const std::string from = option_word("from") + " ";
        if (binary()) return binary_data();
        const bool only_odd = odd_tokens > 0 && !usual_token;
        if (only_odd && !shared_line && ihex)
            return "an Intel HEX image, not a hex listing: read it with " + from + "ihex";
        if (only_odd && !shared_line && srec)
            return "an S-record image, not a hex listing: read it with " + from + "srec";
        if (only_odd && plain && (pairs || (long_run && !short_before)))
            return "plain hex digits, not a hex listing: read it with " + from + "plain";
        // A few such tokens may be a listing's; many are a dump (xxd -p -c2, od -An -tx4).
        if (only_odd && plain && words && odd_tokens >= 16)
            return "plain hex digits in words, not a hex listing: read it with " + from +
                   "plain, but a word dump made with od -tx2 or -tx4 has the bytes of each word swapped: dump with "
                   "od -tx1";
        if (c_source.plainly_c()) return "C source, not a hex listing: read it with " + from + "c";
        return {};
    }
    static std::string binary_data() { return "binary data, not a hex listing: read it with " + binary_word(); }
};

struct ListingReader {
    const std::string& name;
    ByteList& list;
    Warnings& warnings;
    bool strict;
    const Range& range;        // --range: the warnings speak only of values it keeps
    std::size_t position = 0;  // the current token's value's place in the list

    std::array<unsigned char, 24> head{};  // the first characters of the current token
    std::size_t token_size = 0;            // counts up to head.size() + 1, "longer than head"
    unsigned char last = 0;                // the token's latest character
    bool tail_starts_value = false;        // a further value past `head`
    bool tail_hex = true;                  // every character after the second a hex digit
    bool tail_hex_before_last = true;      // the same without the latest character
    bool dos_end = false;                  // the token ends the file with a DOS end-of-file (Ctrl-Z)
    std::uint64_t line = 1;
    std::uint64_t token_line = 1;
    int wide_wait = 0;  // tokens to go before the fast path tries a wide step again

    // What the file looks like, from its tokens of other shapes than the usual one
    // (and verdict.c_source for C source).
    bool looks_like_c = false;
    bool looks_like_ihex = false;
    bool looks_like_srec = false;
    Verdict verdict{};
    // The first error. It is thrown once the rest of the file has been looked at, so
    // that the hint it ends with speaks for the whole file.
    std::string failure{};

    // How much of the token `head` holds.
    std::size_t kept() const {
        // cppcheck-suppress knownConditionTrueFalse ; it takes head's size for 0
        return token_size < head.size() ? token_size : head.size();
    }

    // The token as messages show it: its first characters, bytes outside printable
    // ASCII as \xNN, so that the message stays one printable line.
    std::string shown_token() const {
        const std::string_view kept_text(reinterpret_cast<const char*>(head.data()), kept());
        return escaped(kept_text, {false, false, head.size()}) + (token_size > head.size() ? "..." : "");
    }

    std::string where() const { return name + ":" + std::to_string(token_line) + ": token \"" + shown_token() + "\""; }

    // The shape that the fast path takes, when it is near enough the block's end to
    // come here: it says nothing about the file.
    bool usual_shape() const {
        return (token_size == 4 || (token_size == 5 && ends_usual_token(head[4]))) && head[0] == '0' &&
               (head[1] == 'x' || head[1] == 'X') && is_hex(head[2]) && is_hex(head[3]);
    }
    bool starts_comment() const { return token_size >= 2 && head[0] == '/' && (head[1] == '/' || head[1] == '*'); }
    // "126," "0}": decimal, as C tables have it.
    bool is_decimal() const {
        return token_size <= head.size() && number_then_closing(head.data(), token_size, head[0] == '-' ? 1 : 0,
                                                                is_decimal_digit, 1, head.size(), 1);
    }
    // "0b01110," or Arduino's "B00001,": binary.
    bool is_binary() const {
        if (token_size > head.size() || token_size < 2) return false;
        if (head[0] == '0' && (head[1] == 'b' || head[1] == 'B'))
            return number_then_closing(head.data(), token_size, 2, is_binary_digit, 1, head.size(), 0);
        // Not "B0" or "B1" alone, as likely a bare hex pair; "B0," is binary.
        return head[0] == 'B' && token_size > 2 &&
               number_then_closing(head.data(), token_size, 1, is_binary_digit, 1, 8, 0);
    }

    // Notes what the current token says about the file.
    void observe() {
        if (dos_end) {
            // DOS tools end a file with Ctrl-Z, glued to the last token or alone: not part of the text.
            --verdict.bytes;
            --verdict.untext_bytes;
        }
        if (usual_shape()) {
            verdict.usual();
            return;
        }
        const unsigned char* const text = head.data();
        std::size_t size = kept();
        if (dos_end) {
            if (token_size == 1) return;
            const std::size_t before = token_size <= head.size() ? token_size - 1 : token_size;
            size = std::min(size, before);
            verdict.token(text, size, before, tail_hex_before_last, token_line);
        } else {
            verdict.token(text, size, token_size, tail_hex, token_line);
        }
        // The hints judge by the kept characters alone, and take data records for S-records.
        const std::string_view kept_text(reinterpret_cast<const char*>(text), size);
        looks_like_ihex = looks_like_ihex || ::looks_like_ihex(kept_text, size, true);
        looks_like_srec = looks_like_srec || ::looks_like_srec(kept_text, size, true, "123");
        looks_like_c = looks_like_c || verdict.c_source.hinted || is_decimal() || is_binary();
    }

    std::string hint() const {
        return looks_like_ihex   ? looks_like("Intel HEX", "ihex")
               : looks_like_srec ? looks_like("S-records", "srec")
               : looks_like_c    ? looks_like("C source", "c")
                                 : std::string();
    }

    // Keeps the first error; the token's value is then of no use.
    int fail(std::string text) {
        if (failure.empty()) failure = std::move(text);
        return 0;
    }

    // One oddity of the current token: a warning, or with --strict an error.
    template <typename Problem>
    void note(Oddity kind, const Problem& problem) {
        if (position < range.start.value_or(0) || position >= range.end.value_or(~std::uint64_t{0})) return;
        if (strict) {
            fail(where() + " " + problem());
            return;
        }
        // Only the first of a kind is worded; the rest are counted.
        Warnings::Seen& seen = warnings.seen[static_cast<std::size_t>(kind)];
        if (seen.count == 0) {
            note_oddity(warnings, kind, name, token_line, "token \"" + shown_token() + "\" " + problem(), false);
        } else {
            ++seen.count;
        }
    }

    // Converts a token that the fast path did not take, or notes why it cannot.
    int finish_token() {
        observe();
        if (starts_comment()) return fail(where() + " starts a comment: comments are not read in a listing");
        const unsigned char* field = head.data() + 2;
        const std::size_t field_size = token_size < 2 ? 0 : (token_size < 4 ? token_size : 4) - 2;
        const bool has_sign = field_size > 0 && (field[0] == '-' || field[0] == '+');
        const bool bare_prefix = field_size == 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
        int value = 0;
        std::size_t digits = 0;
        for (std::size_t at = has_sign ? 1 : 0; at < field_size && is_hex(field[at]); ++at, ++digits)
            value = value * 16 + byte_class[field[at]];
        if (digits == 0 || bare_prefix) {
            const std::string rule = ": a value is one or two hex digits after a two-character prefix, as in 0x3f";
            if (token_size < 2) return fail(where() + " is too short" + rule);
            if (head[0] == '{')
                return fail(where() +
                            " has no value: it starts with a brace, which moves the value out of place; put "
                            "whitespace after the brace");
            return fail(where() + " has no value" + rule +
                        (is_decimal()  ? "; decimal? a listing holds hex values"
                         : is_binary() ? "; binary? a listing holds hex values"
                                       : ""));
        }
        if (field[0] == '-') value = -value;

        // What follows the value's digits must not start another value.
        const std::size_t after = 2 + (has_sign ? 1 : 0) + digits;
        bool more_values = tail_starts_value;
        for (std::size_t at = after; at + 1 < kept(); ++at)
            more_values = more_values || starts_value(head[at], head[at + 1]);
        if (more_values) return fail(where() + " holds more than one value: separate the values with whitespace");

        const bool binary = is_binary();
        if (digits == 2 && !has_sign && token_size > 4 && is_hex(head[4]) && !binary)
            note(Oddity::more_digits,
                 [&] { return "has more digits than a byte: only " + value_text(value) + " is kept"; });
        if (binary)
            note(Oddity::no_prefix, [&] {
                return "is a binary constant, but a listing holds hex values: its first two characters are "
                       "skipped, giving " +
                       value_text(value);
            });
        else if (!has_prefix(head[0], head[1]))
            note(Oddity::no_prefix,
                 [&] { return "has no 0x prefix: its first two characters are skipped, giving " + value_text(value); });
        if (has_sign)
            note(Oddity::sign, [&] {
                return "has a sign: it is written as " + value_text(value) +
                       (value < 0 ? ", which does not fit a char" : "");
            });
        // "0x1O" for 0x10, but not C's suffixes, as in 0x3fu or 0x7FUL.
        if (after < kept() && byte_class[head[after]] == letter &&
            std::strchr("uUlL", static_cast<char>(head[after])) == nullptr)
            note(Oddity::letter_after, [&] { return "has a letter after its value: read as " + value_text(value); });

        return value;
    }

    // A value of the careful path, at `position` of the list.
    unsigned char stored(int value, std::size_t position) {
        if (value >= 0) return static_cast<unsigned char>(value);
        list.wide.emplace_back(position, value);
        return 0;
    }

    // Adds a character to the current token.
    void collect(unsigned char c) {
        if (token_size == 0) {
            tail_hex = true;
            if (verdict.utf8_pending != 0) verdict.cut();  // whitespace ended a UTF-8 sequence
        }
        tail_hex_before_last = tail_hex;
        tail_hex = tail_hex && (token_size < 2 || is_hex(c));
        verdict.byte(c);
        if (token_size < head.size()) {
            head[token_size] = c;
        } else {
            tail_starts_value = tail_starts_value || starts_value(last, c);
        }
        if (token_size <= head.size()) ++token_size;
        last = c;
    }

    // One block of the listing; a token may go on into the next block. The values go
    // straight into the list, which first grows by as many as the block can hold: a
    // value takes at least four bytes (three characters and a separator), and the
    // token that began in the block before ends in this one. Returns where it stopped:
    // `end`, or after the token that failed.
    const unsigned char* take(const unsigned char* p, const unsigned char* end) {
        unsigned char* next = list.open_room(static_cast<std::size_t>(end - p) / 4 + 2);
        unsigned char* const first = list.bytes.data();
        // A local count stays in a register; the member would be reloaded and stored
        // for every value, since a value's store could alias it.
        std::uint64_t lines = line;
        while (p < end) {
            if (token_size == 0) {
                unsigned char* const before = next;
                next = take_usual_tokens(p, end, next, lines, wide_wait);
                if (next != before) verdict.usual();
                if (p == end) break;
            }
            const unsigned char c = *p++;
            if (byte_class[c] == space) {
                if (token_size != 0) {
                    position = static_cast<std::size_t>(next - first);
                    *next = stored(finish_token(), position);
                    ++next;
                }
                token_size = 0;
                tail_starts_value = false;
                lines += c == '\n';
                if (!failure.empty()) break;
                continue;
            }
            if (token_size == 0) token_line = lines;
            collect(c);
        }
        line = lines;
        list.end_room(next);
        return p;
    }

    // After an error: the rest of the file, only looked at for the hint and the verdict.
    void look_through(const unsigned char* p, const unsigned char* end) {
        for (; p < end; ++p) {
            if (byte_class[*p] != space) {
                if (token_size == 0) token_line = line;
                collect(*p);
                continue;
            }
            if (token_size != 0) {
                observe();
                token_size = 0;
            }
            line += *p == '\n';
        }
    }
};

// A file that is plainly something else, refused whole rather than warned about token by token.
[[noreturn]] void refuse_as_other(const std::string& name, const std::string& other) {
    refuse(name, 0, "this is " + other + " (or " + option_word("from") + " listing to read it as a listing anyway)");
}

// A picture refused as a listing: the options that read it instead.
[[noreturn]] void refuse_as_image(const std::string& name, const char* kind) {
    refuse(name, 0,
           std::string("this is a ") + kind + " image, not a hex listing: read it with " + option_word("from") +
               " image " + option_word("pixels") + " FORMAT: " + pixel_format_names());
}

}  // namespace

void read_listing(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings) {
    ByteList& list = blob.list;
    ListingReader reader{in.name, list, warnings, options.strict, options.range};
    // A token with a value takes at least three characters and a separator, so a
    // quarter of the file's size bounds the count (and a block's room for the last).
    if (in.size > 0)
        list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(in.size / 4, options.most_values)) +
                     InputFile::block_size / 4 + 2);
    // A file that starts as an image is named one where it is refused as a listing.
    const char* image = nullptr;
    in.for_each_block([&](const unsigned char* p, const unsigned char* end, bool first) {
        const auto got = static_cast<std::size_t>(end - p);
        if (first && !options.format_given) image = image_kind_with_header(p, got);
        if (first && got >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
            refuse(in.name, 1, "the listing is UTF-16 text: save it as plain text (ASCII or UTF-8)");
        if (first) p += utf8_mark_size(p, got);
        reader.verdict.bytes += static_cast<std::uint64_t>(end - p);
        if (reader.failure.empty()) p = reader.take(p, end);
        if (!reader.failure.empty()) reader.look_through(p, end);
        if (list.size() > options.most_values) refuse_past_most(in.name, options);
        // An input of unknown size may not end (/dev/zero): binary data is refused once a megabyte shows it.
        if (in.size == 0 && !options.format_given && reader.verdict.bytes >= std::uint64_t{1} << 20 &&
            reader.verdict.binary()) {
            if (image != nullptr) refuse_as_image(in.name, image);
            refuse_as_other(in.name, Verdict::binary_data());
        }
    });
    if (reader.token_size != 0) {
        reader.dos_end = reader.last == 0x1a;
        if (reader.failure.empty()) {
            reader.position = list.bytes.size();
            const int value = reader.finish_token();
            list.bytes.push_back(reader.stored(value, list.bytes.size()));
        } else {
            reader.observe();
        }
    }
    if (reader.verdict.utf8_pending != 0) reader.verdict.cut();
    const std::string other = options.format_given ? std::string() : reader.verdict.other_format();
    if (image != nullptr && (!other.empty() || !reader.failure.empty())) refuse_as_image(in.name, image);
    if (!other.empty()) refuse_as_other(in.name, other);
    if (!reader.failure.empty()) {
        throw std::invalid_argument(reader.failure + reader.hint());
    }
    warnings.hint = reader.hint();
}

// What every message is made of, for every part of hexroll: numbers and hex, text
// escaped so that a message stays one printable line, names and options as messages
// show them, the refusal, and the warnings a run gathers. It calls no other part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 40000 as "40,000".
std::string with_thousands(std::uint64_t number);
// "0x" and `value` in at least `digits` hex digits, capitals for C constants (0x1F800UL).
std::string hex_text(std::uint64_t value, int digits, bool capitals);
// How the source writes a value: 0x06, 0xffffffff.
std::string value_text(int value);

// How `escaped` shows text.
struct Escaping {
    bool utf8 = true;         // printable UTF-8 as it stands; false: printable ASCII only
    bool quotes = false;      // " and \ as \" and \\, for text a message puts between quotes
    std::size_t most = 1024;  // characters shown, then "..."
};
// `text` as a message shows it, whatever it holds: printable characters as they stand;
// each byte of a control character (C0, DEL, C1, the line and paragraph separators, the
// bidirectional overrides) or of an invisible format character (Unicode's Cf: U+200B,
// U+FEFF, U+00AD, the tags...), of invalid UTF-8, or outside ASCII where `how.utf8` is
// false, as \xNN; cut after `how.most` characters with "...". Every byte a message
// quotes from outside goes through it, so that the message stays one line that a
// terminal only prints.
std::string escaped(std::string_view text, const Escaping& how);
// File names and option values: UTF-8 as it stands.
inline std::string printable(std::string_view text, std::size_t most = 1024) {
    return escaped(text, {true, false, most});
}

// The input's name as messages show it ("<stdin>" for "-"), through printable.
std::string shown_name(const std::string& name);

// An option as messages name it, from its long name: "--from", or "FROM" when
// hexroll runs for hexroll_add_blob (HEXROLL_HINTS=cmake in its environment), so that
// a hint in a build log names what the user writes there.
std::string option_word(const std::string& name);
bool hints_for_cmake();
// -D as messages name it: "DEFINE" in a build's hints.
inline const char* define_word() {
    return hints_for_cmake() ? "DEFINE" : "-D";
}
// -b as messages name it: "FROM binary" in a build's hints.
inline std::string binary_word() {
    return hints_for_cmake() ? option_word("from") + " binary" : std::string("-b");
}

// Refuses the input: throws "SHOWN:LINE: WHAT" (without the line when it is 0).
[[noreturn]] void refuse(const std::string& shown, std::uint64_t line, const std::string& what);

// Inputs that convert but hold what their author is unlikely to have meant; printed
// one line per kind, in this order.
enum class Oddity {
    more_digits,
    no_prefix,
    sign,
    letter_after,
    no_values,
    no_end_record,
    mostly_fill,
    memory_size,
    redefined,
    cut_define,
    other_format
};
constexpr std::size_t oddity_count = 11;

struct Warnings {
    struct Seen {
        std::uint64_t count = 0;  // tokens of this kind
        std::uint64_t line = 0;   // where the first one is; 0: not at a line
        std::string what;         // the first one's problem, as in `token "126," has no 0x prefix: ...`
    };
    std::array<Seen, oddity_count> seen;
    std::string hint;  // ends every warning line: what else the input looks like, and its option
};

// One oddity at `line` of the input shown as `shown` (0: the input as a whole): a
// warning, or with `strict` the error "SHOWN:LINE: WHAT".
void note_oddity(Warnings& warnings, Oddity kind, const std::string& shown, std::uint64_t line, const std::string& what,
                 bool strict);

// "NAME:LINE: warning: ..." lines, one per kind seen, in a fixed order.
std::vector<std::string> warning_lines(const std::string& shown_name, const Warnings& warnings);

struct ByteList;
// The oddity of an input that gave no values.
void note_if_empty(const std::string& name, const ByteList& bytes, Warnings& warnings, bool strict);

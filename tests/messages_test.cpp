// What messages are made of, in process: the escaper on bytes a terminal would act on,
// numbers as messages write them, and the warning lines a run prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "messages.hpp"

namespace {

// Calls the message functions directly and compares their text with expected strings, mostly from
// tables of cases. The escaping cases pair an input and its options with the text that should
// appear, and carry a reason that is printed on failure. For warnings, note_oddity gathers what
// was found in a Warnings object, and warning_lines then turns that object into lines. In strict
// mode note_oddity throws the message instead, so those tests catch the exception and compare its
// text.
struct EscapeCase {
    const char* why;
    std::string text;
    Escaping how;
    std::string shown;
};

// The first flag lets printable UTF-8 characters through, the second escapes quotes and
// backslashes, and the number is how many characters are kept before "..." is put in place of the
// rest.
constexpr Escaping utf8{true, false, 1024};
constexpr Escaping ascii{false, false, 1024};
constexpr Escaping quoted{false, true, 1024};

TEST(Escaped, ShowsOnlyWhatATerminalPrints) {
    // The string with a NUL is built with its length, as a plain literal would end at that byte.
    // "\xff\xff" and "a" are separate literals because a hex escape takes in each hex digit that
    // follows it. In the cut cases a refused but well-formed character counts once, however long
    // its escape: the override and "a" fill a limit of 2, while two stray \xff bytes fill it by
    // themselves.
    const EscapeCase cases[] = {
        {"empty", "", utf8, ""},
        {"printable ASCII", "font_5x7.c", utf8, "font_5x7.c"},
        {"C0 controls", "a\tb\x1b[2Jc\r", utf8, "a\\x09b\\x1b[2Jc\\x0d"},
        {"a NUL byte", std::string("a\0b", 3), utf8, "a\\x00b"},
        {"DEL", "\x7f", utf8, "\\x7f"},
        {"a C1 control, each of its bytes", "\xc2\x85", utf8, "\\xc2\\x85"},
        {"UTF-8 letters", "t\xc3\xa9st \xe2\x82\xac \xf0\x9f\x98\x80", utf8,
         "t\xc3\xa9st \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"the line separator", "a\xe2\x80\xa8", utf8, "a\\xe2\\x80\\xa8"},
        {"a right-to-left override", "x\xe2\x80\xaey", utf8, "x\\xe2\\x80\\xaey"},
        {"a right-to-left isolate", "\xe2\x81\xa7", utf8, "\\xe2\\x81\\xa7"},
        {"the first character past the overrides", "\xe2\x80\xaf", utf8, "\xe2\x80\xaf"},
        // Invisible format characters (Unicode's Cf), each of its bytes: the first and last of each run.
        {"a soft hyphen", "a\xc2\xady", utf8, "a\\xc2\\xady"},
        {"the Arabic letter mark", "\xd8\x9c", utf8, "\\xd8\\x9c"},
        {"a zero-width space and the right-to-left mark", "\xe2\x80\x8b\xe2\x80\x8f", utf8,
         "\\xe2\\x80\\x8b\\xe2\\x80\\x8f"},
        {"the Mongolian vowel separator", "\xe1\xa0\x8e", utf8, "\\xe1\\xa0\\x8e"},
        {"the word joiner, the last invisible operator", "\xe2\x81\xa0\xe2\x81\xa4", utf8,
         "\\xe2\\x81\\xa0\\xe2\\x81\\xa4"},
        {"the deprecated format characters", "\xe2\x81\xaa\xe2\x81\xaf", utf8, "\\xe2\\x81\\xaa\\xe2\\x81\\xaf"},
        {"a byte order mark inside a name", "a\xef\xbb\xbf", utf8, "a\\xef\\xbb\\xbf"},
        {"interlinear annotations", "\xef\xbf\xb9\xef\xbf\xbb", utf8, "\\xef\\xbf\\xb9\\xef\\xbf\\xbb"},
        {"Arabic number signs", "\xd8\x80\xd8\x85\xdb\x9d", utf8, "\\xd8\\x80\\xd8\\x85\\xdb\\x9d"},
        {"tag characters", "\xf3\xa0\x80\x81\xf3\xa0\x81\xbf", utf8, "\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\xbf"},
        {"musical beams and shorthand format controls", "\xf0\x9d\x85\xb3\xf0\x9b\xb2\xa3", utf8,
         "\\xf0\\x9d\\x85\\xb3\\xf0\\x9b\\xb2\\xa3"},
        // Their neighbours print as they stand.
        {"around the format characters",
         "\xc2\xac\xc2\xae\xe2\x80\x8a\xe2\x81\xa5\xef\xbb\xbe\xef\xbf\xbc\xf3\xa0\x82\x80", utf8,
         "\xc2\xac\xc2\xae\xe2\x80\x8a\xe2\x81\xa5\xef\xbb\xbe\xef\xbf\xbc\xf3\xa0\x82\x80"},
        {"a stray continuation byte", "a\x80", utf8, "a\\x80"},
        {"an overlong slash", "\xc0\xaf", utf8, "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", utf8, "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", utf8, "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut by the end", "ab\xe2\x82", utf8, "ab\\xe2\\x82"},
        {"a sequence cut by ASCII", "\xe2\x82x", utf8, "\\xe2\\x82x"},
        {"ASCII only: UTF-8 letters too", "t\xc3\xa9", ascii, "t\\xc3\\xa9"},
        {"ASCII only: controls", "\x01~\x7f", ascii, "\\x01~\\x7f"},
        {"quotes and backslashes kept", "a\"b\\c", utf8, "a\"b\\c"},
        {"quotes and backslashes escaped", "a\"b\\c", quoted, "a\\\"b\\\\c"},
        {"cut after three characters", "abcdef", {true, false, 3}, "abc..."},
        {"as long as the cut: whole", "abc", {true, false, 3}, "abc"},
        {"the cut counts characters, not bytes", "\xc3\xa9\xc3\xa9\xc3\xa9", {true, false, 2}, "\xc3\xa9\xc3\xa9..."},
        {"an escaped byte is one character",
         "\xff\xff"
         "a",
         {true, false, 2},
         "\\xff\\xff..."},
        {"an escaped control is one character",
         "\xe2\x80\xae"
         "ab",
         {true, false, 2},
         "\\xe2\\x80\\xaea..."},
        {"ASCII only: the cut counts bytes", "\xc3\xa9\xc3\xa9", {false, false, 3}, "\\xc3\\xa9\\xc3..."},
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(escaped(c.text, c.how), c.shown) << c.why;
}

TEST(Escaped, NamesAndValuesGoThroughIt) {
    // Six characters past the limit of 1024, so the text is cut and the dots come on top of the
    // 1024 kept.
    EXPECT_EQ(printable(std::string(1030, 'a')), std::string(1024, 'a') + "...");
    EXPECT_EQ(shown_name("-"), "<stdin>");
    // A line break in a file name is escaped, so the name cannot split a message over two lines.
    EXPECT_EQ(shown_name("in\n.txt"), "in\\x0a.txt");
}

TEST(Numbers, AsMessagesWriteThem) {
    // Covers both sides of the first comma, leading groups of one, two and three digits, and the
    // largest 64-bit number, where a narrower type would lose digits.
    const std::pair<std::uint64_t, const char*> thousands[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {40000, "40,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
    for (const auto& [number, text] : thousands) EXPECT_EQ(with_thousands(number), text);

    // The second argument is the least number of digits and the third asks for upper case. 0x1f800
    // has five digits, so a minimum of 8 adds three zeros, while a minimum of 1 or 2 leaves longer
    // numbers whole. The "0x" stays lower case either way.
    EXPECT_EQ(hex_text(0x1f800, 8, false), "0x0001f800");
    EXPECT_EQ(hex_text(0x1F800, 1, true), "0x1F800");
    EXPECT_EQ(hex_text(0, 1, false), "0x0");
    EXPECT_EQ(hex_text(std::numeric_limits<std::uint64_t>::max(), 2, false), "0xffffffffffffffff");
    EXPECT_EQ(value_text(6), "0x06");
    EXPECT_EQ(value_text(255), "0xff");
    // Negative values appear as their 32-bit two's complement pattern: -15 is 0x100000000 - 0xf,
    // which gives 0xfffffff1.
    EXPECT_EQ(value_text(-1), "0xffffffff");
    EXPECT_EQ(value_text(-15), "0xfffffff1");
}

TEST(Warnings, OneLinePerKindInAFixedOrder) {
    Warnings warnings;
    // The sign is noted first, yet its line is expected second: the output follows the order of
    // the kinds, not of the calls or of the line numbers.
    note_oddity(warnings, Oddity::sign, "in.txt", 5, "token \"0x-1\" has a sign", false);
    note_oddity(warnings, Oddity::no_prefix, "in.txt", 3, "token \"126,\" has no 0x prefix", false);
    for (int i = 0; i < 1234; ++i) note_oddity(warnings, Oddity::no_prefix, "in.txt", 9, "later", false);
    note_oddity(warnings, Oddity::no_values, "in.txt", 0, "no values", false);
    // The hint is set after the oddities were noted and still ends each line, behind the count, so
    // it must be added when the lines are made.
    warnings.hint = " (this looks like C source: read it with --from c)";
    const std::vector<std::string> expected = {
        "in.txt:3: warning: token \"126,\" has no 0x prefix (and 1,234 more) (this looks like C source: read it with "
        "--from c)",
        "in.txt:5: warning: token \"0x-1\" has a sign (this looks like C source: read it with --from c)",
        "in.txt: warning: no values (this looks like C source: read it with --from c)"};
    EXPECT_EQ(warning_lines("in.txt", warnings), expected);
    EXPECT_TRUE(warning_lines("in.txt", Warnings{}).empty());
}

TEST(Warnings, StrictOrRefusedTheyThrowWithTheLine) {
    // Returns the exception's message, or a fixed text when nothing was thrown, so one EXPECT_EQ
    // checks both that it throws and what it says. An exception of another type is not caught here
    // and fails the test.
    const auto thrown = [](auto&& act) {
        try {
            act();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("nothing thrown");
    };
    Warnings warnings;
    // The last argument is the strict flag. The thrown text has the same place and problem as a
    // warning line, but without the word "warning".
    EXPECT_EQ(thrown([&] { note_oddity(warnings, Oddity::sign, "in.txt", 4, "token \"0x-1\" has a sign", true); }),
              "in.txt:4: token \"0x-1\" has a sign");
    EXPECT_EQ(thrown([&] { note_oddity(warnings, Oddity::no_values, "<stdin>", 0, "no values", true); }),
              "<stdin>: no values");
    // The strict call must throw before it counts, so the same Warnings object still holds no sign
    // oddity.
    EXPECT_EQ(warnings.seen[static_cast<std::size_t>(Oddity::sign)].count, 0u);
    EXPECT_EQ(thrown([] { refuse("a.hex", 12, "the checksum is wrong"); }), "a.hex:12: the checksum is wrong");
}

}  // namespace

// Listings as people really have them: shapes that the reading rules would quietly
// misread are refused or warned about, and --strict refuses them all. Each case is a
// listing, the values written, the lines on standard error and the status.
#include <gtest/gtest.h>

#include <cstdio>

#include "model.hpp"
#include "tool.hpp"

namespace {

const std::string many = "holds more than one value: separate the values with whitespace";

fs::path listings_dir() {
    return fs::path(HEXROLL_SOURCE_DIR) / "tests" / "listings";
}

// The values of a generated file, as one string "0x01 0x02".
std::string values_in(const std::string& source) {
    std::string text;
    for (const long long value : decode_values(source)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02llx", value);
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

struct Shape {
    std::string listing;  // text, or "@NAME" for tests/listings/NAME
    int status;
    std::string values;  // on success
    std::string err;     // standard error, "\n" for the host's line end; "in.txt" names the input
};

void expect_shape(const Shape& c, const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(c.listing.substr(0, 40));
    TempDir dir;
    if (c.listing[0] == '@')
        fs::copy_file(listings_dir() / c.listing.substr(1), dir / "in.txt");
    else
        write_text(dir / "in.txt", c.listing);
    write_text(dir / "out.c", "old content\n");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"in.txt", "out.c"});
    const Result r = run_tool(dir.path, args);
    EXPECT_EQ(r.status, c.status) << shown(r);
    EXPECT_EQ(r.err, lines(c.err));
    if (c.status == 0) {
        EXPECT_EQ(values_in(read_text(dir / "out.c")), c.values);
        EXPECT_EQ(r.out,
                  lines("Size: " + std::to_string(decode_values(read_text(dir / "out.c")).size()) + " bytes.\n"));
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_text(dir / "out.c"), "old content\n");
    }
}

TEST(Listings, TokensHoldingSeveralValuesAreRefused) {
    const auto refused = [](const std::string& listing, const std::string& line, const std::string& token) {
        return Shape{listing, failed, "",
                     "An exception occured: in.txt:" + line + ": token \"" + token + "\" " + many + "\n"};
    };
    for (const Shape& c : {
             refused("0x05,0x08,\n", "1", "0x05,0x08,"),
             refused("0x01\n0x08,0xE8,0x2A", "2", "0x08,0xE8,0x2A"),
             refused("0x3f;0x40", "1", "0x3f;0x40"),
             refused("\\x3f\\x40", "1", "\\x3f\\x40"),
             refused("0x3f,1", "1", "0x3f,1"),
             refused("0x7,8", "1", "0x7,8"),  // the comma inside the value field counts too
             refused("0x3f;0X40", "1", "0x3f;0X40"),
             // a further value far past the part of the token that messages show
             refused("0x3f" + std::string(40, '}') + ",0x40", "1", "0x3f" + std::string(20, '}') + "..."),
         })
        expect_shape(c);
    expect_shape({"@font-no-spaces.hex", failed, "",
                  "An exception occured: in.txt:1: token \"0x00,0x00,0x00,0x00,0x00...\" " + many + "\n"});
}

// Every form that converted before converts to the same values, warned about or not.
TEST(Listings, SingleValueFormsStillConvert) {
    for (const Shape& c : {
             Shape{"0x3f, 0x3f,, 0x7, 0x3f}; 0x3f},", 0, "0x3f 0x3f 0x07 0x3f 0x3f", ""},
             Shape{"0x3f,/*x*/ 0x10zz,,, 0x1g 0x3f;", 0, "0x3f 0x10 0x01 0x3f", ""},
             Shape{"0xA5 0Xa5 0x5a}", 0, "0xa5 0xa5 0x5a", ""},
         })
        expect_shape(c);
}

TEST(Listings, OddShapesConvertWithOneWarningPerKind) {
    const std::string digits = "in.txt:1: warning: token \"0x0840,\" has more digits than a byte: only 0x08 is kept";
    for (const Shape& c : {
             Shape{"@rgb565.hex", 0, "0x08 0xac 0xff 0x00 0x1f 0x07", digits + " (and 5 more)\n"},
             Shape{"0x01\n0x3fff", 0, "0x01 0x3f",
                   "in.txt:2: warning: token \"0x3fff\" has more digits than a byte: only 0x3f is kept\n"},
             Shape{"@decimal.hex", 0, "0x06 0x07 0x05 0x00 0x00",
                   "in.txt:1: warning: token \"126,\" has no 0x prefix: its first two characters are skipped, "
                   "giving 0x06 (and 4 more)\n"},
             Shape{"@binary-constants.hex", 0, "0x00 0x11 0x00",
                   "in.txt:1: warning: token \"B00001,\" has more digits than a byte: only 0x00 is kept (and 2 more)\n"
                   "in.txt:1: warning: token \"B00001,\" has no 0x prefix: its first two characters are skipped, "
                   "giving 0x00 (and 2 more)\n"},
             Shape{"@intel.hex", 0, "0x20 0x00 0x00",
                   "in.txt:1: warning: token \":020000040000FA\" has more digits than a byte: only 0x20 is kept "
                   "(and 2 more)\n"
                   "in.txt:1: warning: token \":020000040000FA\" has no 0x prefix: its first two characters are "
                   "skipped, giving 0x20 (and 2 more)\n"},
             Shape{"0x01 $$0a", 0, "0x01 0x0a",
                   "in.txt:1: warning: token \"$$0a\" has no 0x prefix: its first two characters are skipped, "
                   "giving 0x0a\n"},
             Shape{"0x+f\n0x-1 0x-f", 0, "0x0f 0xffffffff 0xfffffff1",
                   "in.txt:1: warning: token \"0x+f\" has a sign: it is written as 0x0f (and 2 more)\n"},
             Shape{"0x-1", 0, "0xffffffff",
                   "in.txt:1: warning: token \"0x-1\" has a sign: it is written as 0xffffffff, which does not fit a "
                   "char\n"},
             Shape{" \r\n\t", 0, "", "in.txt: warning: no values: the array is empty, which C does not allow\n"},
         })
        expect_shape(c);
}

TEST(Listings, WarningsCountTheRestWithThousandsSeparators) {
    TempDir dir;
    std::string listing;
    for (int i = 0; i < 32'400; ++i) listing += i % 8 == 7 ? "0x0840,\n" : "0x0840, ";
    write_text(dir / "in.txt", listing);
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 32400 bytes.\n"));
    EXPECT_EQ(r.err, lines("in.txt:1: warning: token \"0x0840,\" has more digits than a byte: only 0x08 is kept "
                           "(and 32,399 more)\n"));
}

// --strict: the first odd token, or an empty listing, is the error, worded as its warning.
TEST(Listings, StrictRefusesEveryKindOfWarning) {
    const auto refused = [](const std::string& listing, const std::string& error) {
        return Shape{listing, failed, "", "An exception occured: " + error + "\n"};
    };
    for (const Shape& c : {
             refused("0x01 0x02\n0x0840,",
                     "in.txt:2: token \"0x0840,\" has more digits than a byte: only 0x08 is kept"),
             refused("0x01 126,",
                     "in.txt:1: token \"126,\" has no 0x prefix: its first two characters are skipped, "
                     "giving 0x06"),
             refused("0x-1",
                     "in.txt:1: token \"0x-1\" has a sign: it is written as 0xffffffff, which does not fit a char"),
             refused("", "in.txt: no values: the array is empty, which C does not allow"),
             // A token of two kinds: the first in the order of the warnings.
             refused("B00001,", "in.txt:1: token \"B00001,\" has more digits than a byte: only 0x00 is kept"),
             Shape{"0x01, 0x02, 0xff", 0, "0x01 0x02 0xff", ""},  // a clean listing passes
         })
        expect_shape(c, {"--strict"});
}

TEST(Listings, ByteOrderMarks) {
    const std::string utf16 =
        "An exception occured: in.txt:1: the listing is UTF-16 text: save it as plain text (ASCII or UTF-8)\n";
    for (const Shape& c : {
             Shape{"\xef\xbb\xbf"
                   "0x01, 0x02\n",
                   0, "0x01 0x02", ""},
             Shape{std::string("\xff\xfe"
                               "0\0x\0"
                               "1\0"
                               "2\0",
                               8),
                   failed, "", utf16},
             Shape{std::string("\xfe\xff\0"
                               "0\0x",
                               6),
                   failed, "", utf16},
             // Only at the very start: elsewhere the same bytes are token characters.
             Shape{"0x01 \xef\xbb\xbf"
                   "0x02",
                   failed, "",
                   "An exception occured: in.txt:1: token \"\\xef\\xbb\\xbf0x02\" has no value: a value is one or two "
                   "hex digits after a two-character prefix, as in 0x3f\n"},
         })
        expect_shape(c);
}

// Shapes at the edges of the value field and of a read block: a digit past the field,
// a prefix after the sign's field, and a byte order mark's bytes at a block's start,
// where they are token bytes as anywhere but the very start of the listing.
TEST(Listings, EdgesOfTheFieldAndOfReadBlocks) {
    const std::string spaces(64 * 1024, ' ');
    for (const Shape& c : {
             Shape{"0x123 0x45", 0, "0x12 0x45",
                   "in.txt:1: warning: token \"0x123\" has more digits than a byte: only 0x12 is kept\n"},
             Shape{"0x-0x1", 0, "0x00", "in.txt:1: warning: token \"0x-0x1\" has a sign: it is written as 0x00\n"},
             Shape{spaces + "\xef\xbb\xbf"
                            "0x02",
                   failed, "",
                   "An exception occured: in.txt:1: token \"\\xef\\xbb\\xbf0x02\" has no value: a value is one or "
                   "two hex digits after a two-character prefix, as in 0x3f\n"},
             Shape{spaces + "\xff\xfe"
                            "3f",
                   0, "0x3f",
                   "in.txt:1: warning: token \"\\xff\\xfe3f\" has no 0x prefix: its first two characters are "
                   "skipped, giving 0x3f\n"},
         })
        expect_shape(c);
}

// The count of further tokens at the thousands separators' edges.
TEST(Listings, WarningCountsAtThousands) {
    for (const auto& [tokens, more] : {std::pair<int, std::string>{1'001, "1,000"}, {100'001, "100,000"}}) {
        SCOPED_TRACE(tokens);
        TempDir dir;
        std::string listing;
        for (int i = 0; i < tokens; ++i) listing += "0x3fff\n";
        write_text(dir / "in.txt", listing);
        const Result r = run_tool(dir.path, {"in.txt", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.err, lines("in.txt:1: warning: token \"0x3fff\" has more digits than a byte: only 0x3f is kept "
                               "(and " +
                               more + " more)\n"));
    }
}

}  // namespace

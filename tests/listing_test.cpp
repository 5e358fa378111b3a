// Listings as people really have them: shapes that the reading rules would quietly
// misread are refused or warned about, and --strict refuses them all. Each case is a
// listing, the values written, the lines on standard error and the status.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "model.hpp"
#include "tool.hpp"

namespace {

const std::string many = "holds more than one value: separate the values with whitespace";
const std::string rule = ": a value is one or two hex digits after a two-character prefix, as in 0x3f";
// What ends a message about a file that another reader reads.
const std::string as_c = " (this looks like C source: read it with --from c)";
const std::string as_ihex = " (this looks like Intel HEX: read it with --from ihex)";
const std::string as_srec = " (this looks like S-records: read it with --from srec)";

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
    const auto refused = [](const std::string& listing, const std::string& line, const std::string& token,
                            const std::string& hint = "") {
        return Shape{listing, failed, "",
                     "An exception occured: in.txt:" + line + ": token \"" + token + "\" " + many + hint + "\n"};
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
             refused("0x3f" + std::string(40, '}') + ",0x40", "1", "0x3f" + std::string(20, '}') + "...", as_c),
         })
        expect_shape(c);
    expect_shape({"@font-no-spaces.hex", failed, "",
                  "An exception occured: in.txt:1: token \"0x00,0x00,0x00,0x00,0x00...\" " + many + "\n"});
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Every form that converted before converts to the same values, warned about or not.
TEST(Listings, SingleValueFormsStillConvert) {
    for (const Shape& c : {
             Shape{"0x3f, 0x3f,, 0x7, 0x3f}; 0x3f},", 0, "0x3f 0x3f 0x07 0x3f 0x3f", ""},
             Shape{"0x3f,/*x*/ 0x3f; 0x10,,,", 0, "0x3f 0x3f 0x10", ""},
             Shape{"0xA5 0Xa5 0x5a}", 0, "0xa5 0xa5 0x5a", ""},
             // C's integer suffixes and what closes a value are no letters after it
             Shape{"0x1, 0x1} 0x1; 0x3fu, 0x2l 0x7FUL 0x3fU 0x3fLL,", 0, "0x01 0x01 0x01 0x3f 0x02 0x7f 0x3f 0x3f", ""},
             // a control character after one digit, in tokens that the usual ones' eight-at-a-time
             // step sees
             Shape{repeated(std::string("0x3\0, ", 6), 8) + repeated("0x01, ", 20), 0,
                   repeated("0x03 ", 8) + repeated("0x01 ", 19) + "0x01", ""},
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
                   "giving 0x06 (and 4 more)" +
                       as_c + "\n"},
             // Binary constants are said to be binary, once, and not to have too many digits.
             Shape{"@binary-constants.hex", 0, "0x00 0x11 0x00",
                   "in.txt:1: warning: token \"B00001,\" is a binary constant, but a listing holds hex values: its "
                   "first two characters are skipped, giving 0x00 (and 2 more)" +
                       as_c + "\n"},
             Shape{"0x01\n0b01110, 0B1}", 0, "0x01 0x01 0x01",
                   "in.txt:2: warning: token \"0b01110,\" is a binary constant, but a listing holds hex values: its "
                   "first two characters are skipped, giving 0x01 (and 1 more)" +
                       as_c + "\n"},
             // The hint's classes at the edge of what the reader keeps of a token: 24 characters.
             Shape{"0x01 " + std::string(23, '1') + ",", 0, "0x01 0x11",
                   "in.txt:1: warning: token \"" + std::string(23, '1') +
                       ",\" has more digits than a byte: only 0x11 is kept" + as_c +
                       "\n"
                       "in.txt:1: warning: token \"" +
                       std::string(23, '1') +
                       ",\" has no 0x prefix: its first two characters are skipped, giving 0x11" + as_c + "\n"},
             Shape{"0x01 " + std::string(24, '1') + ",", 0, "0x01 0x11",
                   "in.txt:1: warning: token \"" + std::string(24, '1') +
                       "...\" has more digits than a byte: only 0x11 is kept\n"
                       "in.txt:1: warning: token \"" +
                       std::string(24, '1') +
                       "...\" has no 0x prefix: its first two characters are skipped, giving 0x11\n"},
             Shape{"0x01 0b" + std::string(21, '1') + ",", 0, "0x01 0x11",
                   "in.txt:1: warning: token \"0b" + std::string(21, '1') +
                       ",\" is a binary constant, but a listing holds hex values: its first two characters are "
                       "skipped, giving 0x11" +
                       as_c + "\n"},
             Shape{"0x01 0b10,\n0B0101,", 0, "0x01 0x10 0x01",
                   "in.txt:1: warning: token \"0b10,\" is a binary constant, but a listing holds hex values: its first "
                   "two characters are skipped, giving 0x10 (and 1 more)" +
                       as_c + "\n"},
             Shape{"0x01 0b1,", 0, "0x01 0x01",
                   "in.txt:1: warning: token \"0b1,\" is a binary constant, but a listing holds hex values: its first "
                   "two characters are skipped, giving 0x01" +
                       as_c + "\n"},
             // Arduino's B form has at most eight digits.
             Shape{"0x01 B000000001,", 0, "0x01 0x00",
                   "in.txt:1: warning: token \"B000000001,\" has more digits than a byte: only 0x00 is kept\n"
                   "in.txt:1: warning: token \"B000000001,\" has no 0x prefix: its first two characters are skipped, "
                   "giving 0x00\n"},
             // Records among values: the hint names their reader from ten characters on (S1 to S3).
             Shape{"0x01 S3050000FA\n", 0, "0x01 0x05",
                   "in.txt:1: warning: token \"S3050000FA\" has more digits than a byte: only 0x05 is kept" + as_srec +
                       "\n"
                       "in.txt:1: warning: token \"S3050000FA\" has no 0x prefix: its first two characters are "
                       "skipped, giving 0x05" +
                       as_srec + "\n"},
             Shape{"0x01 S4050000FA S305000FA\n", 0, "0x01 0x05 0x05",
                   "in.txt:1: warning: token \"S4050000FA\" has more digits than a byte: only 0x05 is kept (and 1 "
                   "more)\n"
                   "in.txt:1: warning: token \"S4050000FA\" has no 0x prefix: its first two characters are skipped, "
                   "giving 0x05 (and 1 more)\n"},
             // A typo that reads as a value: 0x1O for 0x10.
             Shape{"0x1O, 0x2O,\n0x3fg", 0, "0x01 0x02 0x3f",
                   "in.txt:1: warning: token \"0x1O,\" has a letter after its value: read as 0x01 (and 2 more)\n"},
             Shape{"0x01 0x-1x", 0, "0x01 0xffffffff",
                   "in.txt:1: warning: token \"0x-1x\" has a sign: it is written as 0xffffffff, which does not fit a "
                   "char\n"
                   "in.txt:1: warning: token \"0x-1x\" has a letter after its value: read as 0xffffffff\n"},
             // A prefix a bit away from 0x among the usual tokens, which go eight at a time.
             Shape{
                 "0x01, 0x01, 0x01, 0y41, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 1x41, 0x01, 0x01, 0x01, 0x01, "
                 "0x01, 0x01, 0x01, 0x01\n",
                 0,
                 "0x01 0x01 0x01 0x41 0x01 0x01 0x01 0x01 0x01 0x01 0x01 0x41 0x01 0x01 0x01 0x01 0x01 0x01 0x01 0x01",
                 "in.txt:1: warning: token \"0y41,\" has no 0x prefix: its first two characters are skipped, "
                 "giving 0x41 (and 1 more)\n"},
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

// Where the rule stops on something else than a hex listing, the message says what
// it saw, and names the reader for the file.
TEST(Listings, RefusalsSayWhatTheTokenIs) {
    const auto refused = [](const std::string& listing, const std::string& line, const std::string& token,
                            const std::string& problem, const std::string& hint = as_c) {
        return Shape{listing, failed, "",
                     "An exception occured: in.txt:" + line + ": token \"" + token + "\" " + problem + hint + "\n"};
    };
    const std::string comment = "starts a comment: comments are not read in a listing";
    const std::string brace =
        "has no value: it starts with a brace, which moves the value out of place; put whitespace after the brace";
    // A comment token starting just before the end of a read block, so that it ends in the next.
    std::string across(65'532 / 6, ' ');
    across = std::regex_replace(across, std::regex(" "), "0x20,\n") + "  //21 0x01\n";
    std::string far(100'000, ' ');
    far = std::regex_replace(far, std::regex(" "), "0x01, ");
    for (const Shape& c : {
             refused("32, 98, 0,\n", "1", "32,", "has no value" + rule + "; decimal? a listing holds hex values"),
             refused("0x01 -5,", "1", "-5,", "has no value" + rule + "; decimal? a listing holds hex values"),
             refused("0x01 90,", "1", "90,", "has no value" + rule + "; decimal? a listing holds hex values"),
             refused("0x01 B0, B1}", "1", "B0,", "has no value" + rule + "; binary? a listing holds hex values"),
             refused("{0x00, 0x01}", "1", "{0x00,", brace), refused("0x00,\n{{0x7E},", "2", "{{0x7E},", brace),
             // A comment, wherever it stands and whatever follows it.
             refused("//21 = '!'\n0x21,", "1", "//21", comment),
             refused("0x20,\n0x21, //21 = '!'\n", "2", "//21", comment), refused("0x20, //", "1", "//", comment),
             refused("0x20, /* glyphs */ 0x21", "1", "/*", comment),
             refused("0x20,/**/ /*0x21*/", "1", "/*0x21*/", comment),
             refused("0x20 //" + std::string(40, '-'), "1", "//" + std::string(22, '-') + "...", comment),
             refused(across, "10923", "//21", comment),
             // C that stops at its first word, and C seen only far after the failure.
             refused("#include <avr/pgmspace.h>\n", "1", "#include", "has no value" + rule),
             refused("0xzz\n" + far + "0x01 };", "1", "0xzz", "has no value" + rule),
             refused("0xzz\n" + far, "1", "0xzz", "has no value" + rule, ""),
             refused("0x08[8]\n=", "2", "=", "is too short" + rule),
             // a byte order mark, and UTF-16's, only at the start of the file, not of a later read block
             refused(std::string(65'536, ' ') + "\xef\xbb\xbf"
                                                "0x01\n",
                     "1", "\\xef\\xbb\\xbf0x01", "has no value" + rule, ""),
             refused(std::string(65'536, ' ') + "\xff\xfe"
                                                "0x01\n",
                     "1", "\\xff\\xfe0x01", "has no value" + rule, ""),
             refused("\xef\xbb", "1", "\\xef\\xbb", "has no value" + rule, ""),  // two bytes of a UTF-8 mark, alone
         })
        expect_shape(c);
}

// A file that is plainly another format, judged over all of it, is refused whole with
// the option that reads it; one that only has odd tokens of those shapes, as a
// listing may, keeps the warnings and errors above.
// "0x40 0x40 ...": what a listing reads from `count` tokens "3f40".
std::string values_of_words(int count) {
    std::string values;
    for (int i = 0; i < count; ++i) values += i == 0 ? "0x40" : " 0x40";
    return values;
}

TEST(Listings, OtherFormatsAreRefusedWhole) {
    const auto refused = [](const std::string& listing, const std::string& what) {
        return Shape{
            listing, failed, "",
            "An exception occured: in.txt: this is " + what + " (or --from listing to read it as a listing anyway)\n"};
    };
    const std::string ihex = "an Intel HEX image, not a hex listing: read it with --from ihex";
    const std::string srec = "an S-record image, not a hex listing: read it with --from srec";
    const std::string plain = "plain hex digits, not a hex listing: read it with --from plain";
    const std::string binary = "binary data, not a hex listing: read it with -b";
    const std::string c = "C source, not a hex listing: read it with --from c";
    const std::string words =
        "plain hex digits in words, not a hex listing: read it with --from plain, but a word dump made with od -tx2 "
        "or -tx4 has the bytes of each word swapped: dump with od -tx1";
    const std::string no_prefix = "has no 0x prefix: its first two characters are skipped, giving ";
    const std::string digits = "has more digits than a byte: only ";
    std::string nuls_in_text(8, '\0');  // eight bytes that are not text, one in 16 of them
    for (int i = 0; i < 24; ++i) nuls_in_text += " 0x01";
    for (const Shape& s : {
             refused("@intel.hex", ihex),
             refused(":10000000C29A03E0F2CF1124EFE5F8E0EEBFFCBF4F\r\n\n:00000001FF", ihex),
             refused("S00600004844521B\nS1070000C29A03E0A8\nS9030000FC\n", srec),
             refused("S2080100000102030405\nS804000000FB\n", srec),
             refused("@plain-pairs.hex", plain),
             refused("0123456789abcdef0123\n0123456789ABCDEF0123\n0123\n", plain),  // xxd -p's last line is short
             refused(" 3f 40 41\n 7e\n", plain),                                    // od -An -tx1
             refused("A0 B1 C2\n", plain),
             refused(std::string(8, '\0'), binary),
             // A small file by proportion, from 16 bytes on: one byte in 8 that is not text.
             refused(std::string("\x18<ff~ff\0|ff|ff|\0", 16), binary),
             refused("0x01 0x02 0x03\x01\x02", binary),
             refused(":10000000C29A03E0F2CF1124EFE5F8E0EEBFFCBF4F\r\n:00000001FF\x1a", ihex),  // DOS's end of file
             refused(":00000001FF\r\n\x1a", ihex),
             refused("S1070000C29A03E0A8\nS9030000FC\x1a", srec),
             refused(repeated("3f40\n", 16), words),              // xxd -p -c2
             refused(repeated(" 403f 4241\n", 8), words),         // od -An -tx2
             refused(repeated("3f404142 43444546\n", 8), words),  // od -An -tx4
             refused(nuls_in_text, binary),
             refused(repeated("\xf5\x80\x80\x80\x01\x80\x80\x80", 2), binary),  // no lead bytes of UTF-8
             refused(repeated("\xc1\x80", 4), binary),                          // nor an overlong form's
             refused(repeated("\xc3\x7f", 8), binary),                          // DEL ends a sequence, as a control
             refused("\x7f"
                     "ELF\x02\x01\x01\xc3\x28\x80\x01\x02",
                     binary),  // UTF-8 is text, these bytes are not
             refused("const unsigned char font[] = {\n0x00,\n};\n", c),
             refused("t[]={0x01};", c),
             refused("#define N 2\n{0x01, 0x02}\n", c),
             refused("#include <a.h>\n0x01};\n", c),
             // Near misses: the listing rules speak, as before.
             Shape{"ab12 cd34\n", 0, "0x12 0x34",
                   "in.txt:1: warning: token \"ab12\" " + no_prefix + "0x12 (and 1 more)\n"},
             Shape{"deadbeef\n", 0, "0xad",
                   "in.txt:1: warning: token \"deadbeef\" " + digits +
                       "0xad is kept\n"
                       "in.txt:1: warning: token \"deadbeef\" " +
                       no_prefix + "0xad\n"},
             Shape{"0123\n0123456789\n", 0, "0x23 0x23",  // only the last may be short
                   "in.txt:2: warning: token \"0123456789\" " + digits +
                       "0x23 is kept\n"
                       "in.txt:1: warning: token \"0123\" " +
                       no_prefix + "0x23 (and 1 more)\n"},
             Shape{"01234567\n0123456789\n", 0, "0x23 0x23",  // a run of eight is short too
                   "in.txt:1: warning: token \"01234567\" " + digits +
                       "0x23 is kept (and 1 more)\n"
                       "in.txt:1: warning: token \"01234567\" " +
                       no_prefix + "0x23 (and 1 more)\n"},
             Shape{repeated("3f40\n", 15), 0, values_of_words(15),  // fewer than 16 words: a listing
                   "in.txt:1: warning: token \"3f40\" " + no_prefix + "0x40 (and 14 more)\n"},
             Shape{repeated("3f40\n", 16) + "3f4041\n", 0, values_of_words(17),  // not every one a word
                   "in.txt:17: warning: token \"3f4041\" " + digits +
                       "0x40 is kept\n"
                       "in.txt:1: warning: token \"3f40\" " +
                       no_prefix + "0x40 (and 16 more)\n"},
             // A Ctrl-Z glued to a last token of the usual shape ends the file, as DOS tools
             // write it: not one of the bytes that are not text (found by fuzzing).
             Shape{repeated("0x01\x01 ", 7) + repeated("0x02 ", 10) + "0x03\x1a", 0,
                   repeated("0x01 ", 7) + repeated("0x02 ", 10) + "0x03", ""},
             // One stray byte that is not text, in a small listing, or fewer than one in 8.
             Shape{std::string("0x01 0x02 \0 0x03", 16), failed, "",
                   "An exception occured: in.txt:1: token \"\\x00\" is too short" + rule + "\n"},
             Shape{std::string("0x01\0 0x02", 10), 0, "0x01 0x02", ""},
             Shape{"3g 4h\n", failed, "",  // pairs, but not of hex digits
                   "An exception occured: in.txt:1: token \"3g\" has no value" + rule + "\n"},
             Shape{"0x01\n3f40\n", 0, "0x01 0x40", "in.txt:2: warning: token \"3f40\" " + no_prefix + "0x40\n"},
             Shape{":00000001FF :00000001FF\n", 0, "0x00 0x00",  // two records on a line
                   "in.txt:1: warning: token \":00000001FF\" " + digits + "0x00 is kept (and 1 more)" + as_ihex +
                       "\n"
                       "in.txt:1: warning: token \":00000001FF\" " +
                       no_prefix + "0x00 (and 1 more)" + as_ihex + "\n"},
             Shape{"0x00\n:00000001FF\n", 0, "0x00 0x00",
                   "in.txt:2: warning: token \":00000001FF\" " + digits + "0x00 is kept" + as_ihex +
                       "\n"
                       "in.txt:2: warning: token \":00000001FF\" " +
                       no_prefix + "0x00" + as_ihex + "\n"},
             Shape{":0000000XFF\n", failed, "", "An exception occured: in.txt:1: token \":0000000XFF\" " + many + "\n"},
             Shape{nuls_in_text + " ", failed, "",  // fewer than one in 16
                   "An exception occured: in.txt:1: token \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" has no "
                   "value" +
                       rule + "\n"},
             // UTF-8 is text, however many bytes it takes.
             Shape{"0x01 0x02 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\n",
                   failed, "",
                   "An exception occured: in.txt:1: token "
                   "\"\\xc3\\xa9\\xc3\\xa9\\xc3\\xa9\\xc3\\xa9\\xe2\\x82\\xac\\xe2\\x82\\xac\\xe2\\x82\\xac\\xe2\\x82\\"
                   "xac\" has no "
                   "value" +
                       rule + "\n"},
             // the first and last lead byte of each length
             Shape{"0x01 0x02 " + repeated("\xc2\xa0\xdf\xbf", 8) + "\n", failed, "",
                   "An exception occured: in.txt:1: token "
                   "\"\\xc2\\xa0\\xdf\\xbf\\xc2\\xa0\\xdf\\xbf\\xc2\\xa0\\xdf\\xbf\\xc2\\xa0\\xdf\\xbf\\xc2\\xa0\\xdf\\"
                   "xbf\\xc2\\xa0\\xdf\\xbf...\" has no value" +
                       rule + "\n"},
             Shape{"0x01 0x02 " + repeated("\xe0\xa0\x80\xef\xbf\xbf", 8) + "\n", failed, "",
                   "An exception occured: in.txt:1: token "
                   "\"\\xe0\\xa0\\x80\\xef\\xbf\\xbf\\xe0\\xa0\\x80\\xef\\xbf\\xbf\\xe0\\xa0\\x80\\xef\\xbf\\xbf\\xe0\\"
                   "xa0\\x80\\xef\\xbf\\xbf...\" has no value" +
                       rule + "\n"},
             Shape{"0x01 0x02 " + repeated("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", 8) + "\n", failed, "",
                   "An exception occured: in.txt:1: token "
                   "\"\\xf0\\x90\\x80\\x80\\xf4\\x8f\\xbf\\xbf\\xf0\\x90\\x80\\x80\\xf4\\x8f\\xbf\\xbf\\xf0\\x90\\x80\\"
                   "x80\\xf4\\x8f\\xbf\\xbf...\" has no value" +
                       rule + "\n"},
             Shape{"0x01 = 0x02 {0x03}\n", failed, "",
                   "An exception occured: in.txt:1: token \"=\" is too short" + rule + as_c + "\n"},
         })
        expect_shape(s);
}

// With --range the warnings speak only of the values it keeps, --strict too.
TEST(Listings, WarningsOnlyOfValuesTheRangeKeeps) {
    const std::string listing = "0x01 3f40 0x02\nab12 0x3fq\n";
    const std::string no_prefix = "has no 0x prefix: its first two characters are skipped, giving ";
    const struct {
        std::vector<std::string> options;
        Shape shape;
    } cases[] = {
        {{"--range", "0:1"}, {listing, 0, "0x01", ""}},
        {{"--range", "2:3"}, {listing, 0, "0x02", ""}},
        {{"--strict", "--range", "2:3"}, {listing, 0, "0x02", ""}},
        {{"--range", "1:4"},
         {listing, 0, "0x40 0x02 0x12", "in.txt:1: warning: token \"3f40\" " + no_prefix + "0x40 (and 1 more)\n"}},
        {{"--range", "3:"},
         {listing, 0, "0x12 0x3f",
          "in.txt:2: warning: token \"ab12\" " + no_prefix +
              "0x12\n"
              "in.txt:2: warning: token \"0x3fq\" has a letter after its value: read as 0x3f\n"}},
        {{"--strict", "--range", "4:"},
         {listing, failed, "",
          "An exception occured: in.txt:2: token \"0x3fq\" has a letter after its value: read as 0x3f\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        expect_shape(c.shape, c.options);
    }
}

// --from listing reads such a file as a listing, warnings and all.
TEST(Listings, FromListingReadsEveryFileAsOne) {
    for (const Shape& c : {
             Shape{"@intel.hex", 0, "0x20 0x00 0x00",
                   "in.txt:1: warning: token \":020000040000FA\" has more digits than a byte: only 0x20 is kept "
                   "(and 2 more)" +
                       as_ihex +
                       "\n"
                       "in.txt:1: warning: token \":020000040000FA\" has no 0x prefix: its first two characters are "
                       "skipped, giving 0x20 (and 2 more)" +
                       as_ihex + "\n"},
             Shape{"S00600004844521B\nS1070000C29A03E0A8\nS9030000FC\n", 0, "0x06 0x07 0x03",
                   "in.txt:1: warning: token \"S00600004844521B\" has more digits than a byte: only 0x06 is kept "
                   "(and 2 more)" +
                       as_srec +
                       "\n"
                       "in.txt:1: warning: token \"S00600004844521B\" has no 0x prefix: its first two characters are "
                       "skipped, giving 0x06 (and 2 more)" +
                       as_srec + "\n"},
             Shape{"const unsigned char font[] = {\n0x00,\n};\n", failed, "",
                   "An exception occured: in.txt:1: token \"const\" has no value" + rule + as_c + "\n"},
         })
        expect_shape(c, {"--from", "listing"});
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
                     "giving 0x06" +
                         as_c),
             refused("0x1O, 0x2O", "in.txt:1: token \"0x1O,\" has a letter after its value: read as 0x01"),
             refused("0x-1",
                     "in.txt:1: token \"0x-1\" has a sign: it is written as 0xffffffff, which does not fit a char"),
             refused("", "in.txt: no values: the array is empty, which C does not allow"),
             // A token of two kinds: the first in the order of the warnings.
             refused("B00001,",
                     "in.txt:1: token \"B00001,\" is a binary constant, but a listing holds hex values: its first two "
                     "characters are skipped, giving 0x00" +
                         as_c),
             // The hint speaks for the whole file, past the token that failed.
             refused("0x01 0x0840,\n0x02 // end\n",
                     "in.txt:1: token \"0x0840,\" has more digits than a byte: only 0x08 is kept" + as_c),
             Shape{"0x01, 0x02, 0xff", 0, "0x01 0x02 0xff", ""},  // a clean listing passes
             Shape{"0x3fu, 0x7FUL 0x2l", 0, "0x3f 0x7f 0x02", ""},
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
             // A file shorter than the marks is a token (a sanitized build sees a look past its end).
             Shape{"\xff", failed, "",
                   "An exception occured: in.txt:1: token \"\\xff\" is too short: a value is one or two hex digits "
                   "after a two-character prefix, as in 0x3f\n"},
             Shape{"\xef\xbb", failed, "",
                   "An exception occured: in.txt:1: token \"\\xef\\xbb\" has no value: a value is one or two hex "
                   "digits after a two-character prefix, as in 0x3f\n"},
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
    // A read block that ends inside a run of the usual layout, after a piece of another.
    std::string run;
    for (int i = 0; i < 10'922; ++i) run += "0x01, ";
    std::string run_values;
    for (int i = 0; i < 10'922; ++i) run_values += "0x01 ";
    for (const Shape& c : {
             Shape{run + "    0x02, ", 0, run_values + "0x02", ""},
             Shape{"0x123 0x45", 0, "0x12 0x45",
                   "in.txt:1: warning: token \"0x123\" has more digits than a byte: only 0x12 is kept\n"},
             Shape{"0x-0x1", 0, "0x00",  // one value, not several: the x after "-0" is a letter after it
                   "in.txt:1: warning: token \"0x-0x1\" has a sign: it is written as 0x00\n"
                   "in.txt:1: warning: token \"0x-0x1\" has a letter after its value: read as 0x00\n"},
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

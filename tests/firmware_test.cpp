// Firmware images: Intel HEX (--from ihex) and S-records (--from srec). What is read
// and laid out, every refusal with its line and the old output kept, the shipped
// example, and random images written and converted to binary by srec_cat, compared
// byte for byte with what hexroll makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>

#include "model.hpp"
#include "tool.hpp"

namespace {

// The width is a minimum and cuts nothing off: 7 with 2 digits gives "07", while 0x100 with 1
// digit gives "100". Callers pass 1 to print an address without leading zeros.
std::string hex_digits(std::uint64_t value, int digits) {
    std::ostringstream out;
    out << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
    return out.str();
}

// One Intel HEX record: count, offset, type, data and the checksum that makes them sum to 0.
std::string ihex(unsigned type, unsigned offset, const std::vector<unsigned>& data = {}) {
    // The offset's high byte is not masked, so `offset` must fit in 16 bits. A larger one would
    // print as three or more digits and spoil the record, which is why callers with higher
    // addresses mask it first and write an extended address record.
    std::vector<unsigned> bytes = {static_cast<unsigned>(data.size()), offset >> 8, offset & 0xff, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string text = ":";
    // The comma makes both expressions one loop body. The sum may grow past 255, since just its
    // low byte goes into the checksum.
    for (const unsigned b : bytes) sum += b, text += hex_digits(b, 2);
    // The checksum is the two's complement of the sum. For {1, 2, 3} at 0x100 the bytes 03 01 00
    // 00 01 02 03 add up to 0x0A, and 0x100 - 0x0A gives F6. The outer mask turns 0x100 into 00
    // when the low byte of the sum is zero.
    return text + hex_digits((0x100 - (sum & 0xff)) & 0xff, 2);
}
// The same text as ihex(1, 0): the one nonzero byte is the type, 01, so the checksum is FF.
const std::string ihex_end = ":00000001FF";

// A record with its digits in lower case.
std::string lower(std::string text) {
    // The first character is left as it is, because the "S" of an S-record must stay upper case to
    // be accepted. Other callers put a character there that has no case to lose. The text must not
    // be empty, or begin() + 1 would run past its end.
    std::transform(text.begin() + 1, text.end(), text.begin() + 1, [](char c) { return std::tolower(c); });
    return text;
}

// One S-record of type `type` with an address of `address_bytes` bytes.
std::string srec(unsigned type, std::uint64_t address, unsigned address_bytes, const std::vector<unsigned>& data = {}) {
    // The count covers the address, the data and the checksum byte itself, hence the + 1: one data
    // byte behind a 2-byte address gives 2 + 1 + 1 = 4. The address width is not tied to the type,
    // so a caller can build a record whose width is wrong for it.
    std::vector<unsigned> bytes = {static_cast<unsigned>(address_bytes + data.size() + 1)};
    // Address bytes go out from the most significant down: for two bytes, i is 1 and then 0.
    // Testing before the decrement lets the unsigned counter stop at zero.
    for (unsigned i = address_bytes; i-- > 0;) bytes.push_back((address >> (8 * i)) & 0xff);
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string text = "S" + std::to_string(type);
    for (const unsigned b : bytes) sum += b, text += hex_digits(b, 2);
    // The checksum is the one's complement of the sum. S1 04 00 00 01 adds up to 5, and ~5 in its
    // low byte is FA.
    return text + hex_digits(~sum & 0xff, 2);
}

// The last record gets its line end as well. An empty string in the list becomes a blank line,
// which shifts the line numbers that later messages name. Inputs that need another line end, or
// none at the end, are put together by hand instead.
std::string joined(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record + "\n";
    return text;
}

// An image that converts: its values from the lowest address up, the address in the
// header, and any warning.
struct Layout {
    // Shown in the trace of a failed check, to tell which case of the list it was.
    std::string what;
    std::string format;  // ihex or srec
    // Written to in.fw byte for byte, so line ends, a byte order mark or a Ctrl-Z have to be part
    // of it.
    std::string input;
    // Placed after the fixed options and before the two file names.
    std::vector<std::string> options;
    std::vector<long long> values;
    // Empty for an image without data, whose header then has no FW_ADDRESS line.
    std::optional<std::uint32_t> address;
    // The whole of standard error. The default of an empty string therefore also checks that the
    // tool gives no warning.
    std::string err = "";
};

// Runs the tool once per case and checks the exit status, the warnings, the values decoded from
// the C source and the header as a whole.
void expect_layouts(const std::vector<Layout>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory per case, so that no output left by an earlier one can be taken for this
        // one's.
        TempDir dir;
        write_text(dir / "in.fw", c.input);
        // The name fw shows up again in the expected header as FW_SIZE, FW_ADDRESS, fw_ and fw, so
        // it can't be changed here alone.
        std::vector<std::string> args = {"--from", c.format, "-n", "fw", "--header", "fw.h"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"in.fw", "fw.c"});
        const Result r = run_tool(dir.path, args);
        // A failed ASSERT returns from this helper, not from the test that called it: the rest of
        // this list is skipped. Without the early return the checks below would go on to read
        // output files that may not be there.
        ASSERT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.err, lines(c.err));
        EXPECT_EQ(decode_values(read_text(dir / "fw.c")), c.values);
        const std::string size = std::to_string(c.values.size());
        // The size comes from the expected values and the address is printed without leading
        // zeros, so 0x100 gives "0x100UL" and 0 gives "0x0UL".
        EXPECT_EQ(read_text(dir / "fw.h"),
                  lines("/* Array size: " + size +
                        " bytes. */\n#ifndef HEXROLL_fw_H\n#define HEXROLL_fw_H\n\n"
                        "#define FW_SIZE " +
                        size + "\n" + (c.address ? "#define FW_ADDRESS 0x" + hex_digits(*c.address, 1) + "UL\n" : "") +
                        "\nextern char __hugeflash fw_ [FW_SIZE];\nextern char __hugeflash *fw;\n\n#endif\n"));
    }
}

// A faulty image, refused.
struct Refusal {
    // The value passed to --from: ihex or srec.
    std::string format;
    std::string input;
    std::string error;  // after "An exception occured: in.fw:" ("in.fw: " without a line)
    // Adds --strict, under which what would be a warning is a refusal. The expected text then has
    // no "warning: " in it.
    bool strict = false;
    // Put ahead of the other arguments, such as a --range that the refusal depends on.
    std::vector<std::string> options = {};
};

// Every fault, with the line it is on; neither the old source nor the header changes.
void expect_refusals(const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
        // Some inputs hold millions of characters, so the trace shows no more than the first 200,
        // with control characters escaped.
        SCOPED_TRACE(escaped(c.input.substr(0, 200)));
        TempDir dir;
        write_text(dir / "in.fw", c.input);
        // Known contents in both output files let the checks at the end tell an untouched file
        // from one that was emptied, removed or rewritten.
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
        std::vector<std::string> args = {"--from", c.format, "--header", "out.h", "in.fw", "out.c"};
        if (c.strict) args.insert(args.begin(), "--strict");
        args.insert(args.begin(), c.options.begin(), c.options.end());
        const Result r = run_tool(dir.path, args);
        // These checks are EXPECT, not ASSERT, so one wrong message does not hide the state of the
        // output files or the cases that follow.
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        // Digits followed by ": " at the start are a line number and attach to the file name as
        // "in.fw:2: ...". A message such as "125 of 129 bytes" also starts with digits but has no
        // colon after them, so it gets the form "in.fw: ...".
        EXPECT_EQ(r.err, lines("An exception occured: in.fw" +
                               std::string(std::regex_search(c.error, std::regex("^[0-9]+: ")) ? ":" : ": ") + c.error +
                               "\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
        EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
    }
}

// Records laid out from the lowest address with the gaps filled.
TEST(Firmware, IntelHexRecordsAreLaidOutWithTheGapsFilled) {
    // In the first case the data sits at 0x100, 0x101 and 0x104, so 0x102 and 0x103 become fill
    // and the array has five values. The record typed in lower case adds up to 0x19, hence its
    // checksum e7. In the case with both kinds of extended address, linear 0x0002 and segment
    // 0x2000 give the same base: 0x0002 << 16 and 0x2000 << 4 are both 0x20000.
    expect_layouts({
        {"data records, a gap of 0xff",
         "ihex",
         joined({ihex(0, 0x100, {1, 2}), ihex(0, 0x104, {5}), ihex_end}),
         {},
         {1, 2, 0xff, 0xff, 5},
         0x100},
        // DOS tools end the file with Ctrl-Z, glued to the last record or on a line of its own.
        {"a DOS end of file glued to the end record",
         "ihex",
         ihex(0, 0x100, {1, 2}) + "\r\n" + ihex_end + "\x1a",
         {},
         {1, 2},
         0x100},
        {"a DOS end of file after the last line end",
         "ihex",
         joined({ihex(0, 0x100, {1, 2}), ihex_end}) + "\x1a",
         {},
         {1, 2},
         0x100},
        {"--fill 0",
         "ihex",
         joined({ihex(0, 0x100, {1, 2}), ihex(0, 0x104, {5}), ihex_end}),
         {"--fill", "0"},
         {1, 2, 0, 0, 5},
         0x100},
        {"--fill in octal",
         "ihex",
         joined({ihex(0, 0x100, {1}), ihex(0, 0x102, {2}), ihex_end}),
         {"--fill", "0252"},
         {1, 0xaa, 2},
         0x100},
        {"records out of address order",
         "ihex",
         joined({ihex(0, 0x13, {3, 4}), ihex(0, 0x10, {1, 2}), ihex(0, 0x12, {0xee}), ihex_end}),
         {},
         {1, 2, 0xee, 3, 4},
         0x10},
        {"the same value written twice",
         "ihex",
         joined({ihex(0, 0x10, {1, 2, 3}), ihex(0, 0x11, {2, 3, 4}), ihex(0, 0x10, {1}), ihex_end}),
         {},
         {1, 2, 3, 4},
         0x10},
        {"lower case, CR LF, blank lines, trailing whitespace",
         "ihex",
         "\r\n:03001000010203e7 \t\v\f\r\n\r\n\n:00000001ff\r\n  \n",
         {},
         {1, 2, 3},
         0x10},
        {"no line end after the last record", "ihex", ihex(0, 0, {7}) + "\n" + ihex_end, {}, {7}, 0},
        {"a UTF-8 byte order mark", "ihex", "\xef\xbb\xbf" + joined({ihex(0, 0, {7}), ihex_end}), {}, {7}, 0},
        {"extended linear, then extended segment addresses; start addresses ignored",
         "ihex",
         joined({ihex(4, 0, {0x00, 0x02}), ihex(0, 0x0000, {1}), ihex(5, 0, {0, 2, 0, 0}), ihex(2, 0, {0x20, 0x00}),
                 ihex(0, 0x0001, {2}), ihex(3, 0, {0x20, 0, 0, 0}), ihex_end}),
         {},
         {1, 2},
         0x20000},
        {"a segment's offsets wrap at 64 KiB: the last byte goes to its start",
         "ihex",
         joined({ihex(2, 0, {0x10, 0x00}), ihex(0, 0xfffe, {1, 2, 3}), ihex_end}),
         {},
         [] {
             // Segment 0x1000 puts the base at 0x10000. Offsets 0xfffe and 0xffff take the first
             // two bytes, and the third wraps to offset 0 instead of going on to 0x20000. The
             // image thus spans the full 64 KiB, with three data bytes and 65,533 of fill.
             std::vector<long long> v(0x10000, 0xff);
             // The index is the address less 0x10000, the image's lowest.
             v[0] = 3, v[0xfffe] = 1, v[0xffff] = 2;
             return v;
         }(),
         0x10000,
         "in.fw: warning: 65,533 of 65,536 bytes (99.9 %) are fill (0xff) in gaps between 0x10001 and 0x1FFFE: "
         "--range 0x1FFFE: keeps the data above them alone, --range :0x10001 the data below\n"},
        {"without an extended address record, offsets go on past 64 KiB",
         "ihex",
         joined({ihex(0, 0xfffe, {1, 2, 3, 4}), ihex_end}),
         {},
         {1, 2, 3, 4},
         0xfffe},
        {"records of 15, 16 and 17 bytes",
         "ihex",
         joined({ihex(0, 0, std::vector<unsigned>(15, 0x9c)), ihex(0, 15, std::vector<unsigned>(16, 0xa5)),
                 ihex(0, 31, std::vector<unsigned>(17, 0x3e)), ihex_end}),
         {},
         [] {
             // resize() gives the new value just to the elements it adds: 15 bytes of 0x9c, then
             // 16 of 0xa5 up to 31, then 17 of 0x3e up to 48.
             std::vector<long long> v(15, 0x9c);
             v.resize(31, 0xa5);
             v.resize(48, 0x3e);
             return v;
         }(),
         0},
        {"linear offsets go on past 64 KiB",
         "ihex",
         joined({ihex(4, 0, {0x00, 0x01}), ihex(0, 0xfffe, {1, 2, 3}), ihex_end}),
         {},
         {1, 2, 3},
         0x1fffe},
        {"empty data records and the end record alone",
         "ihex",
         joined({ihex(0, 0x40), ihex_end}),
         {},
         {},
         std::nullopt,
         "in.fw: warning: no values: the array is empty, which C does not allow\n"},
        {"three equal records over each other, out of order",
         "ihex",
         joined({ihex(0, 0x10, {1, 2, 3, 4}), ihex(0, 0x12, {3, 4, 5}), ihex(0, 0x11, {2, 3}), ihex_end}),
         {},
         {1, 2, 3, 4, 5},
         0x10},
    });
}

// END is exclusive: 0xfe:0x103 takes the five addresses 0xfe to 0x102. An end given in the option
// is kept to even where the image has no data there, while an open end stops at the image's own.
TEST(Firmware, RangeTakesExactlyWhatItNames) {
    // The range is applied before other rules are checked. The record at 128 MiB would break the
    // 16 MiB limit, and the 7 written over a 2 at 0x11 would be a conflict, but both lie outside
    // their range and so do no harm. With :16 the 14 bytes after the data are fill without a
    // warning, as they are not a gap between data.
    expect_layouts({
        {"--range START:END: exactly that, what is not in the image as fill",
         "ihex",
         joined({ihex(0, 0x100, {1, 2, 3, 4}), ihex(0, 0x106, {5}), ihex_end}),
         {"--range", "0xfe:0x103", "--fill", "0"},
         {0, 0, 1, 2, 3},
         0xfe},
        {"--range far below the data: fill asked for, no warning",
         "ihex",
         joined({ihex(0, 0x100, {1, 2, 3, 4}), ihex_end}),
         {"--range", "0xf0:0x102"},
         [] {
             // The range starts 16 bytes below the data at 0x100 and ends before 0x102, so two
             // data bytes follow the fill. Fill ahead of the first data is not a gap either, hence
             // no warning for 16 of 18 bytes.
             std::vector<long long> v(16, 0xff);
             v.insert(v.end(), {1, 2});
             return v;
         }(),
         0xf0},
        {"--range START: runs to the image's last byte, :END from its lowest",
         "ihex",
         joined({ihex(0, 0x100, {1, 2, 3, 4}), ihex(0, 0x106, {5}), ihex_end}),
         {"--range", "0x102:"},
         {3, 4, 0xff, 0xff, 5},
         0x102},
        {"--range :END",
         "ihex",
         joined({ihex(0, 0x100, {1, 2, 3, 4}), ihex(0, 0x106, {5}), ihex_end}),
         {"--range", ":0x102"},
         {1, 2},
         0x100},
        {"--range in decimal keeps a fuse record 128 MiB away out",
         "ihex",
         joined({ihex(0, 0, {0x0c, 0x94}), ihex(4, 0, {0x08, 0x00}), ihex(0, 0, {0xde}), ihex_end}),
         {"--range", ":16"},
         {0x0c, 0x94, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         0},
        {"--range drops the records outside before their values are compared",
         "srec",
         joined({srec(1, 0x10, 2, {1, 2}), srec(1, 0x11, 2, {7}), srec(9, 0, 2)}),
         {"--range", "0x10:0x11"},
         {1},
         0x10},
    });
}

// The warning needs more than half of the array to be gaps between data. It names the start of the
// first gap and the end of the last one, and puts first the range that keeps the larger end.
TEST(Firmware, MostlyFillWarns) {
    expect_layouts({
        {"most of the array fill: a warning naming the gaps and the range for the larger end",
         "ihex",
         joined({ihex(0, 0, {0x0c, 0x94}), ihex(0, 0x40, {1, 2, 3, 4}), ihex(0, 0x48, {5}), ihex_end}),
         {},
         [] {
             // The array has 0x49 = 73 bytes. The gaps 0x02 to 0x3f and 0x44 to 0x47 hold 62 + 4 =
             // 66 of them, which is 90.4 %. Two data bytes lie below the first gap and one above
             // the last, so the lower range comes first. The four bytes at 0x40 count for neither
             // end.
             std::vector<long long> v(0x49, 0xff);
             v[0] = 0x0c, v[1] = 0x94, v[0x40] = 1, v[0x41] = 2, v[0x42] = 3, v[0x43] = 4, v[0x48] = 5;
             return v;
         }(),
         0,
         "in.fw: warning: 66 of 73 bytes (90.4 %) are fill (0xff) in gaps between 0x02 and 0x48: --range :0x02 keeps "
         "the data below them alone, --range 0x48: the data above\n"},
        {"most of the array fill, records out of order",
         "ihex",
         joined({ihex(0, 0x41, {6}), ihex(0, 0x40, {5}), ihex(0, 0, {1}), ihex_end}),
         {},
         [] {
             // 63 of 0x42 = 66 bytes are fill. That is 95.45 %, cut to 95.4 and not rounded. Two
             // bytes lie above the gap against one below, so this time the upper range comes
             // first, whatever the order of the records.
             std::vector<long long> v(0x42, 0xff);
             v[0] = 1, v[0x40] = 5, v[0x41] = 6;
             return v;
         }(),
         0,
         "in.fw: warning: 63 of 66 bytes (95.4 %) are fill (0xff) in gaps between 0x01 and 0x40: --range 0x40: keeps "
         "the data above them alone, --range :0x01 the data below\n"},
        {"exactly half the array fill: no warning",
         "ihex",
         joined({ihex(0, 0, {1}), ihex(0, 3, {2}), ihex_end}),
         {},
         {1, 0xff, 0xff, 2},
         0},
    });
}

// S1, S2 and S3 carry addresses of 2, 3 and 4 bytes and may be mixed in a file. A count record is
// checked against the data records before it, and a file without a termination record converts
// with a warning that names its last line.
TEST(Firmware, SRecordsAreLaidOutAlike) {
    const std::vector<unsigned> abc = {0xa, 0xb, 0xc};
    // A record is 4 + 2 * count characters long, which gives the 16, 12 and 18 of the first case.
    // In the case with a header, the S1 at 0x1008 has no data: it counts towards the 3 in the S5
    // record, but does not stretch the image, which ends at 0x1004. In the S28 and S37 case,
    // 0xfffffe to 0x01000003 makes six values, three of them fill.
    expect_layouts({
        {"S19 records of 16, 12 and 18 characters: line ends in either half of a 32-character step",
         "srec",
         joined({srec(1, 0, 2, {1, 2, 3}), srec(1, 3, 2, {4}), srec(1, 4, 2, {5, 6, 7, 8}), srec(9, 0, 2)}),
         {},
         {1, 2, 3, 4, 5, 6, 7, 8},
         0},
        {"S19 records under 16 digits, every hex digit in either case, in headers and data",
         "srec",
         joined({srec(0, 0x0123, 2, {0x45, 0x67}), srec(0, 0x89ab, 2, {0xcd, 0xef}),
                 lower(srec(0, 0x89ab, 2, {0xcd, 0xef})), srec(1, 0, 2, {0x9a, 0xf0}),
                 lower(srec(1, 2, 2, {0xbc, 0xde, 0x7f})), srec(9, 0, 2)}),
         {},
         {0x9a, 0xf0, 0xbc, 0xde, 0x7f},
         0},
        {"S19 with a header, a count and S9",
         "srec",
         joined({srec(0, 0, 2, {'b', 'o', 'o', 't'}), srec(1, 0x1000, 2, abc), srec(1, 0x1004, 2, {0xd}),
                 srec(1, 0x1008, 2), srec(5, 3, 2), srec(9, 0x1000, 2)}),
         {},
         {0xa, 0xb, 0xc, 0xff, 0xd},
         0x1000},
        {"S28 and S37, out of order, S6 and S8",
         "srec",
         joined({srec(3, 0x01000003, 4, {4}), srec(2, 0xfffffe, 3, {1, 2}), srec(6, 2, 3), srec(8, 0, 3)}),
         {"--fill", "0x00"},
         {1, 2, 0, 0, 0, 4},
         0xfffffe},
        {"a DOS end of file glued to the termination record",
         "srec",
         srec(1, 0, 2, {1, 2}) + "\r\n" + srec(9, 0, 2) + "\x1a",
         {},
         {1, 2},
         0},
        {"a DOS end of file on a line of its own",
         "srec",
         srec(1, 0, 2, {1, 2}) + "\r\n" + srec(9, 0, 2) + "\r\n\x1a",
         {},
         {1, 2},
         0},
        {"S37 and S7, lower case, CR LF",
         "srec",
         lower(srec(3, 0x80000000, 4, abc)) + "\r\n" + srec(7, 0, 4) + "\r\n",
         {},
         {0xa, 0xb, 0xc},
         0x80000000},
        {"no termination record: a warning",
         "srec",
         joined({srec(1, 0x10, 2, {9}), srec(5, 1, 2)}),
         {},
         {9},
         0x10,
         "in.fw:2: warning: no termination record (S7, S8 or S9) at the end: if the file was cut short, data is "
         "missing\n"},
    });
}

// With "-" as the input name the image is read from standard input, and messages call it <stdin>.
TEST(Firmware, StandardInput) {
    TempDir dir;
    Options options;
    options.input = joined({ihex(0, 0x8000, {0x42}), ihex_end});
    const Result r = run_tool(dir.path, {"--from", "ihex", "-", "out.c"}, options);
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(decode_values(read_text(dir / "out.c")), std::vector<long long>{0x42});
    options.input = ihex(0, 0x8000, {0x42}) + "\n";
    const Result cut = run_tool(dir.path, {"--from", "ihex", "-", "out.c"}, options);
    EXPECT_EQ(cut.status, failed);
    EXPECT_EQ(cut.err, lines("An exception occured: <stdin>:1: the file ends without an end-of-file record "
                             "(:00000001FF): it may have been cut short\n"));
}

// Refusals that name the line and leave the output alone.
TEST(Firmware, RefusesIntelHexRecordsThatAreMalformed) {
    const std::string data = ihex(0, 0x100, {1, 2, 3});  // :03010000010203F6
    // 42 digits: decoded 32 at a time where the CPU has vectors, so the faults sit in
    // each step and in the tail.
    const std::string wide = ihex(0, 0, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
    // Columns count from 1, as in the messages, so column 1 is the ":" and column 43 the last
    // checksum digit. The column must lie within 1 to 43; the length of the record does not
    // change.
    const auto wide_with = [&](std::size_t column, char c) {
        return wide.substr(0, column - 1) + c + wide.substr(column);
    };
    // A record needs 11 + 2 * count characters: 17 for 3 bytes, 43 for 16. Some inputs have two
    // faults and pin down which one is reported: ":gf" with 600 zeros names the bad digit, not the
    // length. Columns 5, 20 and 33 fall among the first 32 digits and 43 in the tail. After 17 + 1
    // + 65,518 characters the byte order mark stands exactly at 64 KiB, where it must not be
    // skipped.
    expect_refusals({
        {"ihex", joined({data, " " + data, ihex_end}),
         "2: the line does not start with \":\", as an Intel HEX record does"},
        {"ihex", joined({"0x3f, 0x40,"}), "1: the line does not start with \":\", as an Intel HEX record does"},
        // Ctrl-Z ends a file only as its last byte.
        {"ihex", ihex_end + "\x1a\n",
         "1: the record is longer than its byte count says: a count of 0x00 needs 11 "
         "characters, the record has 12"},
        {"ihex", joined({data + "\x1a", ihex_end}),
         "1: the record is longer than its byte count says: a count of 0x03 "
         "needs 17 characters, the record has 18"},
        {"ihex", joined({":x3010000010203F6", ihex_end}), "1: \"x\" at column 2 is not a hex digit"},
        {"ihex", joined({":gf" + std::string(600, '0'), ihex_end}), "1: \"g\" at column 2 is not a hex digit"},
        {"ihex", joined({":03010000010G03F6", ihex_end}), "1: \"G\" at column 13 is not a hex digit"},
        {"ihex", joined({":0301000001 0203F6", ihex_end}), "1: \" \" at column 12 is not a hex digit"},
        {"ihex", joined({wide_with(5, '-'), ihex_end}), "1: \"-\" at column 5 is not a hex digit"},
        {"ihex", joined({wide_with(20, '\x80'), ihex_end}), "1: \"\\x80\" at column 20 is not a hex digit"},
        {"ihex", joined({ihex(0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).substr(0, 34) + "x", ihex_end}),
         "1: \"x\" at column 35 is not a hex digit"},
        {"ihex", joined({wide_with(33, 'g'), ihex_end}), "1: \"g\" at column 33 is not a hex digit"},
        {"ihex", joined({wide_with(43, ':'), ihex_end}), "1: \":\" at column 43 is not a hex digit"},
        {"ihex", joined({wide_with(43, '9'), ihex_end}), "1: the checksum is 0x79, the record's bytes give 0x78"},
        {"ihex", joined({wide.substr(0, 40), ihex_end}),
         "1: the record is shorter than its byte count says: a count of 0x10 needs 43 characters, the record has 40"},
        {"ihex", joined({data, ":03010300010203", ihex_end}),
         "2: the record is shorter than its byte count says: a count of 0x03 needs 17 characters, the record has 15"},
        {"ihex", joined({":03010000010203F600", ihex_end}),
         "1: the record is longer than its byte count says: a count of 0x03 needs 17 characters, the record has 19"},
        {"ihex", joined({":", ihex_end}),
         "1: the record is shorter than its byte count says: a count of 0x00 needs 11 characters, the record has 1"},
        {"ihex", joined({data + "   x", ihex_end}),
         "1: the record is longer than its byte count says: a count of 0x03 needs 17 characters, the record has 21"},
        {"ihex", joined({":03010000010203F7", ihex_end}), "1: the checksum is 0xf7, the record's bytes give 0xf6"},
        {"ihex", joined({":03010000010204F4", ihex_end}), "1: the checksum is 0xf4, the record's bytes give 0xf5"},
        {"ihex", joined({data, ihex(6, 0, {1}), ihex_end}), "2: unknown record type 06 (Intel HEX has 00 to 05)"},
        {"ihex", joined({ihex(4, 0, {0, 1, 2}), ihex_end}),
         "1: an extended linear address record (type 04) must hold 2 bytes, this one holds 3"},
        {"ihex", joined({ihex(2, 0, {1}), ihex_end}),
         "1: an extended segment address record (type 02) must hold 2 bytes, this one holds 1"},
        {"ihex", joined({ihex(5, 0, {1, 2}), ihex_end}),
         "1: a start linear address record (type 05) must hold 4 bytes, this one holds 2"},
        {"ihex", joined({ihex(1, 0, {0}), ihex_end}),
         "1: an end-of-file record (type 01) must hold 0 bytes, this one holds 1"},
        {"ihex", joined({data, ihex_end, "", data}), "4: data after the end-of-file record on line 2"},
        {"ihex", joined({data, data}),
         "2: the file ends without an end-of-file record (:00000001FF): it may have "
         "been cut short"},
        {"ihex", data + std::string(65536 - data.size(), ' '),  // a line cut at the end of a read block
         "1: the file ends without an end-of-file record (:00000001FF): it may have been cut short"},
        {"ihex", "", "the file ends without an end-of-file record (:00000001FF): it may have been cut short"},
        {"ihex", "\xef\xbb\xbf",
         "the file ends without an end-of-file record (:00000001FF): it may have been cut short"},
        {"ihex",
         "\xef\xbb"
         "x" +
             ihex_end + "\n",  // not a byte order mark
         "1: the line does not start with \":\", as an Intel HEX record does"},
        {"ihex", data + "\n" + std::string(65518, '\n') + "\xef\xbb\xbf" + ihex_end + "\n",  // not the file's start
         "65520: the line does not start with \":\", as an Intel HEX record does"},
        {"ihex", std::string(65536 - 1024, '\n') + ":10000000" + std::string(1491, '0') + "\n" + ihex_end + "\n",
         "64513: the record is longer than its byte count says: a count of 0x10 needs 43 characters, the record has "
         "1500"},
        {"ihex", ":10000000" + std::string(2'000'000 * 2, '0') + "\n" + ihex_end + "\n",
         "1: the record is longer than its byte count says: a count of 0x10 needs 43 characters, the record has more "
         "than 1,024"},
        {"ihex", joined({":10000000" + std::string(1991, '0'), ihex_end}),
         "1: the record is longer than its byte count says: a count of 0x10 needs 43 characters, the record has 2000"},
    });
}

// Writing a byte again with the same value is accepted; another value is refused, naming the first
// address that differs and the line that wrote it first.
TEST(Firmware, RefusesWritesOverAnEarlierByte) {
    const std::string data = ihex(0, 0x100, {1, 2, 3});  // :03010000010203F6
    // Zeros, so that a byte written as 0x00 has to be told apart from one that was not written at
    // all.
    const std::vector<unsigned> zeros16(16, 0);
    // 42 digits: decoded 32 at a time where the CPU has vectors, so the faults sit in
    // each step and in the tail.
    const std::string wide = ihex(0, 0, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
    expect_refusals({
        {"ihex", joined({data, ihex(0, 0x80, {9}), ihex(0, 0xff, {0, 1, 7}), ihex_end}),
         "3: the record writes 0x07 to address 0x00000101, where line 1 wrote 0x02"},
        {"ihex", joined({ihex(0, 0x10, {1}), ihex(0, 0x10, {2}), ihex_end}),
         "2: the record writes 0x02 to address 0x00000010, where line 1 wrote 0x01"},
        {"ihex", joined({ihex(0, 0, zeros16), ihex(0, 4, {0, 0, 0, 0}), "", ihex(0, 8, {1}), ihex_end}),
         "4: the record writes 0x01 to address 0x00000008, where line 1 wrote 0x00"},
        // The line of a byte written by a run of records: after a blank line, after a
        // shorter record, in a longer one.
        {"ihex", joined({ihex(0, 0, zeros16), "", ihex(0, 0x10, zeros16), ihex(0, 0x15, {1}), ihex_end}),
         "4: the record writes 0x01 to address 0x00000015, where line 3 wrote 0x00"},
        {"ihex",
         joined({ihex(0, 0, zeros16), ihex(0, 0x10, std::vector<unsigned>(8, 0)), ihex(0, 0x18, zeros16),
                 ihex(0, 0x1a, {1}), ihex_end}),
         "4: the record writes 0x01 to address 0x0000001a, where line 3 wrote 0x00"},
        {"ihex", joined({ihex(0, 0, std::vector<unsigned>(8, 0)), ihex(0, 8, zeros16), ihex(0, 0x12, {1}), ihex_end}),
         "3: the record writes 0x01 to address 0x00000012, where line 2 wrote 0x00"},
        {"ihex", joined({ihex(0, 0x102, {3, 4}), ihex(0, 0x101, {5}), ihex(0, 0xfe, {0, 0, 0, 5, 6}), ihex_end}),
         "3: the record writes 0x06 to address 0x00000102, where line 1 wrote 0x03"},
        {"ihex",
         joined({wide, ihex(0, 0x10, std::vector<unsigned>(16, 0)), ihex(0, 0x20, std::vector<unsigned>(16, 0)),
                 ihex(0, 0x25, {1}), ihex_end}),
         "4: the record writes 0x01 to address 0x00000025, where line 3 wrote 0x00",
         false,
         {"--range", "0x18:"}},
        {"ihex",
         joined({ihex(0, 0, {9}), ihex(0, 0x10, zeros16), ihex(0, 0x15, {1}), ihex_end}),
         "3: the record writes 0x01 to address 0x00000015, where line 2 wrote 0x00",
         false,
         {"--range", "0x10:"}},
        {"srec", joined({srec(3, 0xfffffffe, 4, {1, 2}), srec(3, 0xffffffff, 4, {3})}),
         "2: the record writes 0x03 to address 0xffffffff, where line 1 wrote 0x02"},
        {"srec", joined({srec(2, 0x10, 3, {1, 2}), srec(3, 0x11, 4, {3})}),
         "2: the record writes 0x03 to address 0x00000011, where line 1 wrote 0x02"},
    });
}

// Three limits are tested: the last 32-bit address, 16 MiB of output, and a range that holds no
// data. An image that is too wide is parted at its widest gap, and the message offers a range for
// either side.
TEST(Firmware, RefusesImagesBeyondTheAddressesRangeOrFill) {
    const std::string data = ihex(0, 0x100, {1, 2, 3});  // :03010000010203F6
    // Data at 0x100 and at 0x01000100 spans 0x1000001 bytes, one more than 16 MiB. In the case
    // with three S3 records the widest gap lies between 0x1000 and 0x02000000, so the lower range
    // runs to 0x1001 and takes in both small pieces. The strict case has 4 data bytes in 0x100 to
    // 0x180: 125 of 129 are fill, a warning turned into a refusal.
    expect_refusals({
        {"srec", joined({srec(3, 0xfffffffa, 4, {1, 2, 3, 4}), srec(3, 0xfffffffe, 4, {5, 6, 7, 8})}),
         "2: the record runs past the last address, 0xffffffff, to 0x100000001"},
        {"ihex", joined({data, ihex(4, 0, {0x08, 0x00}), ihex(0, 0, {0xff}), ihex_end}),
         "3: the image would span more than 16 MiB once its gaps are filled: its lowest address is 0x00000100 "
         "(line 1), its highest 0x08000000 (line 3); keep one of its two parts with --range 0x00000100:0x00000103 or "
         "--range 0x08000000:0x08000001"},
        {"ihex", joined({ihex(4, 0, {0xff, 0xff}), ihex(0, 0xfffe, {1, 2, 3}), ihex_end}),
         "2: the record runs past the last address, 0xffffffff, to 0x100000000"},
        {"ihex", joined({data, data, ihex(4, 0, {0x01, 0x00}), ihex(0, 0x100, {9}), ihex(0, 0x100, {9}), ihex_end}),
         "4: the image would span more than 16 MiB once its gaps are filled: its lowest address is 0x00000100 "
         "(line 1), its highest 0x01000100 (line 4); keep one of its two parts with --range 0x00000100:0x00000103 or "
         "--range 0x01000100:0x01000101"},
        // the widest gap parts it, records in any order
        {"srec", joined({srec(3, 0x2000000, 4, {7}), srec(3, 0x10, 4, {1, 2}), srec(3, 0x1000, 4, {3})}),
         "1: the image would span more than 16 MiB once its gaps are filled: its lowest address is 0x00000010 "
         "(line 2), its highest 0x02000000 (line 1); keep one of its two parts with --range 0x00000010:0x00001001 or "
         "--range 0x02000000:0x02000001"},
        {"ihex",
         joined({data, ihex_end}),
         "--range 0x200: keeps no byte of the image, which spans 0x00000100 to 0x00000102",
         false,
         {"--range", "0x200:"}},
        {"ihex",
         joined({data, ihex_end}),
         "--range :0x100 keeps no byte of the image, which spans 0x00000100 to 0x00000102",
         false,
         {"--range", ":0x100"}},
        {"ihex",
         joined({ihex(0, 0x40), ihex_end}),
         "--range 0:16 keeps no byte of the image, which holds no data",
         false,
         {"--range", "0:16"}},
        {"ihex",
         joined({data, ihex_end}),
         "--range 0:0x1000001 keeps more than 16 MiB: from 0x00000000 to 0x01000000",
         false,
         {"--range", "0:0x1000001"}},
        {"ihex", joined({data, ihex(0, 0x180, {1}), ihex_end}),
         "125 of 129 bytes (96.8 %) are fill (0xff) in gaps between 0x103 and 0x180: --range :0x103 keeps the data "
         "below them alone, --range 0x180: the data above",
         true},
        {"srec", joined({srec(3, 0xfffffffe, 4, {1, 2, 3})}),
         "1: the record runs past the last address, 0xffffffff, to 0x100000000"},
    });
}

// The leading "S" must be upper case and stand in the first column; an indented record is refused
// too.
TEST(Firmware, RefusesSRecordsThatAreMalformed) {
    // Lengths follow from 4 + 2 * count: a count of 0x04 needs 12 characters, 0x13 needs 42.
    // srec() with an address width that does not suit the type builds records that agree with
    // their own count and checksum, so the minimum or exact size for the type is what refuses
    // them. For the record at 0x1234 the bytes add up to 0x14A, and the complement of 4A is B5.
    expect_refusals({
        {"srec", joined({srec(1, 0, 2, {1}), "  S104000001FA"}),
         "2: the line does not start with \"S\", as an S-record does"},
        {"srec", joined({"s104000001FA"}), "1: the line does not start with \"S\", as an S-record does"},
        {"srec", joined({"S40300FC"}), "1: unknown record type \"S4\" (S-records have S0 to S3 and S5 to S9)"},
        {"srec", joined({"SX0300FC"}), "1: unknown record type \"SX\" (S-records have S0 to S3 and S5 to S9)"},
        {"srec", joined({"S\r1040000"}), "1: unknown record type \"S\\x0d\" (S-records have S0 to S3 and S5 to S9)"},
        {"srec", joined({"S1"}), "1: the record is too short to hold its type and byte count"},
        {"srec", joined({"S104000001FB"}), "1: the checksum is 0xfb, the record's bytes give 0xfa"},
        {"srec", joined({"S103"}),
         "1: the record is shorter than its byte count says: a count of 0x03 needs 10 characters, the record has 4"},
        {"srec", "S1040000",
         "1: the record is shorter than its byte count says: a count of 0x04 needs 12 characters, the record has 8"},
        {"srec", joined({"S1040000"}),
         "1: the record is shorter than its byte count says: a count of 0x04 needs 12 characters, the record has 8"},
        {"srec", joined({"S1040000z1FA"}), "1: \"z\" at column 9 is not a hex digit"},
        {"srec", joined({srec(1, 0, 1)}),
         "1: an S1 record must hold at least 3 bytes (2 of address and the checksum), this one holds 2"},
        {"srec", joined({srec(0, 0, 1)}),
         "1: an S0 record must hold at least 3 bytes (2 of address and the checksum), this one holds 2"},
        {"srec", joined({srec(5, 1, 3)}),
         "1: an S5 record must hold 3 bytes (2 of address and the checksum), this one holds 4"},
        {"srec", "S1130000" + std::string(70'000, '0') + "\n",
         "1: the record is longer than its byte count says: a count of 0x13 needs 42 characters, the record has more "
         "than 1,024"},
        {"srec", joined({srec(9, 0, 4)}),
         "1: an S9 record must hold 3 bytes (2 of address and the checksum), this "
         "one holds 5"},
        {"srec", joined({"S10400001:E1"}), "1: \":\" at column 10 is not a hex digit"},
        {"srec", joined({srec(1, 0x1234, 2, {0x80, 0x7f}).substr(0, 12) + "00"}),
         "1: the checksum is 0x00, the record's bytes give 0xb5"},
        {"srec", joined({srec(1, 0, 2, {1}), srec(1, 1, 2, {2}), srec(5, 1, 2), srec(9, 0, 2)}),
         "3: the record count says 1 data records, but 2 came before it"},
        {"srec", joined({srec(1, 0, 2, {1}), srec(9, 0, 2), srec(1, 1, 2, {2})}),
         "3: data after the termination record on line 2"},
        {"srec", joined({srec(1, 0, 2, {1}), srec(5, 1, 2)}),
         "2: no termination record (S7, S8 or S9) at the end: if the file was cut short, data is missing", true},
    });
}

// Each character next to the hex digits' ranges, in a record of eight digits after
// its count (decoded as one 64-bit word).
TEST(Firmware, RefusesEachCharacterNextToTheHexDigits) {
    std::vector<Refusal> cases;
    // "/" and ":" enclose the digits, "@" and "G" the capitals, "`" and "g" the small letters. The
    // last four are control characters or bytes beyond ASCII; 0xb0 is "0" with its top bit set,
    // which a decoder that drops that bit would accept.
    for (const char c : {'/', ':', '@', '`', 'G', 'g', '\x1f', '\x7f', '\xb0', '\xff'}) {
        // Plain char may be signed. Without this cast 0xb0 would be negative, and widening it for
        // hex_digits would print a row of F digits before the B0.
        const auto byte = static_cast<unsigned char>(c);
        // Count 4 needs 12 characters and the record has 12, so the bad digit at column 9 is what
        // gets reported. A printable character is quoted as it is, any other as \x and two
        // lower-case digits; lower() leaves the backslash in front alone.
        cases.push_back({"srec", joined({std::string("S1040000") + c + "1FA"}),
                         "1: \"" +
                             (byte >= 0x20 && byte < 0x7f ? std::string(1, c) : lower("\\x" + hex_digits(byte, 2))) +
                             "\" at column 9 is not a hex digit"});
    }
    expect_refusals(cases);
}

// A record cut short after every number of digits up to 32: the digits read are all
// checked, up to the last, before the length.
TEST(Firmware, RefusesARecordCutShortAfterEachDigit) {
    // 42 digits: decoded 32 at a time where the CPU has vectors, so the faults sit in
    // each step and in the tail.
    const std::string wide = ihex(0, 0, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
    std::vector<Refusal> cases;
    // Digits without the ":": the count, offset and type, then 13 of the 16 data bytes.
    const std::string wide_digits = wide.substr(1, 34);
    // Starts at 2, since the length a record needs is known once both count digits are there. Odd
    // numbers of digits are included, which cut a byte in half.
    for (std::size_t digits = 2; digits <= 34; ++digits) {
        const std::string cut = ":" + wide_digits.substr(0, digits);
        cases.push_back({"ihex", joined({cut, ihex_end}),
                         "1: the record is shorter than its byte count says: a count of 0x10 needs 43 characters, "
                         "the record has " +
                             std::to_string(digits + 1)});
        // The last digit kept is replaced by "g", so the record is both too short and badly
        // spelled, and the digit must win. With 2 digits that is ":1g", a fault at column 3 in the
        // count itself.
        cases.push_back({"ihex", joined({cut.substr(0, digits) + "g", ihex_end}),
                         "1: \"g\" at column " + std::to_string(digits + 1) + " is not a hex digit"});
    }
    expect_refusals(cases);
}

// An image of 16 MiB once its gaps are filled is the largest taken, by its records or
// by a range (one more is refused above).
TEST(Firmware, SixteenMiBAtMost) {
    TempDir dir;
    // The data bytes sit at 0x100 and 0x010000ff. Counting both ends that is 0x1000000 bytes,
    // exactly 16 MiB.
    write_text(dir / "in.hex", joined({ihex(0, 0x100, {1}), ihex(4, 0, {0x01, 0x00}), ihex(0, 0xff, {2}), ihex_end}));
    // The source is not read back: the size line and the warnings are what is checked, so the
    // output may go to a device where one can be made.
    const std::string output = make_device(dir / "null", 3) ? "null" : "out.c";  // 100 MB of source
    // First the image's own ends give the size, then a range that names the same 16 MiB. Both must
    // give the same output.
    for (const std::vector<std::string>& range : {std::vector<std::string>{}, {"--range", "0x100:0x1000100"}}) {
        std::vector<std::string> args = {"--from", "ihex", "in.hex", output};
        args.insert(args.begin(), range.begin(), range.end());
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.out, lines("Size: 16777216 bytes.\n"));
        // The shorter address is padded to the width of the longer one, hence 0x0000101. One data
        // byte lies at either end, and on a tie the range for the data above comes first.
        EXPECT_EQ(r.err, lines("in.hex: warning: 16,777,214 of 16,777,216 bytes (99.9 %) are fill (0xff) in gaps "
                               "between 0x0000101 and 0x10000FF: --range 0x10000FF: keeps the data above them alone, "
                               "--range :0x0000101 the data below\n"
                               "in.hex: warning: packed: 16,777,216 bytes do not fit __hugeflash (at most "
                               "8,388,608)\n"));
    }
}

// Lines are read in blocks: a record across a block's end reads as any other, and a
// fault far down names its own line.
TEST(Firmware, LinesAcrossReadBlocks) {
    std::string input;
    std::vector<long long> values;
    // 8,000 records of 43 characters and a line end make about 350 KB of text. CR LF after every
    // third one varies the line length, so that block ends fall at different places in a record.
    for (unsigned i = 0; i < 8000; ++i) {
        std::vector<unsigned> data(16);
        for (unsigned k = 0; k < 16; ++k) data[k] = (i * 7 + k) & 0xff;
        values.insert(values.end(), data.begin(), data.end());
        input += ihex(0, (i * 16) & 0xffff, data) + (i % 3 == 0 ? "\r\n" : "\n");
        // An offset has 16 bits, so the address is carried on by an extended linear address
        // record. At i = 4095 the offset is 0xfff0 and the record holds 65536 >> 16 = 1, which
        // puts the next data at 0x10000. The 128,000 bytes cross one such boundary.
        if ((i * 16 & 0xffff) == 0xfff0) input += ihex(4, 0, {0, (i * 16 + 16) >> 16}) + "\n";
    }
    TempDir dir;
    write_text(dir / "in.hex", input + ihex_end + "\n");
    const Result r = run_tool(dir.path, {"--from", "ihex", "in.hex", "out.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_TRUE(decode_values(read_text(dir / "out.c")) == values);

    // Counted from the text, since the extended address record takes a line of its own. The record
    // added next is thus on line_count + 1.
    const auto line_count = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
    // The bytes 01 00 00 00 01 add up to 2, so the checksum should be FE and not FF.
    write_text(dir / "bad.hex", input + ":0100000001FF\n" + ihex_end + "\n");
    const Result bad = run_tool(dir.path, {"--from", "ihex", "bad.hex", "out.c"});
    EXPECT_EQ(bad.err, lines("An exception occured: bad.hex:" + std::to_string(line_count + 1) +
                             ": the checksum is 0xff, the record's bytes give 0xfe\n"));

    // A line longer than a block: whitespace after the record is allowed, anything else is not.
    const std::string spaces(100'000, ' ');
    // The spaces alone are longer than 64 KiB, so the end of this line is read in another block
    // than its record.
    write_text(dir / "spaces.hex", input + ihex_end + spaces + "\n");
    EXPECT_EQ(run_tool(dir.path, {"--from", "ihex", "spaces.hex", "out.c"}).status, 0);
    // One character behind the spaces makes the record too long. The message gives no counts for a
    // line of this kind.
    write_text(dir / "tail.hex", input + ihex_end + spaces + "x\n");
    const Result tail = run_tool(dir.path, {"--from", "ihex", "tail.hex", "out.c"});
    EXPECT_EQ(tail.err, lines("An exception occured: tail.hex:" + std::to_string(line_count + 1) +
                              ": the record is longer than its byte count says\n"));
    // ...the records after such a line are read as any other...
    write_text(dir / "padded.hex", ihex(0, 0, {7}) + spaces + "\n" + ihex_end + "\n");
    const Result padded = run_tool(dir.path, {"--from", "ihex", "padded.hex", "out.c"});
    ASSERT_EQ(padded.status, 0) << shown(padded);
    EXPECT_EQ(decode_values(read_text(dir / "out.c")), std::vector<long long>{7});
    // ...and a fault in its first block, a later one, or the last, without a line end, is found.
    for (const std::string& line : {ihex_end + std::string(3000, ' ') + "x" + spaces + "\n",
                                    ihex_end + std::string(65625, ' ') + "x" + spaces + "\n"}) {
        // The "x" is at index 3,011 in the first line and at 65,636, past the first 64 KiB, in the
        // second. In both, a long run of spaces follows it, so a check of the line's last
        // character alone would not find it.
        write_text(dir / "cut.hex", line);
        const Result cut = run_tool(dir.path, {"--from", "ihex", "cut.hex", "out.c"});
        EXPECT_EQ(cut.err, lines("An exception occured: cut.hex:1: the record is longer than its byte count says\n"));
    }
    // Here the fault is the very last byte of the file, with no line end behind it to close the
    // line.
    write_text(dir / "last.hex", ihex_end + spaces + "x");
    const Result last = run_tool(dir.path, {"--from", "ihex", "last.hex", "out.c"});
    EXPECT_EQ(last.err, lines("An exception occured: last.hex:1: the record is longer than its byte count says\n"));
}

// The README's example: a few bytes of a boot loader, written by objcopy.
TEST(Firmware, ShippedExample) {
    const fs::path examples = fs::path(HEXROLL_SOURCE_DIR) / "examples";
    TempDir dir;
    const Result r = run_tool(
        dir.path, {"--from", "ihex", "-n", "boot", "--header", "boot.h", (examples / "boot.hex").string(), "boot.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 24 bytes.\n"));
    // The shipped source must be exactly what the tool writes now, so a change to the output
    // format means writing examples/boot.c anew.
    EXPECT_EQ(read_text(dir / "boot.c"), lines(read_text(examples / "boot.c")));
    const std::string header =
        "/* Array size: 24 bytes. */\n#ifndef HEXROLL_boot_H\n#define HEXROLL_boot_H\n\n#define BOOT_SIZE 24\n"
        "#define BOOT_ADDRESS 0x1F800UL\n\nextern char __hugeflash boot_ [BOOT_SIZE];\n"
        "extern char __hugeflash *boot;\n\n#endif\n";
    EXPECT_EQ(read_text(dir / "boot.h"), lines(header));
    // The README has to quote this header word for word; a change to the header's layout has to be
    // made there as well.
    EXPECT_NE(read_text(fs::path(HEXROLL_SOURCE_DIR) / "README.md").find(header), std::string::npos)
        << "the README shows another header";
#ifdef HEXROLL_OBJCOPY
    // The fixture is what objcopy makes of the bytes.
    std::string bytes;
    // The bytes are taken from the generated source, so the comparison goes full circle: from
    // Intel HEX to C, to binary, and through objcopy back to Intel HEX.
    for (const long long value : decode_values(read_text(dir / "boot.c"))) bytes += static_cast<char>(value);
    write_text(dir / "boot.bin", bytes);
    // A raw binary has no addresses and would start at 0, so objcopy is told to move it to the
    // example's address.
    const Result made = run_process(dir.path, {HEXROLL_OBJCOPY, "-I", "binary", "-O", "ihex", "--change-addresses",
                                               "0x1F800", "boot.bin", "made.hex"});
    ASSERT_EQ(made.status, 0) << shown(made);
    EXPECT_EQ(read_text(dir / "made.hex"), read_text(examples / "boot.hex"));
#endif
}

// doc/inputs.md's second chip's firmware: the header it shows, and its read-back loop,
// compiled on the host with the memory attribute defined away, sends the image page by
// page and finds its CRC; and the fill warning it quotes, for a loader far from the rest.
TEST(Firmware, SecondChipExample) {
    const std::string doc = read_text(fs::path(HEXROLL_SOURCE_DIR) / "doc" / "inputs.md");
    TempDir dir;
    // The 24 bytes of the example are padded to one page of 256, and the two bytes of the CRC-16
    // follow, high byte first.
    const Result r = run_tool(
        dir.path, {"--from", "ihex", "-n", "boot", "--header", "boot.h", "--pad-to", "256", "--crc", "crc16-xmodem",
                   "--crc-append", "be", (fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.hex").string(), "boot.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    std::string header = read_text(dir / "boot.h");
    header.erase(std::remove(header.begin(), header.end(), '\r'), header.end());  // CR LF on Windows
    // The fences are part of the search text, so the code block in the document must hold this
    // header and nothing else.
    EXPECT_NE(doc.find("```c\n" + header + "```"), std::string::npos) << header;
#ifdef HEXROLL_CC
    // Picks out the code block with the read-back loop by its first lines. Changing its includes
    // in the document means changing them here.
    const std::string opening = "```c\n#include <stdint.h>\n#include \"boot.h\"\n";
    const auto begin = doc.find(opening);
    ASSERT_NE(begin, std::string::npos);
    // The 4 skips "```c" and leaves the line end after it. The search for the closing fence starts
    // at the same place, or it would find the opening one again.
    write_text(dir / "loop.c", doc.substr(begin + 4, doc.find("```", begin + 4) - begin - 4));
    // The other chip: what it is sent, page by page, must be the image.
    write_text(
        dir / "main.c",
        "#include <stdint.h>\n#include <stdio.h>\n#include \"boot.h\"\nint send_boot_loader(void);\n"
        "static uint32_t next = BOOT_ADDRESS;\nstatic int same = 1;\n"
        "void program_page(uint32_t address, const uint8_t *bytes) {\n"
        "    for (int i = 0; i < 256; ++i) same = same && bytes[i] == (uint8_t)boot[address - BOOT_ADDRESS + i];\n"
        "    same = same && address == next;\n    next += 256;\n}\n"
        "int main(void) { int crc = send_boot_loader(); printf(\"%d %d %lx\\n\", crc, same, (unsigned long)next); "
        "return 0; }\n");
    // -Werror makes a warning in the documented loop fail the test. -D__hugeflash= removes the
    // memory attribute, which a host compiler does not know, and -funsigned-char lets image bytes
    // of 0x80 and above keep their value in a plain char.
    const Result built =
        run_process(dir.path, {HEXROLL_CC, "-std=c99", "-Wall", "-Wextra", "-Werror", "-Wno-unknown-pragmas",
                               "-funsigned-char", "-D__hugeflash=", "-o", "send", "loop.c", "main.c", "boot.c"});
    ASSERT_EQ(built.status, 0) << shown(built);
    const Result sent = run_process(dir.path, {(dir / "send").string()});
    // The loop's result of 1, then 1 for pages that matched and came in order, then the next
    // address expected: 0x1f800 plus one page of 256 is 0x1f900.
    EXPECT_EQ(sent.out, "1 1 1f900\n");
#endif
    std::vector<unsigned> loader(0x200);
    // 37 is odd, so its multiples run through the 256 byte values before they repeat.
    for (unsigned i = 0; i < loader.size(); ++i) loader[i] = (i * 37) & 0xff;
    // Two bytes at address 0, then the upper address half 1 for the loader: offset 0xfc00 becomes
    // 0x1fc00, far from the rest.
    std::vector<std::string> records = {ihex(0, 0, {0x0c, 0x94}), ihex(4, 0, {0, 1})};
    // Steps of 16 bytes; the loader's size must be a multiple of 16, or the last slice would run
    // past its end.
    for (unsigned at = 0; at < loader.size(); at += 16)
        records.push_back(ihex(0, 0xfc00 + at, std::vector<unsigned>(loader.begin() + at, loader.begin() + at + 16)));
    records.push_back(ihex_end);
    write_text(dir / "boot.hex", joined(records));
    const Result warned = run_tool(dir.path, {"--from", "ihex", "boot.hex", "boot.c"});
    ASSERT_EQ(warned.status, 0) << shown(warned);
    // The warning's own line end is cut off and plain ones put around it, so it must stand in the
    // document as a line by itself.
    EXPECT_NE(doc.find("\n" + warned.err.substr(0, warned.err.size() - nl().size()) + "\n"), std::string::npos)
        << warned.err;
}

#ifdef HEXROLL_SREC_CAT
// Goes through unsigned char so that 0xff becomes 255, as decode_values gives it, and not -1 where
// char is signed.
std::vector<long long> unsigned_bytes(const std::string& text) {
    std::vector<long long> values;
    for (const char c : text) values.push_back(static_cast<unsigned char>(c));
    return values;
}

// Random images for srec_cat to write: a few pieces with gaps between them, within
// what the format can address, now and then around a 64 KiB boundary.
struct Piece {
    // Where the piece's first byte goes.
    std::uint64_t address;
    // Holds at least one byte as random_pieces makes it, and the code that picks an address inside
    // a piece relies on that.
    std::string bytes;
};

// Returns one to five pieces in address order that do not overlap and end at or below `limit`.
// fill_warning and the choice of a range in the test depend on that order.
std::vector<Piece> random_pieces(std::mt19937& rng, std::uint64_t limit) {
    const auto number = [&](std::uint64_t low, std::uint64_t high) {
        // Both ends are included, so number(0, 2) is 0, 1 or 2.
        return std::uniform_int_distribution<std::uint64_t>(low, high)(rng);
    };
    // The largest span is 2 MiB, well below the tool's limit of 16 MiB. It is also held to
    // `limit`, which keeps the subtraction for the base from wrapping: S19 with its 64 KiB gets at
    // most 0x10000.
    const std::uint64_t span =
        std::min<std::uint64_t>(limit, std::vector<std::uint64_t>{0x300, 0x30000, 0x200000}[number(0, 2)]);
    std::uint64_t base = number(0, limit - span);
    // About one time in three the base moves to just under a 64 KiB boundary, so that pieces may
    // cross it: 0x23456 becomes 0x20000 less 1 to 0x100. The test for more than 0x10000 keeps the
    // result from going below zero, and as the base moves down, the span still fits under the
    // limit.
    if (number(0, 2) == 0 && base > 0x10000) base = (base & ~std::uint64_t{0xffff}) - number(1, 0x100);
    std::vector<std::uint64_t> starts;
    for (auto count = number(1, 5); count-- > 0;) starts.push_back(base + number(0, span - 1));
    std::sort(starts.begin(), starts.end());
    // Two equal starts would leave no room for the first piece. unique() finds neighbours alone,
    // so it needs the sort before it.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The room ends at the next start, or at the end of the span for the last piece. That
        // keeps pieces from overlapping, and it is at least 1 because the starts differ.
        const std::uint64_t room = (i + 1 < starts.size() ? starts[i + 1] : base + span) - starts[i];
        // Bounds the size of a piece, and so the time a case takes, even in the widest span.
        const std::uint64_t most = std::min<std::uint64_t>(room, 40000);
        // One time in four the piece takes all it may. Where the bound does not cut it short it
        // then touches the next piece, the case of adjacent data without a gap.
        const std::uint64_t size = number(0, 3) == 0 ? most : number(1, most);  // the first: often up to the next
        Piece piece{starts[i], {}};
        for (std::uint64_t k = 0; k < size; ++k) piece.bytes += static_cast<char>(number(0, 255));
        pieces.push_back(piece);
    }
    return pieces;
}

// The warning for an image whose gaps are most of the array [low, high), of the
// pieces (in address order, apart) clipped to it; empty when there is none.
std::string fill_warning(const std::string& name, const std::vector<Piece>& pieces, std::uint64_t low,
                         std::uint64_t high, unsigned fill) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // data, adjacent pieces merged
    for (const Piece& piece : pieces) {
        // The piece is cut to the range, and one that lies wholly outside is skipped: its begin is
        // then not below its end.
        const std::uint64_t begin = std::max(piece.address, low);
        const std::uint64_t end = std::min(piece.address + piece.bytes.size(), high);
        if (begin >= end) continue;
        // Pieces that touch count as one run. Kept apart, they could make the first or last gap
        // look empty and put the wrong addresses in the message.
        if (!runs.empty() && runs.back().second == begin) {
            runs.back().second = end;
        } else {
            runs.emplace_back(begin, end);
        }
    }
    std::uint64_t gaps = 0;
    // Just the space between runs counts. Fill before the first or after the last one was asked
    // for by the range and gives no warning.
    for (std::size_t i = 1; i < runs.size(); ++i) gaps += runs[i].first - runs[i - 1].second;
    const std::uint64_t span = high - low;
    // Exactly half gives no warning. Going on also means that there is a gap, and so at least two
    // runs, which the uses of front() and back() below need.
    if (gaps * 2 <= span) return "";
    // Where the data below the first gap ends; as an exclusive END it keeps exactly that data.
    const std::uint64_t first = runs.front().second;
    const std::uint64_t last = runs.back().first;
    // Both addresses get the width of the longer one: 2 and 0x48 print as 0x02 and 0x48.
    const int digits = static_cast<int>(hex_digits(std::max(first, last), 1).size());
    const auto address = [&](std::uint64_t a) { return "0x" + hex_digits(a, digits); };
    const auto thousands = [](std::uint64_t n) {
        std::string text = std::to_string(n);
        // Commas go in from the right, so the places still to come do not shift: 16777214 becomes
        // 16777,214 and then 16,777,214.
        for (auto at = text.size(); at > 3; at -= 3) text.insert(at - 3, ",");
        return text;
    };
    // Whole division cuts the figure instead of rounding it: 66 * 1000 / 73 is 904, printed as
    // 90.4.
    const std::uint64_t tenths = gaps * 1000 / span;
    // Compares the size of the last run with that of the first. On a tie the data above is named
    // first.
    const bool above = runs.back().second - last >= first - runs.front().first;
    // lower() skips its first character, so an "x" is put there and then replaced by "0x". The
    // fill value comes out in lower case, 0xff, while the addresses stay in upper case.
    return name + ": warning: " + thousands(gaps) + " of " + thousands(span) + " bytes (" +
           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %) are fill (" +
           lower("x" + hex_digits(fill, 2)).replace(0, 1, "0x") + ") in gaps between " + address(first) + " and " +
           address(last) +
           (above ? ": --range " + address(last) + ": keeps the data above them alone, --range :" + address(first) +
                        " the data below"
                  : ": --range :" + address(first) + " keeps the data below them alone, --range " + address(last) +
                        ": the data above") +
           "\n";
}

#endif

// The parameter is the seed for the random images, so a failing set can be run again by itself.
class AgainstSrecCat : public ::testing::TestWithParam<unsigned> {};

// In each round srec_cat writes an image, the test may reorder its records, and then srec_cat and
// hexroll convert the same file. The bytes, the size, address and CRC in the header, and the
// warnings must agree.
TEST_P(AgainstSrecCat, SameBytes) {
#ifndef HEXROLL_SREC_CAT
    // Reports the test as skipped, so that a run without srec_cat does not look like one that
    // passed.
    GTEST_SKIP() << "srec_cat not found (Debian: srecord)";
#else
    const unsigned seed = GetParam();
    // The random draws come from this one generator, so adding, removing or moving a draw changes
    // the cases after it. A seed gives the same cases again just with the same standard library,
    // as the standard leaves the distributions' algorithm open.
    std::mt19937 rng(seed);
    const auto number = [&](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(rng);
    };
    const struct {
        std::string name, format, from, address_length;
        // One past the highest address the kind can hold.
        std::uint64_t limit;
    } kinds[] = {
        {"ihex linear", "-intel", "ihex", "4", std::uint64_t{1} << 32},
        {"ihex segments", "-intel", "ihex", "3", 0x100000},
        {"S19", "-motorola", "srec", "2", 0x10000},
        {"S28", "-motorola", "srec", "3", 0x1000000},
        {"S37", "-motorola", "srec", "4", std::uint64_t{1} << 32},
    };
    // Either number is a multiple of five, so the kinds get equal shares: two rounds each, or
    // eight.
    const int cases = windows_tool() ? 10 : 40;
    for (int index = 0; index < cases; ++index) {
        const auto& kind = kinds[index % 5];
        const std::vector<Piece> pieces = random_pieces(rng, kind.limit);
        const unsigned fill = std::vector<unsigned>{0xff, 0x00, number(0, 255)}[number(0, 2)];
        // 250 is the most that fits an S3 record: with 4 bytes of address and the checksum it
        // makes 255, the largest count one byte can hold.
        const std::string block = std::to_string(std::vector<unsigned>{8, 16, 32, 64, 250}[number(0, 4)]);
        const bool crlf = number(0, 2) == 0;
        const bool start_address = number(0, 1) == 0;
        const bool out_of_order = number(0, 1) == 0;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(index) + ": " + kind.name + ", fill " +
                     std::to_string(fill) + ", block " + block + (crlf ? ", CR LF" : "") +
                     (out_of_order ? ", out of order" : "") + (start_address ? ", start address" : ""));
        TempDir dir;

        // srec_cat writes the pieces: all at once, or for Intel HEX out of order, one
        // file per piece, highest first, joined with one end record.
        const auto write = [&](std::size_t first, std::size_t last, const std::string& name) {
            std::vector<std::string> argv = {HEXROLL_SREC_CAT};
            for (std::size_t i = first; i < last; ++i) {
                const std::string bin = "piece" + std::to_string(i) + ".bin";
                write_text(dir / bin, pieces[i].bytes);
                // The piece files are raw binary and have no addresses, so the offset puts each in
                // its place.
                argv.insert(argv.end(), {bin, "-binary", "-offset", std::to_string(pieces[i].address)});
            }
            argv.insert(argv.end(), {"-o", name, kind.format, "-address-length=" + kind.address_length,
                                     "-output-block-size=" + block});
            if (crlf) argv.emplace_back("-crlf");
            // For S-records this also decides whether the file has a termination record; the
            // warning expected at the end depends on it.
            if (start_address) argv.emplace_back("-execution-start-address=" + std::to_string(pieces[0].address));
            const Result written = run_process(dir.path, argv);
            // An ASSERT can't be used here: it returns without a value, and this lambda returns a
            // string.
            if (written.status != 0) throw std::runtime_error("srec_cat failed: " + shown(written));
            return read_text(dir / name);
        };
        const std::string name = "image" + std::string(kind.from == "ihex" ? ".hex" : ".srec");
        std::string image;
        // An Intel HEX data record depends on the extended address record before it, so its lines
        // can't be shuffled as those of S-records can. Whole files are joined instead.
        if (kind.from == "ihex" && out_of_order) {
            const std::string end = ihex_end + (crlf ? "\r\n" : "\n");
            for (std::size_t i = pieces.size(); i-- > 0;) {
                std::string part = write(i, i + 1, "part.hex");
                // The end record is cut off each part, since data after one is refused. The check
                // makes sure that it is the end record that gets cut.
                ASSERT_EQ(part.substr(part.size() - end.size()), end);
                image += part.substr(0, part.size() - end.size());
            }
            image += end;
            write_text(dir / name, image);
        } else {
            image = write(0, pieces.size(), name);
            if (out_of_order) {  // S-records stand alone: shuffle the data records
                std::vector<std::string> records;
                std::istringstream in(image);
                // getline takes the LF and leaves a CR in place, so adding "\n" restores either
                // kind of line end.
                for (std::string record; std::getline(in, record);) records.push_back(record + "\n");
                // The search starts behind the first record, the S0 header. The first type digit
                // from 5 up, a count or a termination, ends the data.
                const auto data_end =
                    std::find_if(records.begin() + 1, records.end(), [](const std::string& r) { return r[1] >= '5'; });
                // The later half first, and a few records swapped (srec_cat takes long over a full shuffle).
                const auto data_count = static_cast<unsigned>(data_end - records.begin() - 1);
                // With five data records the order becomes 3, 4, 5, 1, 2; a single one stays where
                // it is.
                std::rotate(records.begin() + 1, records.begin() + 1 + data_count / 2, data_end);
                // The indices run from 1 to data_count, which leaves the header and the closing
                // records in place.
                for (int swap = 0; swap < 10; ++swap)
                    std::swap(records[number(1, data_count)], records[number(1, data_count)]);
                image.clear();
                for (const std::string& record : records) image += record;
                write_text(dir / name, image);
            }
        }

        // ...and converts them to binary with the same fill, perhaps over a range of
        // addresses (both ends, its start or its end), padded to whole pages from a
        // page-aligned start, with a CRC-32 appended.
        const unsigned range_kind = number(0, 3);  // none, both ends, START:, :END
        const bool pad = number(0, 2) == 0;
        const bool crc = number(0, 2) == 0;
        // A power of two from 2 to 4096; the mask that aligns the start relies on it.
        const std::uint64_t page = std::uint64_t{1} << number(1, 12);  // srec_cat pads to 2 or more
        const Piece& inside = pieces[number(0, static_cast<unsigned>(pieces.size() - 1))];
        // An address that holds data. The range is built around it, since one without any data
        // would be refused.
        const std::uint64_t kept = inside.address + number(0, static_cast<unsigned>(inside.bytes.size() - 1));
        // The distance is held to `kept` itself, so the start can't fall below zero.
        std::uint64_t start = kept - number(0, static_cast<unsigned>(std::min<std::uint64_t>(kept, 0x3000)));
        // The + 1 makes the exclusive end lie past `kept` even when nothing is added.
        const std::uint64_t end = kept + 1 + number(0, static_cast<unsigned>(std::min<std::uint64_t>(kept, 0x3000)));
        // Padding needs a start on a page boundary, so it brings a start of its own even when none
        // was drawn.
        const bool from_start = range_kind == 1 || range_kind == 2 || pad;
        const bool to_end = range_kind == 1 || range_kind == 3;
        // Clears the low bits, which moves the start down at most, so `kept` stays inside the
        // range.
        if (pad) start &= ~(page - 1);
        // With no start given, the image begins at its lowest piece; the pieces are in address
        // order.
        const std::uint64_t low = from_start ? start : pieces.front().address;
        // The end may have been drawn past what the format can address, and is then cut to it.
        const std::uint64_t high =
            to_end ? std::min<std::uint64_t>(end, kind.limit) : pieces.back().address + pieces.back().bytes.size();
        std::vector<std::string> options;
        // The start is given in decimal and the end in hex, so both notations are tried. A side
        // that was not drawn stays empty, which leaves that end of the range open.
        if (from_start || to_end)
            options = {"--range",
                       (from_start ? std::to_string(start) : "") + ":" + (to_end ? "0x" + hex_digits(high, 1) : "")};
        if (pad) options.insert(options.end(), {"--pad-to", std::to_string(page)});
        if (crc) options.insert(options.end(), {"--crc", "crc32", "--crc-append", "le"});
        SCOPED_TRACE(testing::PrintToString(options));

        // srec_cat applies these steps in the order given: cut to the range first, then fill what
        // is empty in it. Padding, the shift and the CRC come after, because the CRC has to cover
        // the filled and padded bytes.
        std::vector<std::string> convert = {HEXROLL_SREC_CAT,
                                            name,
                                            kind.format,
                                            "-crop",
                                            std::to_string(low),
                                            std::to_string(high),
                                            "-fill",
                                            std::to_string(fill),
                                            std::to_string(low),
                                            std::to_string(high)};
        if (pad) convert.insert(convert.end(), {"-range-padding", std::to_string(page)});
        // Moves the image down to address 0. A binary file holds no addresses, so srec_cat would
        // otherwise write the space below `low` into it as well.
        convert.insert(convert.end(), {"-offset", "-" + std::to_string(low)});
        // Rounds the length up to whole pages: 5 bytes with pages of 4 give (5 + 3) / 4 * 4 = 8.
        const std::uint64_t padded = pad ? (high - low + page - 1) / page * page : high - low;
        // The CRC goes to the address `padded`, directly behind the last byte of the shifted
        // image.
        if (crc) convert.insert(convert.end(), {"-crc32-l-e", std::to_string(padded)});
        convert.insert(convert.end(), {"-o", "expected.bin", "-binary"});
        const Result expected = run_process(dir.path, convert);
        ASSERT_EQ(expected.status, 0) << shown(expected);

        std::vector<std::string> args = {"--from", kind.from, "--fill",   std::to_string(fill),
                                         "-n",     "image",   "--header", "image.h"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {name, "image.c"});
        const Result r = run_tool(dir.path, args);
        ASSERT_EQ(r.status, 0) << shown(r);
        const std::string bin = read_text(dir / "expected.bin");
        // Makes sure of the length before the CRC is read from the last four bytes below.
        ASSERT_EQ(bin.size(), padded + (crc ? 4 : 0));
        EXPECT_TRUE(decode_values(read_text(dir / "image.c")) == unsigned_bytes(bin));
        const std::string header = read_text(dir / "image.h");
        // The line end belongs to the search text; without it a size of 12 would also be found in
        // a header that says 128.
        EXPECT_NE(header.find("#define IMAGE_SIZE " + std::to_string(bin.size()) + nl()), std::string::npos);
        EXPECT_NE(header.find("#define IMAGE_ADDRESS 0x" + hex_digits(low, 1) + "UL"), std::string::npos);
        if (crc) {
            std::uint32_t value = 0;
            // Puts together the CRC that srec_cat appended, low byte first: byte i is shifted by 8
            // * i. The header must therefore agree with a value that hexroll did not compute.
            for (std::size_t i = 0; i < 4; ++i)
                value |= std::uint32_t{static_cast<unsigned char>(bin[padded + i])} << (8 * i);
            EXPECT_NE(header.find("#define IMAGE_CRC 0x" + hex_digits(value, 8) + "UL"), std::string::npos) << header;
        }
        // The image ends with a line end, so the number of line ends is also the number of the
        // last line, which the warning names.
        const auto line_count = std::count(image.begin(), image.end(), '\n');
        // Without a start address srec_cat writes no termination record, and hexroll warns about
        // that. Intel HEX files have their end record either way.
        const bool warned = kind.from == "srec" && !start_address;
        // The warning about the termination record comes before the one about fill. Gaps are
        // measured from `low` to `high`, so padding and the CRC do not count.
        EXPECT_EQ(r.err, lines((warned ? name + ":" + std::to_string(line_count) +
                                             ": warning: no termination record (S7, S8 or S9) at the end: if the "
                                             "file was cut short, data is missing\n"
                                       : "") +
                               fill_warning(name, pieces, low, high, fill)));
    }
#endif
}

// Fixed seeds keep the cases the same from one run to the next. The three make up to 120 images,
// and each seed is reported as a test of its own.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, AgainstSrecCat, ::testing::Values(1u, 2u, 3u));

}  // namespace

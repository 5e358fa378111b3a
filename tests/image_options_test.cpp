// What every reader's bytes get before they are written: --range as offsets, --pad-to,
// --crc with its catalogue check values and against Python's own CRCs, --crc-append,
// and the refusals, each leaving the old output alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "avr/avr_run.hpp"
#include "model.hpp"
#include "tool.hpp"

namespace {

// Runs the converter on small inputs, mostly in a fresh TempDir per case, and judges it by what it
// leaves behind: exit status, error text, generated source and header. decode_values turns the
// source back into numbers, which are compared with lists built here from the input bytes, while
// defined_crc pulls the CRC literal out of the header as text. The tests go from fixed check
// values, to random data compared with Python, to ranges and padding, to a run in an AVR
// simulator, and end with refused options. The random engines have fixed seeds, so a failure can
// be repeated with the same build.
std::vector<long long> values_of(const std::string& text) {
    std::vector<long long> values;
    // The cast keeps a byte above 0x7f positive where char is signed: 0xff has to become 255, not
    // -1, to equal the decoded array value.
    for (const char c : text) values.push_back(static_cast<unsigned char>(c));
    return values;
}

// The bytes of `text` padded with 0xff to `size`.
std::vector<long long> padded(const std::string& text, std::size_t size) {
    std::vector<long long> values = values_of(text);
    // resize would also cut a longer text, so `size` must be at least the text's length. The ten
    // digits padded to 16 gain six 0xff values.
    values.resize(size, 0xff);
    return values;
}

// The value of the NAME_CRC the header defines, or "" when it defines none.
std::string defined_crc(const std::string& header) {
    std::smatch m;
    // Takes the first match and returns the literal with its prefix, leading zeros and suffix,
    // such as 0x31C3U. Callers compare it as text, so a change of digit count, letter case or
    // suffix fails a test even when the number is the same.
    return std::regex_search(header, m, std::regex("#define [A-Z0-9_]+_CRC (0x[0-9A-F]+U?L?)")) ? m[1].str() : "";
}

// Each algorithm over "123456789", as the catalogue gives its check value; appended in
// either byte order; and the comment naming it, in the header and the source alike.
TEST(ImageOptions, EveryCrcGivesItsCheckValue) {
    // Each literal has two hex digits per CRC byte, leading zeros included, and the width worked
    // out below relies on that. CRC16-CCITT-FALSE is an alias in upper case: it must give the same
    // value as crc16-ibm-3740, and the comment written must carry the catalogue name, not the
    // alias.
    const struct {
        std::string name, literal, catalogue;
    } cases[] = {
        {"crc32", "0xCBF43926UL",
         "CRC-32/ISO-HDLC (width 32, poly 0x04C11DB7, init 0xFFFFFFFF, refin true, refout "
         "true, xorout 0xFFFFFFFF)"},
        {"crc32c", "0xE3069283UL",
         "CRC-32/ISCSI (width 32, poly 0x1EDC6F41, init 0xFFFFFFFF, refin true, refout true, "
         "xorout 0xFFFFFFFF)"},
        {"crc16-xmodem", "0x31C3U",
         "CRC-16/XMODEM (width 16, poly 0x1021, init 0x0000, refin false, refout false, xorout 0x0000)"},
        {"crc16-ibm-3740", "0x29B1U",
         "CRC-16/IBM-3740 (width 16, poly 0x1021, init 0xFFFF, refin false, refout false, xorout 0x0000)"},
        {"CRC16-CCITT-FALSE", "0x29B1U",
         "CRC-16/IBM-3740 (width 16, poly 0x1021, init 0xFFFF, refin false, refout false, xorout 0x0000)"},
        {"crc16-kermit", "0x2189U",
         "CRC-16/KERMIT (width 16, poly 0x1021, init 0x0000, refin true, refout true, xorout 0x0000)"},
        {"crc16-modbus", "0x4B37U",
         "CRC-16/MODBUS (width 16, poly 0x8005, init 0xFFFF, refin true, refout true, xorout 0x0000)"},
        {"crc16-arc", "0xBB3DU",
         "CRC-16/ARC (width 16, poly 0x8005, init 0x0000, refin true, refout true, xorout 0x0000)"},
        {"crc8-smbus", "0xF4U", "CRC-8/SMBUS (width 8, poly 0x07, init 0x00, refin false, refout false, xorout 0x00)"},
        {"crc8-maxim", "0xA1U",
         "CRC-8/MAXIM-DOW (width 8, poly 0x31, init 0x00, refin true, refout true, xorout 0x00)"},
    };
    const std::string check = "123456789";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "in.bin", check);
        const Result r = run_tool(dir.path, {"-b", "--crc", c.name, "--header", "out.h", "in.bin", "out.c"});
        ASSERT_EQ(r.status, 0) << shown(r);
        const std::string comment = "/* PACKED_CRC " + c.literal + ": " + c.catalogue + " of the array's 9 bytes */\n";
        // The whole header is compared, so a change to its layout, guard or declarations has to be
        // made here too. No -n is given, which makes this also a check of the default name
        // `packed`.
        EXPECT_EQ(read_text(dir / "out.h"), lines("/* Array size: 9 bytes. */\n#ifndef HEXROLL_packed_H\n"
                                                  "#define HEXROLL_packed_H\n\n#define PACKED_SIZE 9\n" +
                                                  comment + "#define PACKED_CRC " + c.literal +
                                                  "\n\nextern char __hugeflash packed_ [PACKED_SIZE];\n"
                                                  "extern char __hugeflash *packed;\n\n#endif\n"));
        const std::string source = read_text(dir / "out.c");
        // Position 0 means that the source must begin with these lines; what follows them is left
        // to decode_values. Without --crc-append the array holds just the nine input bytes.
        EXPECT_EQ(source.find(lines("/* Array size: 9 bytes. */\n" + comment + "#pragma memory = __hugeflash\n")), 0u)
            << source;
        EXPECT_EQ(decode_values(source), values_of(check));

        // Base 16 accepts the 0x prefix, and the conversion stops at the U or UL suffix.
        const std::uint64_t value = std::stoull(c.literal, nullptr, 16);
        // The CRC's size in bytes, from the literal's length less its prefix and suffix.
        // 0xCBF43926UL has 12 characters, less 4 leaves 8 digits, so 4 bytes; 0xF4U has 5, less 3
        // leaves 2, so 1 byte.
        const auto width = static_cast<unsigned>(c.literal.size() - (c.literal.back() == 'L' ? 4 : 3)) / 2;
        for (const std::string order : {"le", "be"}) {
            const Result appended = run_tool(
                dir.path, {"-b", "--crc", c.name, "--crc-append", order, "--header", "out.h", "in.bin", "out.c"});
            ASSERT_EQ(appended.status, 0) << shown(appended);
            std::vector<long long> expected = values_of(check);
            // Low byte first shifts by 0, 8 and so on; high byte first starts from the top byte.
            // For 0x31C3, le appends 0xC3 0x31 and be appends 0x31 0xC3. For a CRC of one byte
            // both orders give the same array.
            for (unsigned i = 0; i < width; ++i)
                expected.push_back((value >> (8 * (order == "le" ? i : width - 1 - i))) & 0xff);
            EXPECT_EQ(decode_values(read_text(dir / "out.c")), expected);
            const std::string header = read_text(dir / "out.h");
            // The defined value stays that of the plain run, since the CRC covers the first nine
            // bytes and not itself. Only the size grows, to 13 for a CRC of four bytes.
            EXPECT_EQ(defined_crc(header), c.literal);
            // The line end closes the number, so that a size of 13 is not found inside a longer
            // one such as 130.
            EXPECT_NE(header.find("#define PACKED_SIZE " + std::to_string(9 + width) + nl()), std::string::npos);
            EXPECT_NE(header.find("of the array's first 9 bytes, appended to them " +
                                  std::string(order == "le" ? "low" : "high") +
                                  " byte first: PACKED_SIZE includes its " + std::to_string(width) + " bytes */"),
                      std::string::npos)
                << header;
        }
    }
}

#ifdef HEXROLL_PYTHON
// crc32 and crc16-xmodem of random data, of random lengths up to past a read block,
// against Python's zlib.crc32 and binascii.crc_hqx.
TEST(ImageOptions, CrcsAgreeWithPython) {
    std::mt19937 rng(25);
    TempDir dir;
    std::string script = "import binascii, zlib\n";
    std::vector<std::string> ours;
    for (int i = 0; i < 12; ++i) {
        // The first six inputs have 1 to 40 bytes, the other six up to 300,000. The lower bound of
        // 1 keeps empty inputs out.
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, i < 6 ? 40 : 300'000)(rng);
        std::string data(size, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        const std::string name = "in" + std::to_string(i) + ".bin";
        write_text(dir / name, data);
        // The order of the two algorithms must match the order of the two print calls added to the
        // script below, because the results are compared by position.
        for (const std::string algorithm : {"crc32", "crc16-xmodem"}) {
            const Result r = run_tool(dir.path, {"-b", "--crc", algorithm, "--header", "out.h", name, "out.c"});
            ASSERT_EQ(r.status, 0) << shown(r);
            ours.push_back(defined_crc(read_text(dir / "out.h")));
        }
        // The Python formats copy the tool's literals, eight digits with UL and four with U, so
        // that plain text comparison works. The 0 given to crc_hqx is the initial value that
        // crc16-xmodem uses.
        script += "d = open('" + name +
                  "', 'rb').read()\n"
                  "print('0x%08XUL' % zlib.crc32(d))\nprint('0x%04XU' % binascii.crc_hqx(d, 0))\n";
    }
    // One Python process handles all twelve files and prints 24 lines, two per file.
    write_text(dir / "crcs.py", script);
    const Result python = run_process(dir.path, {HEXROLL_PYTHON, "crcs.py"});
    ASSERT_EQ(python.status, 0) << shown(python);
    // Despite its name this holds the tool's own results. A header without a CRC leaves an empty
    // line here, which Python's output does not have, so the comparison fails.
    std::string expected;
    for (const std::string& crc : ours) expected += crc + "\n";
    EXPECT_EQ(expected, python.out);
}
#endif

// --range as offsets and --pad-to, for readers other than the firmware ones: what the
// array holds, its size and its CRC, which covers the bytes as written.
TEST(ImageOptions, RangeAndPaddingForEveryReader) {
    // Offsets count array values, not characters of the input: 1:3 of the four-value listing keeps
    // the second and third, and 0x-1 counts as one value, 0xffffffff. END is excluded, and may
    // equal the input's size, as :012, octal for 10, does. Padding works on what the range kept:
    // 1:4 keeps three bytes, so --pad-to 4 adds one, whatever the input's own length. An array
    // that already fills whole units gains nothing.
    const struct {
        std::string what, input;
        std::vector<std::string> options;
        std::vector<long long> values;
    } cases[] = {
        {"binary, both ends", "0123456789", {"-b", "--range", "2:5"}, {'2', '3', '4'}},
        {"binary, START: to the end", "0123456789", {"-b", "--range", "0x7:"}, {'7', '8', '9'}},
        {"binary, :END from the start, END the input's end",
         "0123456789",
         {"-b", "--range", ":012"},
         values_of("0123456789")},
        {"listing: a wide value keeps its place", "0x01, 0x-1, 0x03, 0x04", {"--range", "1:3"}, {0xffffffff, 3}},
        {"listing: a wide value past the range is dropped, padding in its place",
         "0x01, 0x02, 0x03, 0x-1",
         {"--range", "1:3", "--pad-to", "4"},
         {2, 3, 0xff, 0xff}},
        {"C table", "const unsigned char t[] = {1, 2, 3, 4, 5};", {"-f", "c", "--range", "3:"}, {4, 5}},
        {"plain hex digits", "c0ffee\n", {"-f", "plain", "--range", "1:", "--pad-to", "4"}, {0xff, 0xee, 0xff, 0xff}},
        {"padding with 0xff", "0123456789", {"-b", "--pad-to", "8"}, padded("0123456789", 16)},
        {"padding with --fill, after the range",
         "0123456789",
         {"-b", "--range", "1:4", "--pad-to", "4", "--fill", "0"},
         {'1', '2', '3', 0}},
        {"already whole pages", "01234567", {"-b", "--pad-to", "0x4"}, values_of("01234567")},
        {"padding to 1", "012", {"-b", "--pad-to", "1"}, values_of("012")},
        // C notation as far as it goes: twelve digits, 0X, and a leading 0 for octal
        {"hex digits in either case", "0123456789abcdef", {"-b", "--range", "0xa:0xF"}, {'a', 'b', 'c', 'd', 'e'}},
        {"hex digits in either case", "0123456789abcdef", {"-b", "--range", "0XA:0xf"}, {'a', 'b', 'c', 'd', 'e'}},
        {"numbers of twelve digits", "0123456789", {"-b", "--range", "000000000002:0X000000000005"}, {'2', '3', '4'}},
        {"padding to octal 010", "0123456789", {"-b", "--pad-to", "010"}, padded("0123456789", 16)},
        {"a byte past whole pages", "012", {"-b", "--pad-to", "2"}, {'0', '1', '2', 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_text(dir / "in", c.input);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-n", "packed", "--header", "out.h", "in", "out.c"});
        const Result r = run_tool(dir.path, args);
        ASSERT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(decode_values(read_text(dir / "out.c")), c.values);
        // PACKED_SIZE counts values after range and padding, and a wide value counts once.
        EXPECT_NE(read_text(dir / "out.h").find("#define PACKED_SIZE " + std::to_string(c.values.size()) + nl()),
                  std::string::npos);
    }
    // The CRC is over the array as the compiler stores it: a wide value -2 as 0xfe.
    TempDir dir;
    // Padded to four, this listing is stored as 01 fe 03 ff, the same bytes as in bytes.bin, which
    // is read without any padding. Equal CRCs thus show both that -2 is reduced to its low byte
    // and that the padding is covered.
    write_text(dir / "wide.txt", "0x01, 0x-2, 0x03\n");
    write_text(dir / "bytes.bin", std::string("\x01\xfe\x03\xff", 4));
    run_tool(dir.path, {"--crc", "crc32", "--pad-to", "4", "--header", "wide.h", "wide.txt", "wide.c"});
    run_tool(dir.path, {"-b", "--crc", "crc32", "--header", "bytes.h", "bytes.bin", "bytes.c"});
    EXPECT_EQ(defined_crc(read_text(dir / "wide.h")), defined_crc(read_text(dir / "bytes.h")));
    // Two headers without a CRC would also compare equal above, as two empty strings, so this
    // makes sure that there was a value to compare.
    EXPECT_NE(defined_crc(read_text(dir / "wide.h")), "");
}

// On the target: a padded blob with its CRC appended, written for avr-gcc and read back
// in simavr through its accessor, where avr-libc's _crc_xmodem_update over its bytes
// gives NAME_CRC, and 0 over the CRC too.
TEST(ImageOptions, CrcOnTheTarget) {
    if (!avr_tools_found()) GTEST_SKIP() << "no avr-gcc or simavr (Debian: gcc-avr avr-libc simavr)";
    std::mt19937 rng(2560);
    // With padding to 256 these sizes become 256, 256 and 3072 bytes before the two CRC bytes are
    // added: nearly all padding, a single byte of it, and several pages.
    for (const std::size_t size : {std::size_t{1}, std::size_t{255}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        TempDir dir;
        std::string data(size, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        write_text(dir / "fw.bin", data);
        // The order `be` matters to the last check: a CRC with no reflection and no final XOR
        // comes to 0 when it runs on over its own value, high byte first. With the low byte first
        // it would not in general.
        const Result r = run_tool(dir.path, {"-b", "--compiler", "gcc", "-n", "fw", "--header", "fw.h", "--pad-to",
                                             "256", "--crc", "crc16-xmodem", "--crc-append", "be", "fw.bin", "fw.c"});
        ASSERT_EQ(r.status, 0) << shown(r);
        const std::string defined = defined_crc(read_text(dir / "fw.h"));
        ASSERT_EQ(defined.size(), 7u) << defined;  // 0xNNNNU
        // Drops 0x and the U, then lowers the letters to match the digits printed on the target:
        // 0x31C3U becomes 31c3. The length check above ensures that four digits are there to take.
        std::string value = defined.substr(2, 4);
        std::transform(value.begin(), value.end(), value.begin(), [](char c) { return std::tolower(c); });
        const AvrRun run = run_on_avr(dir.path, "atmega2560", {"fw"}, {"-DHEXROLL_CHECKS=\"crc_checks.h\""});
        ASSERT_EQ(run.problem, "") << run.log;
        ASSERT_EQ(run.lines.size(), 3u) << run.log;
        // The same value must appear twice, as computed over the bytes and as defined in the
        // header, followed by the 0000 left after the appended CRC has been run through as well.
        EXPECT_EQ(run.lines[1], "crc " + value + " " + value + " 0000") << run.log;
        EXPECT_EQ(run.lines[2], "done");
    }
}

// Every refusal is one line, and leaves the old output and header as they were.
TEST(ImageOptions, Refusals) {
    // The list of names as the message for an unknown CRC prints it, in that order and with the
    // alias in brackets. A new algorithm has to be added here as well.
    const std::string known =
        "crc32, crc32c, crc16-xmodem, crc16-ibm-3740 (crc16-ccitt-false), crc16-kermit, "
        "crc16-modbus, crc16-arc, crc8-smbus or crc8-maxim";
    // Limits are tried from both sides. START may be at most 0xffffffff, but END may be
    // 0x100000000, as it is excluded; one more is refused. 0x10:16 is empty because both numbers
    // are 16, and 08 fails as octal. The messages also change with the input: ten bytes give
    // offsets 0 to 9, one byte is singular, and an empty input names no offsets.
    const struct {
        std::vector<std::string> options;
        std::string error;  // "\n" + usage_end follows a refusal of the command line
        // False for errors that depend on the input's length: these start with "An exception
        // occured", name the file and come without the usage text. As the members are filled in
        // order, a case that sets its own input has to state this flag too.
        bool usage = true;
        std::string input = "0123456789";
    } cases[] = {
        {{"--range", "5:2"}, "hexroll: --range 5:2 keeps nothing: START must be below END, which it does not include"},
        {{"--range", "0x10:16"},
         "hexroll: --range 0x10:16 keeps nothing: START must be below END, which it does not include"},
        {{"--range", "5"},
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C notation below "
         "2^32 (0x1F800:0x20000), not \"5\""},
        {{"--range", ":"},
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C notation below "
         "2^32 (0x1F800:0x20000), not \":\""},
        {{"--range", "0x100000000:"},
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C "
         "notation below 2^32 (0x1F800:0x20000), not \"0x100000000:\""},
        {{"--range", "1:0x1g"},
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C notation "
         "below 2^32 (0x1F800:0x20000), not \"1:0x1g\""},
        {{"--range", "2:11"},
         "An exception occured: in.bin: --range 2:11 passes the input's end: the input holds 10 "
         "bytes (offsets 0 to 9)",
         false},
        {{"--range", "10:"},
         "An exception occured: in.bin: --range 10: keeps no byte: the input holds 10 bytes "
         "(offsets 0 to 9)",
         false},
        {{"--range", "0xffffffff:0x100000000"},  // the largest START and END are taken
         "An exception occured: in.bin: --range 0xffffffff:0x100000000 passes the input's end: the input holds 10 "
         "bytes (offsets 0 to 9)",
         false},
        {{"--range", ":0x100000001"},
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C notation "
         "below 2^32 (0x1F800:0x20000), not \":0x100000001\""},
        {{"--range", "0000000000002:"},  // more than twelve digits, whatever their value
         "hexroll: --range takes START:END, START: or :END, addresses or offsets in C notation "
         "below 2^32 (0x1F800:0x20000), not \"0000000000002:\""},
        {{"--pad-to", "08"}, "hexroll: --pad-to takes a power of two from 1 to 65536 (256, 0x800), not \"08\""},
        {{"--range", "1:"},
         "An exception occured: in.bin: --range 1: keeps no byte: the input holds 1 byte (offsets 0 to 0)",
         false,
         "x"},
        {{"--range", ":1"},
         "An exception occured: in.bin: --range :1 passes the input's end: the input holds 0 bytes",
         false,
         ""},
        {{"--pad-to", "3"}, "hexroll: --pad-to takes a power of two from 1 to 65536 (256, 0x800), not \"3\""},
        {{"--pad-to", "0"}, "hexroll: --pad-to takes a power of two from 1 to 65536 (256, 0x800), not \"0\""},
        {{"--pad-to", "0x20000"},
         "hexroll: --pad-to takes a power of two from 1 to 65536 (256, 0x800), not \"0x20000\""},
        {{"--crc", "crc16"}, "hexroll: unknown CRC \"crc16\" for --crc: choose " + known},
        {{"--crc-append", "le"}, "hexroll: --crc-append goes with --crc"},
        {{"--crc", "crc32", "--crc-append", "little"}, "hexroll: --crc-append takes le or be, not \"little\""},
        {{"--fill", "0"}, "hexroll: --fill goes with --from ihex or --from srec, or with --pad-to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        TempDir dir;
        write_text(dir / "in.bin", c.input);
        // Both files exist beforehand with known text, so that a run which truncates, replaces or
        // deletes either one is noticed at the end of the loop.
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
        std::vector<std::string> args = {"-b", "--header", "out.h", "in.bin", "out.c"};
        // The case's options go in front of -b and the file names, which are the same for all
        // cases.
        args.insert(args.begin(), c.options.begin(), c.options.end());
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        // The whole of standard error is compared, so an additional warning or a missing usage
        // text fails the case too.
        EXPECT_EQ(r.err, lines(c.error + "\n" + (c.usage ? usage_end : "")));
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
        EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
    }
}

}  // namespace

// --type, the placement options and --eol: typed arrays compiled on the PC and read
// back against the input's bytes, --type auto on C tables, IAR's placement forms as
// golden files, the line ends, and the combinations refused before anything is read.
// The target's view of typed and placed blobs is in avr_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "model.hpp"
#include "tool.hpp"

namespace {

// Each name is passed as it stands both to --type and to the C compiler as HEXROLL_TYPE, so it
// must be a spelling that both accept. The sizes are 1, 2, 4 and 8 bytes.
const char* const all_types[] = {"char",    "unsigned char", "signed char", "uint8_t",  "int8_t", "uint16_t",
                                 "int16_t", "uint32_t",      "int32_t",     "uint64_t", "int64_t"};

// 200 bytes, a whole number of values of every type: the lowest and highest of each
// signed type in either byte order first, then pseudo-random bytes.
std::string typed_bytes() {
    // The explicit length of 8 is needed because the literals hold zero bytes: without it the
    // string would end at the first one. In little-endian order the first group is the lowest
    // int64_t, and its last two bytes, 00 80, are the lowest int16_t, -32768.
    std::string bytes = std::string("\x00\x00\x00\x00\x00\x00\x00\x80", 8) +
                        std::string("\x80\x00\x00\x00\x00\x00\x00\x00", 8) +
                        std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8);
    // The seed is fixed and the C++ standard defines this generator's output, so every run and
    // host gets the same bytes and a failure can be repeated. 200 is 25 values of 8 bytes, so no
    // type is left with a partial value.
    std::mt19937 rng(38);
    while (bytes.size() < 200) bytes += static_cast<char>(rng() & 0xff);
    return bytes;
}

// The same bytes as each reader reads them.
struct ReaderInput {
    // Only a label for the failure trace; the reader itself is chosen by the options.
    const char* reader;
    std::string text;
    // Placed before the file names on the command line. Empty for the listing, which is what the
    // tool reads by default.
    std::vector<std::string> options;
};

// Builds each text from the one byte string, so a difference between the tool's outputs comes from
// a reader and not from the data.
std::vector<ReaderInput> reader_inputs(const std::string& bytes) {
    std::string listing, plain, c = "#include <stdint.h>\nconst uint8_t table[] = {\n", ihex;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Through unsigned char, because plain char may be signed: byte 0x80 would become -128 and
        // print as ffffff80 instead of 80.
        const int value = static_cast<unsigned char>(bytes[i]);
        listing += hex_token(value) + (i % 16 == 15 ? ",\n" : ", ");
        // Two digits and the terminating zero; the value is at most 255, so it fits.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", value);
        plain += digits;
    }
    // The listing ends in a comma, which C allows before the closing brace, so the same text
    // serves as the initializer.
    c += listing + "};\n";
    // 200 bytes give twelve records of 16 and a last one of 8 at address 0x00C0. Addresses have 16
    // bits here, so more than 64 KB of input would need extended address records, which this loop
    // does not write.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {  // data records from address 0
        const std::string data = bytes.substr(at, 16);
        // The record's head: length, address high byte, address low byte, and type 0 for data. The
        // checksum covers these fields as well as the data, hence the one list.
        std::vector<unsigned> fields = {static_cast<unsigned>(data.size()), static_cast<unsigned>(at >> 8),
                                        static_cast<unsigned>(at & 0xff), 0};
        for (const char ch : data) fields.push_back(static_cast<unsigned char>(ch));
        unsigned sum = 0;
        ihex += ':';
        for (const unsigned field : fields) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", field);
            ihex += hex;
            sum += field;
        }
        char check[3];
        std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xff)) & 0xff);
        // The checksum brings the record's sum to 0 modulo 256. The end record below shows it: its
        // fields sum to 1, and 0x100 - 1 is FF. The outer mask matters when the low byte of the
        // sum is 0: 0x100 would take three digits, and the mask makes it 00.
        ihex += std::string(check) + "\n";
    }
    ihex += ":00000001FF\n";
    // The C reader names the array after its declaration unless -n is given, so without "-n
    // packed" its output would be named after table and differ from the others.
    return {{"listing", listing, {}},
            {"binary", bytes, {"--binary"}},
            {"plain", plain + "\n", {"--from", "plain"}},
            {"c", c, {"--from", "c", "-n", "packed"}},
            {"ihex", ihex, {"--from", "ihex"}}};
}

// Every type in both byte orders: each reader gives the same source and header, and
// that source, compiled as C99 with the header, holds the input's bytes grouped as
// documented (tests/c/typed_checker.c).
TEST(Typed, EveryTypeAndOrderReadsBackOnThePc) {
#ifndef HEXROLL_CC
    GTEST_SKIP() << "no C compiler found";
#else
    const std::string bytes = typed_bytes();
    for (const char* type : all_types) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(type) + (big ? ", big-endian" : ", little-endian"));
            TempDir dir;
            write_text(dir / "expected.bin", bytes);
            // The first reader's output is the reference for the others. Declared inside the loop
            // over byte orders, so it starts empty for each type and order.
            std::string first_source, first_header;
            for (const ReaderInput& input : reader_inputs(bytes)) {
                SCOPED_TRACE(input.reader);
                write_text(dir / "in.txt", input.text);
                std::vector<std::string> args = {"--type", type, "--header", "packed.h"};
                // The tool refuses --big-endian for one-byte types, so they run twice with the
                // same arguments. Searching for "int8" finds both int8_t and uint8_t, and "char"
                // finds all three char types.
                if (big && std::string(type).find("int8") == std::string::npos &&
                    std::string(type).find("char") == std::string::npos)
                    args.push_back("--big-endian");
                args.insert(args.end(), input.options.begin(), input.options.end());
                args.insert(args.end(), {"in.txt", "packed.c"});
                const Result r = run_tool(dir.path, args);
                ASSERT_EQ(r.status, 0) << shown(r);
                if (first_source.empty()) {
                    first_source = read_text(dir / "packed.c");
                    first_header = read_text(dir / "packed.h");
                }
                // Each reader overwrites packed.c and packed.h, so the compiler below gets the
                // last reader's files; this comparison makes the check count for all of them.
                EXPECT_EQ(read_text(dir / "packed.c"), first_source);
                // A firmware image's header also gives its address.
                EXPECT_EQ(
                    std::regex_replace(read_text(dir / "packed.h"), std::regex("#define PACKED_ADDRESS [^\n]*\n"), ""),
                    first_header);
            }
            // Tells the checker the order really used: a one-byte type never got --big-endian, so
            // it must be checked with 0 even in the big-endian pass. The element type is looked up
            // in the generated source.
            const bool wide =
                first_source.find("int8") == std::string::npos && first_source.find("char ") == std::string::npos;
            const Result compiled = run_process(
                dir.path, {HEXROLL_CC, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Wno-unknown-pragmas",
                           "-funsigned-char", "-D__hugeflash=", std::string("-DHEXROLL_TYPE=") + type,
                           std::string("-DHEXROLL_BIG_ENDIAN=") + (big && wide ? "1" : "0"), "-I.", "-o", "checker",
                           "packed.c", HEXROLL_SOURCE_DIR "/tests/c/typed_checker.c"});
            ASSERT_EQ(compiled.status, 0) << shown(compiled);
            const Result checked = run_process(dir.path, {"./checker", "expected.bin"});
            EXPECT_EQ(checked.status, 0) << shown(checked);
        }
    }
#endif
}

// --type auto takes a C table's declared element type, a typedef resolved to the
// <stdint.h> type of its size and sign.
TEST(Typed, AutoTakesTheDeclaredType) {
    // Sizes are the target's and not the PC's: int becomes int16_t and unsigned long becomes
    // uint32_t, even where the host's long has 64 bits. The char types keep their own names
    // instead of turning into int8_t or uint8_t.
    const struct {
        const char* declaration;
        const char* type;
    } cases[] = {
        {"const uint16_t sine[] = {0, 0x7fff, 0xffff, 12};", "uint16_t"},
        {"typedef unsigned long crc_t;\nconst crc_t table[] = {0xedb88320, 1};", "uint32_t"},
        {"const signed char deltas[] = {-1, 2, -128};", "signed char"},
        {"const char text[] = \"ab\";", "char"},
        {"const int levels[] = {-300, 300};", "int16_t"},
        {"const unsigned char bitmap[] = {1, 2};", "unsigned char"},
        {"static const int8_t steps[] = {-5, 5};", "int8_t"},
        {"const long long big[] = {-1};", "int64_t"},
        {"struct pair { uint8_t a; uint16_t b[2]; };\nconst struct pair p = {1, {0x1234, 0x5678}};", "uint16_t"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.declaration);
        TempDir dir;
        write_text(dir / "in.c", std::string("#include <stdint.h>\n") + test.declaration + "\n");
        std::vector<std::string> args = {"--from", "c", "--type", "auto", "-n", "t", "--header", "t.h", "--eol", "lf"};
        // The struct mixes element types, so --array picks the member b, and the type expected is
        // that member's.
        if (std::string(test.declaration).find("struct") != std::string::npos)
            args.insert(args.end(), {"--array", "p.b"});
        args.insert(args.end(), {"in.c", "t.c"});
        const Result r = run_tool(dir.path, args);
        ASSERT_EQ(r.status, 0) << shown(r);
        // The leading newline ties the type to the start of the line. Without it, an expected
        // int16_t would also be found inside uint16_t, and char inside unsigned char.
        EXPECT_NE(read_text(dir / "t.c").find(std::string("\n") + test.type + " t_ [] = {\n"), std::string::npos)
            << read_text(dir / "t.c");
        const std::string length = std::string(test.type) == "char" ? "T_SIZE" : "T_COUNT";  // char: the bytes
        EXPECT_NE(read_text(dir / "t.h").find(std::string("extern ") + test.type + " __hugeflash t_ [" + length + "];"),
                  std::string::npos);
    }
    // The values come back as declared.
    TempDir dir;
    // Holds both ends of the int16_t range, so a lost sign or a swapped byte shows in the text. No
    // -n is given, so the array takes the declared name s.
    write_text(dir / "in.c", "const short s[] = {-1, 32767, -32768, 5};\n");
    ASSERT_EQ(run_tool(dir.path, {"--from", "c", "--type", "auto", "--eol", "lf", "in.c", "t.c"}).status, 0);
    EXPECT_NE(read_text(dir / "t.c").find("int16_t s_ [] = {\n-1, 32767, -32768, 5 };\n"), std::string::npos)
        << read_text(dir / "t.c");
}

// The placement and typed forms, each a golden file in tests/golden/placement: the
// source, and the header where there is one. The IAR ones compile on the PC with the
// attributes defined away.
TEST(Typed, PlacementFormsAsGoldenFiles) {
    const fs::path golden = golden_dir() / "placement";
    // The name is also the stem of the golden files. The header flag decides whether --header is
    // passed and a .h file compared; setting it may change the source too, so the golden .c
    // belongs to that exact command.
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool header;
    } cases[] = {
        {"section", {"--section", "CALIBRATION"}, false},
        {"address", {"--address", "0x1f000"}, false},
        {"keep", {"--keep"}, false},
        {"align", {"--align", "256"}, false},
        {"farflash_section_keep_align",
         {"--memory", "farflash", "--section", "CALIBRATION", "--keep", "--align", "4"},
         true},
        {"uint16_address_keep", {"--type", "uint16_t", "--address", "0x1F000", "--keep", "--align", "2"}, true},
        {"int64_big_endian", {"--type", "int64_t", "--big-endian", "--memory", "flash"}, true},
        {"gcc_uint32", {"--compiler", "gcc", "--type", "uint32_t"}, true},
        {"gcc_int64", {"--compiler", "gcc", "--type", "int64_t", "--big-endian"}, true},
        {"gcc_section_keep_align",
         {"--compiler", "gcc", "--type", "int16_t", "--section", ".bootdata", "--keep", "--align", "256"},
         true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        // Copied next to the outputs, so the tool is given bare file names and runs the same
        // wherever the source tree lies.
        fs::copy_file(golden / "in.hex", dir / "in.hex");
        std::vector<std::string> args = test.options;
        // Without a fixed line end the output would follow the host, and the comparison with the
        // golden files would fail where that is not LF.
        args.insert(args.end(), {"-n", "cal", "--eol", "lf"});
        if (test.header) args.insert(args.end(), {"--header", "cal.h"});
        args.insert(args.end(), {"in.hex", "cal.c"});
        const Result r = run_tool(dir.path, args);
        ASSERT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "cal.c"), read_text(golden / (std::string(test.name) + ".c")));
        if (test.header) {
            EXPECT_EQ(read_text(dir / "cal.h"), read_text(golden / (std::string(test.name) + ".h")));
        }
#ifdef HEXROLL_CC
        // True only when the name starts with gcc: rfind from position 0 can match nowhere else.
        // These forms are compared as text only, since the empty defines below cover just the IAR
        // keywords.
        if (std::string(test.name).rfind("gcc", 0) == 0) {
            continue;
        }
        // Compiled with -c and not linked, since cal.c has no main. This shows that the source and
        // its header are valid C; the values are not checked here.
        const Result compiled = run_process(
            dir.path, {HEXROLL_CC, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Wno-unknown-pragmas",
                       "-funsigned-char", "-D__hugeflash=", "-D__farflash=", "-D__flash=", "-D__root=", "-c", "cal.c"});
        EXPECT_EQ(compiled.status, 0) << shown(compiled);
#endif
    }
}

// --eol lf and crlf give the same bytes on every host, in the source and the header of
// either form; native is the host's.
TEST(Typed, LineEndsAsAsked) {
    const fs::path golden = golden_dir() / "placement";
    for (const char* eol : {"lf", "crlf", "native"}) {
        for (const std::string form : {"farflash_section_keep_align", "gcc_uint32"}) {
            SCOPED_TRACE(std::string(eol) + ", " + form);
            TempDir dir;
            fs::copy_file(golden / "in.hex", dir / "in.hex");
            // The same options as the entries of these names in PlacementFormsAsGoldenFiles,
            // because the same golden files are compared. Change both places together.
            const std::vector<std::string> options =
                form == "gcc_uint32" ? std::vector<std::string>{"--compiler", "gcc", "--type", "uint32_t"}
                                     : std::vector<std::string>{"--memory", "farflash", "--section", "CALIBRATION",
                                                                "--keep",   "--align",  "4"};
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-n", "cal", "--eol", eol, "--header", "cal.h", "in.hex", "cal.c"});
            const Result r = run_tool(dir.path, args);
            ASSERT_EQ(r.status, 0) << shown(r);
            // Turns golden text, stored with LF, into the form asked for: "a\nb\n" becomes
            // "a\r\nb\r\n" for crlf and stays as it is for lf. The native case is left to the
            // helper that gives text the host's line ends.
            const auto ended = [&](const std::string& text) {
                if (std::string(eol) == "native") return lines(text);
                std::string result;
                for (const char c : text)
                    result += c == '\n' && std::string(eol) == "crlf" ? "\r\n" : std::string(1, c);
                return result;
            };
            EXPECT_EQ(read_text(dir / "cal.c"), ended(read_text(golden / (form + ".c"))));
            EXPECT_EQ(read_text(dir / "cal.h"), ended(read_text(golden / (form + ".h"))));
            EXPECT_EQ(r.out, "Size: 16 bytes." + nl());  // the summary is the host's, as every message
        }
    }
}

// Each combination that cannot work is refused in one line, before the input is read
// (the input named does not exist) or, where it depends on the values, after: either
// way the old outputs stay as they were.
TEST(Typed, ImpossibleCombinationsRefused) {
    // The numbers are picked to fail narrowly. 0x1F002 leaves 2 when divided by 4. Four input
    // bytes would make one uint32_t, but the 2-byte CRC appended makes 6, so the check must count
    // the CRC. 0x1000000 is the first address past the limit.
    const struct {
        std::string input;  // empty: none is written
        // Must end with the input and output names, because the loop inserts --header just before
        // the last two.
        std::vector<std::string> args;
        // Compared with the whole of the error output. Empty means the wording is not checked,
        // only the status and the untouched outputs.
        std::string message;
    } cases[] = {
        {"",
         {"--type", "uint16", "in.txt", "out.c"},
         "hexroll: --type takes char, unsigned char, signed char, uint8_t, int8_t, uint16_t, int16_t, uint32_t, "
         "int32_t, uint64_t, int64_t, or auto, not \"uint16\""},
        {"", {"--type", "auto", "in.txt", "out.c"}, "hexroll: --type auto goes with --from c: the declared type"},
        {"",
         {"--from", "c", "--type", "auto", "--element-size", "2", "in.txt", "out.c"},
         "hexroll: --type auto takes the declared type, and --element-size replaces it: name a --type"},
        {"",
         {"--big-endian", "--type", "int8_t", "in.txt", "out.c"},
         "hexroll: --big-endian goes with --from c, or a --type of 2 bytes or more"},
        {"",
         {"--type", "uint32_t", "--pad-to", "2", "in.txt", "out.c"},
         "hexroll: --pad-to 2 leaves part of a uint32_t value of 4 bytes: pad to a multiple of 4"},
        {"",
         {"--compiler", "gcc", "--address", "0x1F000", "in.txt", "out.c"},
         "hexroll: --address goes with --compiler iar: avr-gcc places a section with the linker: use --section NAME "
         "and -Wl,--section-start=NAME=ADDRESS"},
        {"",
         {"--section", "CAL", "--address", "0x1F000", "in.txt", "out.c"},
         "hexroll: --section and --address each place the array: give one"},
        {"",
         {"--address", "0x1F002", "--align", "4", "in.txt", "out.c"},
         "hexroll: --address 0x1F002 is not a multiple of --align 4"},
        {"",
         {"--align", "3", "in.txt", "out.c"},
         "hexroll: --align takes a power of two from 1 to 65536 (2, 256), not \"3\""},
        {"",
         {"--address", "0x1000000", "in.txt", "out.c"},
         "hexroll: --address takes a flash address in C notation below 0x1000000 (0x1F000), not \"0x1000000\""},
        {"",
         {"--section", "a b", "in.txt", "out.c"},
         "hexroll: --section takes a section's name of letters, digits, _, . and $ (.bootdata), not \"a b\""},
        {"", {"--eol", "cr", "in.txt", "out.c"}, "hexroll: --eol takes lf, crlf or native, not \"cr\""},
        {"0x01, 0x02, 0x03,\n",
         {"--type", "uint16_t", "in.txt", "out.c"},
         "An exception occured: in.txt: 3 bytes are not a whole number of uint16_t values of 2 bytes (--type "
         "uint16_t)"},
        {"0x01, 0x02, 0x03, 0x04,\n",
         {"--type", "uint32_t", "--crc", "crc16-xmodem", "--crc-append", "le", "in.txt", "out.c"},
         "An exception occured: in.txt: 6 bytes (the 2-byte CRC appended among them) are not a whole number of "
         "uint32_t values of 4 bytes (--type uint32_t)"},
        {"0x01, 0x-1,\n",
         {"--type", "int16_t", "in.txt", "out.c"},
         "An exception occured: in.txt: value 2 is -1, not a byte: --type int16_t takes the input's bytes"},
        {"const float f[] = {1.0};\n", {"--from", "c", "--type", "auto", "in.txt", "out.c"}, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args[0] + " " + test.args[1]);
        TempDir dir;
        // Where no input is written, a tool that opened the file first would complain of that
        // instead, and the message expected would not match.
        if (!test.input.empty()) write_text(dir / "in.txt", test.input);
        // Both outputs exist beforehand, so a refusal that truncates, deletes or half writes
        // either one is noticed.
        write_text(dir / "out.c", "old source\n");
        write_text(dir / "out.h", "old header\n");
        std::vector<std::string> args = test.args;
        // Every case asks for a header, so that out.h is at risk too: "--eol cr in.txt out.c"
        // becomes "--eol cr --header out.h in.txt out.c".
        args.insert(args.end() - 2, {"--header", "out.h"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        if (!test.message.empty()) {
            // The message's start tells the two kinds apart: errors in the options begin with
            // "hexroll:" and are followed by the usage ending, while errors in the data stand
            // alone.
            const bool usage_error = test.message.rfind("hexroll:", 0) == 0;
            EXPECT_EQ(r.err, lines(test.message + "\n" + (usage_error ? usage_end : "")));
        }
        EXPECT_EQ(read_text(dir / "out.c"), "old source\n");
        EXPECT_EQ(read_text(dir / "out.h"), "old header\n");
    }
}

}  // namespace

// --compiler gcc on the host: the source and the header as written, their lengths, the
// sizes it takes, and the refusals. The target's view of them is avr_test.cpp's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tool.hpp"

namespace {

// Both outputs are compared whole, so a change in wording, order or spacing shows here. The status
// is asserted first because a failed run leaves no files worth reading.
TEST(GccOutput, SourceAndHeaderAsWritten) {
    TempDir dir;
    fs::copy_file(golden_dir() / "nine.hex", dir / "in.txt");
    // The name reaches the outputs in three forms: font_ for the symbol, FONT_ for the macros, and
    // font with its case kept in the header's guard and in font_read.
    const Result r = run_tool(dir.path, {"--compiler", "gcc", "-n", "font", "--header", "font.h", "in.txt", "font.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.err, "");
    // Nine bytes is an odd size on purpose: .size stays at 9 while the closing .p2align 1 pads to
    // 10, so whatever follows in this code section starts on an even address, as AVR instructions
    // must.
    EXPECT_EQ(read_text(dir / "font.c"), lines("/* Array size: 9 bytes. */\n"
                                               "/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not "
                                               "for IAR. */\n"
                                               "__asm__(\n"
                                               "\"\\t.pushsection .fini0,\\\"ax\\\",@progbits\\n\"\n"
                                               "\"\\t.p2align 1\\n\"\n"
                                               "\"\\t.word 0x94f8,0xcfff\\n\" /* cli; rjmp .-2: where _exit runs on "
                                               "to */\n"
                                               "\"\\t.global font_\\n\"\n"
                                               "\"\\t.type font_, @object\\n\"\n"
                                               "\"\\t.size font_, 9\\n\"\n"
                                               "\"font_:\\n\"\n"
                                               "\"\\t.byte 0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09\\n\"\n"
                                               "\"\\t.p2align 1\\n\"\n"
                                               "\"\\t.popsection\\n\");\n"));
    // The size carries UL because an int has 16 bits on AVR. The reader takes a 32-bit index for
    // far reads, while the other branch narrows it to the 16 bits that a near flash address has.
    EXPECT_EQ(read_text(dir / "font.h"), lines("/* Array size: 9 bytes. */\n"
                                               "/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not "
                                               "for IAR. */\n"
                                               "#ifndef HEXROLL_font_H\n"
                                               "#define HEXROLL_font_H\n"
                                               "\n"
                                               "#include <stdint.h>\n"
                                               "#include <avr/pgmspace.h>\n"
                                               "\n"
                                               "#define FONT_SIZE 9UL\n"
                                               "\n"
                                               "extern const uint8_t font_[];\n"
                                               "#define FONT_FAR pgm_get_far_address(font_)\n"
                                               "\n"
                                               "static inline uint8_t font_read(uint32_t i) {\n"
                                               "#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */\n"
                                               "    return pgm_read_byte_far(FONT_FAR + i);\n"
                                               "#else\n"
                                               "    return pgm_read_byte(font_ + (uint16_t)i);\n"
                                               "#endif\n"
                                               "}\n"
                                               "\n"
                                               "#endif\n"));
}

// Sixteen values a line, the last line short; a value given with a sign is written as
// IAR's form writes it. Each output's length is known before it is written: a second run
// finds the file holding its bytes and leaves it alone.
struct ValueLines {
    // What the tool is given; value_lines holds what should come out of it, so each case carries
    // its own expectation.
    std::string listing;
    std::vector<std::string> value_lines;  // the .byte lines, without the C string around them
};

// 0x00, 0x01, ... up to count values.
ValueLines counting(std::size_t count) {
    // Count may be at most 256: past 0xff a value would need three digits, and a listing's token
    // has one or two.
    ValueLines result;
    for (std::size_t i = 0; i < count; ++i) {
        char value[8];
        std::snprintf(value, sizeof value, "0x%02zx", i);
        result.listing += std::string(value) + ", ";
        // A new line is opened before back() is used, so the vector is never empty there. A count
        // of 0 opens none, 16 gives one full line and no empty second, and 33 gives three lines,
        // the last with 0x20 alone.
        if (i % 16 == 0) result.value_lines.emplace_back();
        result.value_lines.back() += (i % 16 == 0 ? "" : ",") + std::string(value);
    }
    return result;
}

// Signed values on both sides of a line's end.
ValueLines signs_across_lines() {
    // Fifteen values leave one place on the first line: 0x-1 becomes its sixteenth value, and 0x-2
    // has to start the second line with 0x03 after it.
    ValueLines result = counting(15);
    result.listing += "0x-1, 0x-2, 0x03,";
    result.value_lines.back() += ",0xffffffff";
    result.value_lines.emplace_back("0xfffffffe,0x03");
    return result;
}

TEST(GccOutput, LinesAndLengths) {
    // The empty listing expects no .byte line at all, so the label is followed directly by the
    // closing alignment.
    const ValueLines cases[] = {
        {"", {}},     {"0x00\n", {"0x00"}}, {"0x10, 0x-1, 0xff\n", {"0x10,0xffffffff,0xff"}},
        counting(16), counting(33),         signs_across_lines(),
    };
    for (const ValueLines& test : cases) {
        const std::string& listing = test.listing;
        const std::vector<std::string>& value_lines = test.value_lines;
        SCOPED_TRACE(listing);
        // A folder for each case makes the first run create its outputs; files left from the case
        // before would turn it into a comparison with old ones.
        TempDir dir;
        write_text(dir / "in.txt", listing);
        const std::vector<std::string> args = {"--compiler", "gcc", "--header", "out.h", "in.txt", "out.c"};
        const Result first = run_tool(dir.path, args);
        ASSERT_EQ(first.status, 0) << shown(first);
        const std::string source = read_text(dir / "out.c");
        std::string expected_values;
        // The doubled backslashes leave \t and \n as two characters each, since the source holds
        // them as escapes inside a C string.
        for (const std::string& line : value_lines) expected_values += lines("\"\\t.byte " + line + "\\n\"\n");
        // Without -n the array is called packed, hence the label packed_.
        const std::string head = "\"packed_:\\n\"" + nl();
        const auto values_at = source.find(head);
        ASSERT_NE(values_at, std::string::npos) << source;
        // Searched from the end, because the same directive also stands before the label, ahead of
        // the cli; rjmp words. The text between the label and this last one is exactly the value
        // lines.
        const auto tail_at = source.rfind("\"\\t.p2align 1");
        EXPECT_EQ(source.substr(values_at + head.size(), tail_at - values_at - head.size()), expected_values);

        // Inode numbers tell a kept file from a replaced one: a new file renamed over the old
        // brings its own number, even when the bytes are equal. Both are taken before the second
        // run.
        struct stat before {};
        struct stat before_header {};
        ASSERT_EQ(stat((dir / "out.c").c_str(), &before), 0);
        ASSERT_EQ(stat((dir / "out.h").c_str(), &before_header), 0);
        const Result again = run_tool(dir.path, args);
        ASSERT_EQ(again.status, 0) << shown(again);
        struct stat after {};
        struct stat after_header {};
        ASSERT_EQ(stat((dir / "out.c").c_str(), &after), 0);
        ASSERT_EQ(stat((dir / "out.h").c_str(), &after_header), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the unchanged source was written again";
        EXPECT_EQ(after_header.st_ino, before_header.st_ino) << "the unchanged header was written again";
    }
}

// IAR's limits are not avr-gcc's: past 8 MiB no warning about __hugeflash, past the
// 16 MiB that AVR's far reads reach a refusal, with the old outputs left as they were.
TEST(GccOutput, SizesUpTo16MiB) {
    TempDir dir;
    // 8 MiB and one byte, the first size beyond the 8,388,608 bytes that __hugeflash holds; the
    // empty error output below shows that no warning came.
    write_text(dir / "big.bin", std::string(8'388'609, '\x5a'));
    const Result big = run_tool(dir.path, {"--compiler", "gcc", "-b", "big.bin", "big.c"});
    EXPECT_EQ(big.status, 0) << shown(big);
    EXPECT_EQ(big.err, "");
    EXPECT_EQ(big.out, lines("Size: 8388609 bytes.\n"));

    // 2^24 + 1 bytes, one more than a 24-bit address can reach.
    write_text(dir / "huge.bin", std::string(16'777'217, '\0'));
    // Known old contents in both outputs show that the refusal comes before either file is
    // replaced.
    write_text(dir / "huge.c", "old source\n");
    write_text(dir / "huge.h", "old header\n");
    const Result huge = run_tool(dir.path, {"--compiler", "gcc", "-b", "--header", "huge.h", "huge.bin", "huge.c"});
    EXPECT_EQ(huge.status, failed);
    EXPECT_EQ(huge.err, lines("An exception occured: huge.bin: packed: 16,777,217 bytes do not fit AVR's flash (at "
                              "most 16,777,216)\n"));
    EXPECT_EQ(read_text(dir / "huge.c"), "old source\n");
    EXPECT_EQ(read_text(dir / "huge.h"), "old header\n");
}

// An unknown compiler, and --memory (IAR's memory attributes) with gcc: refused in one
// line and the usage, nothing written. --compiler iar is the default's output.
TEST(GccOutput, RefusalsAndTheDefault) {
    // Passed through lines() so that the golden text has the host's line ends, like the tool's
    // output.
    const std::string nine = lines(read_text(golden_dir() / "nine.c"));
    // Shared by two cases that give the options in opposite orders: the refusal must not depend on
    // which comes first.
    const std::string memory_refused =
        "hexroll: --memory goes with --compiler iar: avr-gcc has no memory attributes\n" + usage_end;
    // GCC in capitals shows that the value is matched by case, and the last case that a repeated
    // --compiler takes its last value: gcc then iar gives IAR's output.
    const struct {
        std::vector<std::string> args;
        std::string err;  // "\n" for the host's line end; empty: converts to nine.c
    } cases[] = {
        {{"--compiler", "clang", "in.txt", "out.c"},
         "hexroll: --compiler takes iar or gcc, not \"clang\"\n" + usage_end},
        {{"--compiler=GCC", "in.txt", "out.c"}, "hexroll: --compiler takes iar or gcc, not \"GCC\"\n" + usage_end},
        {{"--compiler", "gcc", "--memory", "flash", "in.txt", "out.c"}, memory_refused},
        {{"--memory", "hugeflash", "in.txt", "out.c", "--compiler", "gcc"}, memory_refused},
        {{"--compiler", "iar", "in.txt", "out.c"}, ""},
        {{"--compiler", "gcc", "--compiler", "iar", "in.txt", "out.c"}, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args[0] + " " + test.args[1]);
        TempDir dir;
        fs::copy_file(golden_dir() / "nine.hex", dir / "in.txt");
        write_text(dir / "out.c", "old source\n");
        std::vector<std::string> args = test.args;
        // Put in front of every case's own options, so that a refusal has two old outputs to leave
        // alone. The trace above still shows the case's own arguments.
        args.insert(args.begin(), {"--header", "out.h"});
        write_text(dir / "out.h", "old header\n");
        const Result r = run_tool(dir.path, args);
        if (test.err.empty()) {
            EXPECT_EQ(r.status, 0) << shown(r);
            EXPECT_EQ(read_text(dir / "out.c"), nine);
        } else {
            EXPECT_EQ(r.status, failed);
            EXPECT_EQ(r.err, lines(test.err));
            // No size line either: a refused run reports nothing on standard output.
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_text(dir / "out.c"), "old source\n");
            EXPECT_EQ(read_text(dir / "out.h"), "old header\n");
        }
    }
}

}  // namespace

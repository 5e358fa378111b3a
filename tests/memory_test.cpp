// --memory: the attribute goes into the pragma, the pointer and the header's
// declarations; sizes past what the chosen memory holds are refused before anything is
// written, and sizes the compiler's guide gives two answers for are warned about.
#include <gtest/gtest.h>

#include "model.hpp"
#include "tool.hpp"

namespace {

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the text just inserted, so a `to` that contains `from` is not
    // replaced again: "a" to "aa" would otherwise loop forever. `from` must not be empty, since an
    // empty string is found at each position and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(Memory, AttributeInThePragmaThePointerAndTheHeader) {
    const std::string nine = lines(read_text(golden_dir() / "nine.c"));
    const std::string header = lines(
        "/* Array size: 9 bytes. */\n#ifndef HEXROLL_packed_H\n#define HEXROLL_packed_H\n\n#define PACKED_SIZE 9\n\n"
        "extern char __hugeflash packed_ [PACKED_SIZE];\nextern char __hugeflash *packed;\n\n#endif\n");
    // The empty string stands for a run without --memory, which has to give the same files as
    // hugeflash.
    for (const std::string memory : {"", "flash", "farflash", "hugeflash"}) {
        SCOPED_TRACE(memory);
        TempDir dir;
        fs::copy_file(golden_dir() / "nine.hex", dir / "in.txt");
        std::vector<std::string> args = {"--header", "out.h", "in.txt", "out.c"};
        // Added only for a named memory, so the empty case really tests the default and not an
        // empty option value.
        if (!memory.empty()) args.insert(args.begin(), {"--memory", memory});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.err, "");
        // "flash" becomes "__flash"; for the empty case the replacement below swaps __hugeflash
        // for itself and changes nothing.
        const std::string attribute = memory.empty() ? "__hugeflash" : "__" + memory;
        EXPECT_EQ(read_text(dir / "out.c"), replaced(nine, "__hugeflash", attribute));
        EXPECT_EQ(read_text(dir / "out.h"), replaced(header, "__hugeflash", attribute));
    }
}

// The limits at their edges, for each memory and without --memory. A refusal leaves an
// existing output and header as they were; a warning still writes the usual source.
TEST(Memory, SizeLimitsAtTheirEdges) {
    // This advice fits sizes from 32,769 to 65,535 bytes, which both larger memories may take.
    // From 65,536 on farflash is out too, so those cases spell out their own ending.
    const std::string use_both = ": use --memory farflash or hugeflash";
    const std::string guide =
        " may not fit __farflash: the compiler's reference guide gives at most 32 Kbytes in its table of memory "
        "attributes, 65,535 bytes in its description of __farflash: use --memory hugeflash to be safe";
    const std::string error = "An exception occured: in.bin: font: ";
    const std::string warning = "in.bin: warning: font: ";
    // Sizes come in pairs around a limit: the last one accepted and the first one refused or
    // warned about. The same 8,388,609 bytes are an error when hugeflash is asked for by name, but
    // just a warning when it is the default, unless --strict is given. Between 32,769 and 65,535
    // bytes farflash warns, and --strict turns that into a refusal as well.
    const struct {
        std::vector<std::string> options;
        std::size_t size;
        int status;
        std::string err;  // standard error, "\n" for the host's line end
    } cases[] = {
        {{"--memory", "flash"}, 32'768, 0, ""},
        {{"--memory", "flash"}, 32'769, failed, error + "32,769 bytes do not fit __flash (at most 32,768)" + use_both},
        {{"--memory", "flash"}, 65'535, failed, error + "65,535 bytes do not fit __flash (at most 32,768)" + use_both},
        {{"--memory", "flash"},
         65'536,
         failed,
         error + "65,536 bytes do not fit __flash (at most 32,768): use --memory hugeflash"},
        {{"--memory", "flash"},
         8'388'609,
         failed,
         error + "8,388,609 bytes do not fit __flash (at most 32,768), nor any other flash memory"},
        {{"--memory", "farflash"}, 32'768, 0, ""},
        {{"--memory", "farflash"}, 32'769, 0, warning + "32,769 bytes" + guide},
        {{"--memory", "farflash"}, 65'535, 0, warning + "65,535 bytes" + guide},
        {{"--memory", "farflash", "--strict"}, 32'769, failed, error + "32,769 bytes" + guide},
        {{"--memory", "farflash"},
         65'536,
         failed,
         error + "65,536 bytes do not fit __farflash (at most 65,535): use --memory hugeflash"},
        {{"--memory", "hugeflash"}, 8'388'608, 0, ""},
        {{"--memory", "hugeflash"},
         8'388'609,
         failed,
         error + "8,388,609 bytes do not fit __hugeflash (at most 8,388,608)"},
        {{}, 8'388'608, 0, ""},
        {{}, 8'388'609, 0, warning + "8,388,609 bytes do not fit __hugeflash (at most 8,388,608)"},
        {{"--strict"}, 8'388'609, failed, error + "8,388,609 bytes do not fit __hugeflash (at most 8,388,608)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options) + " " + std::to_string(c.size));
        TempDir dir;
        // The first and last bytes differ from the zeros between them, so an array that is cut
        // short or shifted does not match. Both writes need a size of at least one, which the
        // table keeps to.
        std::string bytes(c.size, '\0');
        bytes[0] = '\x80';
        bytes.back() = '\x7f';
        write_text(dir / "in.bin", bytes);
        // Old files stand in the way of both outputs, so that a refusal that had already opened or
        // emptied one of them would show.
        write_text(dir / "font.c", "old source");
        write_text(dir / "font.h", "old header");
        std::vector<std::string> args = c.options;
        // The case's own options stay in front, which keeps the memory's name at index 1 of
        // `c.options` for the expected source below. The name given with -n is the "font: " in the
        // messages.
        args.insert(args.end(), {"-b", "-n", "font", "--header", "font.h", "in.bin", "font.c"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, c.status) << shown(r);
        // The line end is added only where a message is expected, so a quiet run must leave
        // standard error wholly empty.
        EXPECT_EQ(r.err, lines(c.err.empty() ? "" : c.err + "\n"));
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_text(dir / "font.c"), "old source");
            EXPECT_EQ(read_text(dir / "font.h"), "old header");
            continue;
        }
        // A run that only warns gets here too: the warning goes to standard error and standard
        // output keeps its usual line.
        EXPECT_EQ(r.out, lines("Size: " + std::to_string(c.size) + " bytes.\n"));
        // The model takes ints, so the first byte is given as 0x80, that is 128. Copied from a
        // signed char it would be -128, and the model would write 0xffffff80.
        std::vector<int> values(c.size, 0);
        values.front() = 0x80;
        values.back() = 0x7f;
        std::string expected = model_write(values, nl());
        expected = replaced(expected, "packed", "font");
        // Successful cases have either no options or --memory and its name, so two or more means
        // that index 1 holds the attribute without its underscores. With no options the model's
        // __hugeflash stands.
        if (c.options.size() >= 2) expected = replaced(expected, "__hugeflash", "__" + c.options[1]);
        // Compared as a bool, because EXPECT_EQ would print the texts when they differ: at six
        // characters a value, 8,388,608 values make more than 50 million characters.
        EXPECT_TRUE(read_text(dir / "font.c") == expected) << "font.c differs from the usual source";
    }
}

// An input that can only give an array too large is refused once it passes twice the
// largest hexroll makes, though it never ends; a listing of binary data once a megabyte shows it.
TEST(Memory, EndlessInputsAreRefusedPastTheLargestArray) {
    if (windows_tool()) GTEST_SKIP() << "no /dev/zero";
    const std::string past = "An exception occured: /dev/zero: the input goes on past 33,554,432 values, more than ";
    // The first two cases read until the bound, which is the same 33,554,432 values for both
    // although __flash holds just 32,768. The other two stop much sooner: a zero byte is no hex
    // digit, and without -b the input is recognised as binary data.
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"-b", "--compiler", "gcc"}, past + "AVR's flash holds (at most 16,777,216)\n"},
        {{"-b", "--memory", "flash"}, past + "__flash holds (at most 32,768)\n"},
        {{"--from", "plain", "--memory", "farflash"},
         "An exception occured: /dev/zero:1: \"\\x00\" at column 1 is not a hex digit: plain hex is pairs of hex "
         "digits and whitespace\n"},
        {{},
         "An exception occured: /dev/zero: this is binary data, not a hex listing: read it with -b (or --from listing "
         "to read it as a listing anyway)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        TempDir dir;
        write_text(dir / "out.c", "old source");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"/dev/zero", "out.c"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines(c.err));
        EXPECT_EQ(read_text(dir / "out.c"), "old source");
    }
}

// The README's recipe for compiling the output on a PC defines all three attributes
// away, so that one command line takes whichever a blob uses.
TEST(Memory, EveryFormCompilesOnAPc) {
#ifndef HEXROLL_CC
    GTEST_SKIP() << "no C compiler found";
#else
    TempDir dir;
    write_text(dir / "in.txt", "0x01, 0x80, 0xff,\n");
    // The sum takes a different element from each array: 0x80 + 0xff + 0x01 is 384. It relies on
    // -funsigned-char, as signed chars would give -128 - 1 + 1 = -128 and an exit status of 1.
    write_text(dir / "main.c",
               "#include \"a.h\"\n#include \"b.h\"\n#include \"c.h\"\n"
               "int main(void) { return a[1] + b[2] + c[0] == 0x80 + 0xff + 0x01 ? 0 : 1; }\n");
    const struct { std::string name, memory; } blobs[] = {{"a", "flash"}, {"b", "farflash"}, {"c", "hugeflash"}};
    std::vector<std::string> command = {HEXROLL_CC,
                                        "-std=c99",
                                        "-pedantic",
                                        "-Wall",
                                        "-Wextra",
                                        "-Werror",
                                        "-funsigned-char",
                                        "-D__flash=",
                                        "-D__farflash=",
                                        "-D__hugeflash=",
                                        "-Wno-unknown-pragmas",
                                        "-o",
                                        "firmware",
                                        "main.c"};
    for (const auto& blob : blobs) {
        const Result r = run_tool(dir.path, {"--memory", blob.memory, "-n", blob.name, "--header", blob.name + ".h",
                                             "in.txt", blob.name + ".c"});
        // Stops the test here, since main.c needs all three headers and arrays and the build could
        // not succeed without one.
        ASSERT_EQ(r.status, 0) << shown(r);
        command.push_back(blob.name + ".c");
    }
    const Result compiled = run_process(dir.path, command);
    ASSERT_EQ(compiled.status, 0) << shown(compiled);
    // The program's exit status is the result of its sum, 0 when the three values were read back
    // correctly.
    const Result ran = run_process(dir.path, {"./firmware"});
    EXPECT_EQ(ran.status, 0) << shown(ran);
#endif
}

}  // namespace

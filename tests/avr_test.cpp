// --compiler gcc on the target: blobs of every reader and of the sizes where avr-gcc's
// limits lie (32 KB objects, 64 KB of near flash) are built with avr-gcc and read back
// in simavr through the header's accessor, and their object files are looked at with
// binutils: the symbol, its section and size, and the section's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "avr/avr_run.hpp"
#include "model.hpp"
#include "tool.hpp"

namespace {

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// `bytes` as an input of each reader, with the options that read it.
struct Input {
    std::string text;
    std::vector<std::string> options;
};

Input as_listing(const std::string& bytes) {
    std::string text;
    char value[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(value, sizeof value, "0x%02x,", static_cast<unsigned char>(bytes[i]));
        text += value;
        text += i % 12 == 11 ? "\n" : " ";
    }
    return {text + "\n", {}};
}

Input as_c(const std::string& bytes) {
    Input input = as_listing(bytes);
    input.text = "#include <stdint.h>\nconst uint8_t table[] = {\n" + input.text + "};\n";
    input.options = {"--from", "c"};
    return input;
}

// Intel HEX from `address` on: 16-byte data records, an extended linear address record
// at every 64 KB.
Input as_ihex(const std::string& bytes, std::uint32_t address) {
    std::string text;
    const auto record = [&](unsigned type, std::uint32_t offset, const std::string& data) {
        std::vector<unsigned> fields = {static_cast<unsigned>(data.size()), (offset >> 8) & 0xff, offset & 0xff, type};
        for (const char c : data) fields.push_back(static_cast<unsigned char>(c));
        unsigned sum = 0;
        char hex[4];
        text += ':';
        for (const unsigned field : fields) {
            sum += field;
            std::snprintf(hex, sizeof hex, "%02X", field);
            text += hex;
        }
        std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xff)) & 0xff);
        text += std::string(hex) + "\n";
    };
    std::uint32_t segment = ~0u;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        if (at >> 16 != segment) {
            segment = at >> 16;
            record(4, 0, std::string{static_cast<char>(segment >> 8), static_cast<char>(segment & 0xff)});
        }
        const std::size_t length = std::min<std::size_t>({16, bytes.size() - i, 0x10000 - (at & 0xffff)});
        record(0, at & 0xffff, bytes.substr(i, length));
        i += length;
    }
    record(1, 0, "");
    return {text, {"--from", "ihex"}};
}

// Converts `input` with --compiler gcc into NAME.c and NAME.h in `dir`.
void convert(const TempDir& dir, const std::string& name, const Input& input) {
    write_text(dir / (name + ".in"), input.text);
    std::vector<std::string> args = {"--compiler", "gcc", "-n", name, "--header", name + ".h"};
    args.insert(args.end(), input.options.begin(), input.options.end());
    args.insert(args.end(), {name + ".in", name + ".c"});
    const Result r = run_tool(dir.path, args);
    ASSERT_EQ(r.status, 0) << shown(r);
}

#define SKIP_WITHOUT_AVR_TOOLS() \
    if (!avr_tools_found()) GTEST_SKIP() << "no avr-gcc or simavr"

// Every byte read back right through NAME_read: near and far parts, sizes at the 32 KB
// and 64 KB edges, each reader.
TEST(AvrGcc, ReadBackInSimavr) {
    SKIP_WITHOUT_AVR_TOOLS();
    enum Reader { listing, binary, c, ihex };
    const struct {
        const char* part;
        std::size_t size;
        Reader reader;
    } cases[] = {
        {"atmega2560", 1'000, listing}, {"atmega2560", 32'767, c},       {"atmega2560", 32'768, binary},
        {"atmega2560", 65'536, ihex},   {"atmega2560", 70'000, listing}, {"atmega2560", 200'000, binary},
        {"atmega328p", 1'000, c},       {"atmega328p", 20'000, ihex},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.part) + ", " + std::to_string(test.size) + " bytes, reader " +
                     std::to_string(test.reader));
        TempDir dir;
        const std::string bytes = random_bytes(test.size, static_cast<unsigned>(test.size));
        const Input input = test.reader == listing  ? as_listing(bytes)
                            : test.reader == binary ? Input{bytes, {"--binary"}}
                            : test.reader == c      ? as_c(bytes)
                                                    : as_ihex(bytes, 0x1f800);
        convert(dir, "blob", input);
        const AvrRun run = run_on_avr(dir.path, test.part, {"blob"});
        EXPECT_EQ(run.problem, "") << run.log;
        EXPECT_EQ(run.lines, (std::vector<std::string>{fnv_line("blob", bytes), "done"})) << run.log;
    }
}

// Two blobs in one program, on either side of 64 KB, each read right; with link-time
// optimisation too, as Arduino builds.
// A picture packed for a display (the shipped logo, mono-pages) read back through
// NAME_read equals the bytes of the IAR form of the same picture, which the Pillow
// model (tests/images/model.py) holds to the format's definition.
TEST(AvrGcc, PictureReadBack) {
    SKIP_WITHOUT_AVR_TOOLS();
    TempDir dir;
    const std::string picture = read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "logo.png");
    const std::vector<std::string> pixels = {"--from", "image", "--pixels", "mono-pages"};
    std::vector<std::string> iar = pixels;
    write_text(dir / "logo.png", picture);
    iar.insert(iar.end(), {"logo.png", "iar.c"});
    const Result r = run_tool(dir.path, iar);
    if (r.status != 0 && r.err.find("without its image decoder") != std::string::npos)
        GTEST_SKIP() << "this hexroll reads no images";
    ASSERT_EQ(r.status, 0) << shown(r);
    std::string bytes;
    for (const long long value : decode_values(read_text(dir / "iar.c"))) bytes += static_cast<char>(value);
    ASSERT_EQ(bytes.size(), 1024u);  // 128 x 64, eight rows a byte
    for (const char* part : {"atmega2560", "atmega328p"}) {
        SCOPED_TRACE(part);
        TempDir blob;
        convert(blob, "logo", Input{picture, pixels});
        const AvrRun run = run_on_avr(blob.path, part, {"logo"});
        EXPECT_EQ(run.problem, "") << run.log;
        EXPECT_EQ(run.lines, (std::vector<std::string>{fnv_line("logo", bytes), "done"})) << run.log;
    }
}

TEST(AvrGcc, TwoBlobsInOneProgram) {
    SKIP_WITHOUT_AVR_TOOLS();
    for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"-flto"}}) {
        SCOPED_TRACE(flags.empty() ? "plain" : flags[0]);
        TempDir dir;
        const std::string font = random_bytes(40'000, 1), logo = random_bytes(100'000, 2);
        convert(dir, "font", as_listing(font));
        convert(dir, "Logo", Input{logo, {"--binary"}});
        const AvrRun run = run_on_avr(dir.path, "atmega2560", {"font", "Logo"}, flags);
        EXPECT_EQ(run.problem, "") << run.log;
        EXPECT_EQ(run.lines, (std::vector<std::string>{fnv_line("font", font), fnv_line("Logo", logo), "done"}))
            << run.log;
    }
}

// `bytes` with each group of `size` reversed: the values' bytes low byte first, as
// read back, of an input read high byte first.
std::string reversed_groups(std::string bytes, std::size_t size) {
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return bytes;
}

// Typed blobs (--type) of every type in both byte orders, read back through NAME_read
// on both parts, the large ones past 64 KB: each value, hashed low byte first, gives
// the input's bytes grouped as documented.
TEST(AvrGcc, TypedBlobsReadBack) {
    SKIP_WITHOUT_AVR_TOOLS();
    const struct {
        const char* type;
        std::size_t size;  // bytes a value
    } types[] = {{"unsigned char", 1}, {"signed char", 1}, {"uint8_t", 1}, {"int8_t", 1},   {"uint16_t", 2},
                 {"int16_t", 2},       {"uint32_t", 4},    {"int32_t", 4}, {"uint64_t", 8}, {"int64_t", 8}};
    for (const char* part : {"atmega2560", "atmega328p"}) {
        SCOPED_TRACE(part);
        TempDir dir;
        std::vector<std::string> blobs, expected;
        unsigned seed = 0;
        for (const auto& type : types) {
            for (const bool big : {false, true}) {
                if (big && type.size == 1) continue;
                // On the ATmega2560 the wide types also come in blobs that end past 64 KB.
                const bool large = std::string(part) == "atmega2560" && type.size > 1 && !big;
                const std::string bytes = random_bytes(large ? 24'000 : 96, ++seed);
                const std::string name = "b" + std::to_string(seed);
                write_text(dir / (name + ".in"), bytes);
                std::vector<std::string> args = {"--compiler", "gcc",      "--type",    type.type, "-n",
                                                 name,         "--header", name + ".h", "--binary"};
                if (big) args.push_back("--big-endian");
                args.insert(args.end(), {name + ".in", name + ".c"});
                const Result r = run_tool(dir.path, args);
                ASSERT_EQ(r.status, 0) << shown(r);
                blobs.push_back(name);
                expected.push_back(fnv_line(name, big ? reversed_groups(bytes, type.size) : bytes));
            }
        }
        expected.emplace_back("done");
        const AvrRun run = run_on_avr(dir.path, part, blobs);
        EXPECT_EQ(run.problem, "") << run.log;
        EXPECT_EQ(run.lines, expected) << run.log;
    }
}

// --section --keep: a blob that nothing refers to, placed with --section-start, is
// kept under --gc-sections at its address (and, without --keep, dropped); --align puts
// another at a multiple of its alignment; read back, both hold their bytes.
TEST(AvrGcc, SectionKeepAndAlign) {
#if !defined(HEXROLL_AVR_CC) || !defined(HEXROLL_AVR_NM)
    GTEST_SKIP() << "no avr-gcc or binutils-avr";
#else
    TempDir dir;
    const std::string cal = random_bytes(300, 7), aligned = random_bytes(50, 8);
    const auto convert_with = [&](const std::string& name, const std::string& bytes, std::vector<std::string> options) {
        write_text(dir / (name + ".in"), bytes);
        options.insert(options.end(), {"--compiler", "gcc", "-n", name, "--header", name + ".h", "--binary",
                                       name + ".in", name + ".c"});
        const Result r = run_tool(dir.path, options);
        ASSERT_EQ(r.status, 0) << shown(r);
    };
    convert_with("cal", cal, {"--section", ".calib", "--keep", "--type", "uint16_t"});
    convert_with("loose", cal, {"--section", ".loose"});
    convert_with("aligned", aligned, {"--align", "256"});
    write_text(dir / "main.c", "#include \"aligned.h\"\nint main(void) { return aligned_read(0); }\n");
    const std::vector<std::string> place = {"-Wl,--gc-sections", "-Wl,--section-start=.calib=0x1f000",
                                            "-Wl,--section-start=.loose=0x1e000"};
    std::vector<std::string> link = {HEXROLL_AVR_CC, "-mmcu=atmega2560", "-Os",       "-Wall", "-Werror", "main.c",
                                     "cal.c",        "loose.c",          "aligned.c", "-o",    "main.elf"};
    link.insert(link.end(), place.begin(), place.end());
    const Result linked = run_process(dir.path, link);
    ASSERT_EQ(linked.status, 0) << shown(linked);
    const Result symbols = run_process(dir.path, {HEXROLL_AVR_NM, "-n", "-S", "main.elf"});
    EXPECT_NE(symbols.out.find("0001f000 0000012c R cal_\n"), std::string::npos) << symbols.out;
    EXPECT_EQ(symbols.out.find("loose_"), std::string::npos) << symbols.out;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(symbols.out, found, std::regex("\n([0-9a-f]{8}) 00000032 [RT] aligned_\n")))
        << symbols.out;
    EXPECT_EQ(std::stoul(found[1].str(), nullptr, 16) % 256, 0u) << found[1];

#if defined(HEXROLL_SIMAVR) && defined(HEXROLL_AVR_OBJCOPY)
    // simavr loads an ELF file's .text and .data only, and takes a second part of an
    // Intel HEX file for a bootloader: the placed section reaches it in one image of
    // the flash, gaps filled.
    const AvrRun built = run_on_avr(dir.path, "atmega2560", {"cal", "aligned"}, place);
    ASSERT_EQ(built.problem, "") << built.log;
    ASSERT_EQ(run_process(dir.path, {HEXROLL_AVR_OBJCOPY, "-O", "binary", "-j", ".text", "-j", ".data", "-j", ".calib",
                                     "--gap-fill", "0xff", "read_back.elf", "read_back.bin"})
                  .status,
              0);
    ASSERT_EQ(
        run_process(dir.path, {HEXROLL_AVR_OBJCOPY, "-I", "binary", "-O", "ihex", "read_back.bin", "read_back.hex"})
            .status,
        0);
    const Result ran =
        run_process(dir.path, {"timeout", "60", HEXROLL_SIMAVR, "-m", "atmega2560", "-f", "16000000", "read_back.hex"});
    EXPECT_EQ(ran.status, 0) << shown(ran);
    EXPECT_EQ(uart_lines(ran.out + ran.err),
              (std::vector<std::string>{fnv_line("cal", cal), fnv_line("aligned", aligned), "done"}))
        << shown(ran);
#endif
#endif
}

// The object as binutils see it: NAME_ a global object of the right size in .fini0,
// after the 4-byte stop loop that _exit would otherwise run on from, holding the input's
// bytes and a pad to a whole word; in the linked program, NAME_ in flash with its size.
TEST(AvrGcc, SymbolSectionAndBytes) {
#if !defined(HEXROLL_AVR_CC) || !defined(HEXROLL_AVR_NM) || !defined(HEXROLL_AVR_OBJDUMP) || \
    !defined(HEXROLL_AVR_OBJCOPY)
    GTEST_SKIP() << "no avr-gcc or binutils-avr";
#else
    TempDir dir;
    const std::string bytes = random_bytes(70'000, 3);
    convert(dir, "font", as_ihex(bytes, 0x20000));
    EXPECT_NE(read_text(dir / "font.h").find("#define FONT_ADDRESS 0x20000UL"), std::string::npos);

    ASSERT_EQ(run_process(dir.path, {HEXROLL_AVR_CC, "-mmcu=atmega2560", "-c", "font.c", "-o", "font.o"}).status, 0);
    const Result sections = run_process(dir.path, {HEXROLL_AVR_OBJDUMP, "-h", "font.o"});
    EXPECT_TRUE(std::regex_search(sections.out, std::regex(R"(\.fini0 +00011174 )"))) << sections.out;
    EXPECT_TRUE(std::regex_search(sections.out, std::regex(R"(\.fini0[^\n]*2\*\*1\n[^\n]*READONLY, CODE)")))
        << sections.out;
    const Result symbols = run_process(dir.path, {HEXROLL_AVR_NM, "-n", "-S", "font.o"});
    EXPECT_NE(symbols.out.find("00000004 00011170 T font_\n"), std::string::npos) << symbols.out;
    ASSERT_EQ(run_process(dir.path, {HEXROLL_AVR_OBJCOPY, "-O", "binary", "-j", ".fini0", "font.o", "font.bin"}).status,
              0);
    EXPECT_TRUE(read_text(dir / "font.bin") == std::string("\xf8\x94\xff\xcf", 4) + bytes);  // cli; rjmp .-2

    write_text(dir / "main.c", "#include \"font.h\"\nint main(void) { return font_read(FONT_SIZE - 1); }\n");
    const Result linked = run_process(dir.path, {HEXROLL_AVR_CC, "-mmcu=atmega2560", "-Os", "-Wall", "-Werror",
                                                 "main.c", "font.c", "-o", "main.elf"});
    ASSERT_EQ(linked.status, 0) << shown(linked);
    const Result program = run_process(dir.path, {HEXROLL_AVR_NM, "-n", "-S", "main.elf"});
    std::smatch font;
    ASSERT_TRUE(std::regex_search(program.out, font, std::regex("\n(000[0-9a-f]{5}) 00011170 T font_\n")))
        << program.out;
    ASSERT_EQ(
        run_process(dir.path, {HEXROLL_AVR_OBJCOPY, "-O", "binary", "-j", ".text", "main.elf", "main.bin"}).status, 0);
    const std::string text = read_text(dir / "main.bin");
    const std::size_t at = std::stoul(font[1].str(), nullptr, 16);
    ASSERT_GE(text.size(), at + bytes.size());
    EXPECT_TRUE(text.substr(at - 4, bytes.size() + 4) == std::string("\xf8\x94\xff\xcf", 4) + bytes);
    // _exit, which runs on through .fini9 to .fini0, meets the stop loop first.
    char exit_symbol[32];
    std::snprintf(exit_symbol, sizeof exit_symbol, "\n%08zx T _exit\n", at - 4);
    EXPECT_NE(program.out.find(exit_symbol), std::string::npos) << program.out;
#endif
}

}  // namespace

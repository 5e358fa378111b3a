// Where a --compiler gcc blob lands in a firmware, and what it leaves alone. A program
// with near PROGMEM tables and a string in several objects, initialised RAM, and a core
// archive linked after the blob (as Arduino builds do) is linked with the blob in each
// place of the link order, with and without -flto and gc-sections, under the installed
// linker script and under a script of the newer layout (near data only from
// .progmem.*, .progmemx.* after the code). Every symbol below the blob must stand where
// it stands with a one-byte blob, the near ones below 64 KB, the blob in .text (so that
// objcopy's hex keeps it), and in simavr every table, the string and every blob byte
// must read right.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "avr/avr_run.hpp"
#include "tool.hpp"

namespace {

#if defined(HEXROLL_AVR_CC) && defined(HEXROLL_AVR_AR) && defined(HEXROLL_AVR_NM) && defined(HEXROLL_AVR_OBJCOPY) && \
    defined(HEXROLL_SIMAVR)

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

std::string c_values(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) text += std::to_string(static_cast<unsigned char>(c)) + ",";
    return text;
}

std::string fnv_hex(const std::string& bytes) {
    const std::string line = fnv_line("x", bytes);
    return line.substr(line.rfind(' ') + 1);
}

// The program's own tables, and the lines it reports for them.
struct NearData {
    std::string table_a = random_bytes(300, 11), table_b = random_bytes(257, 12), table_core = random_bytes(96, 13),
                ram_b = random_bytes(40, 14);
    std::vector<std::string> lines() const {
        return {"table_a " + fnv_hex(table_a), "greeting Main menu", "table_b " + fnv_hex(table_b),
                "ram_b " + fnv_hex(ram_b), "table_core " + fnv_hex(table_core)};
    }
};

constexpr char report_h[] = R"(#include <stdint.h>
#include <avr/pgmspace.h>
void put_text(const char *text);
void report(const char *name, uint32_t hash);
uint32_t fnv_near(const uint8_t *table, uint16_t size);
uint32_t fnv_ram(const uint8_t *table, uint16_t size);
void report_a(void);
void report_b(void);
void report_core(void);
)";

// main.c reads the blob through its header, with the size from RAM so that the code is
// the same whatever the blob's size; the core's report is called through a pointer.
constexpr char main_c[] = R"(#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include "blob.h"
#include "report.h"

static void put_char(char c) {
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}
void put_text(const char *text) {
    while (*text) put_char(*text++);
}
void report(const char *name, uint32_t hash) {
    uint8_t digit = 8;
    put_text(name);
    put_char(' ');
    while (digit-- > 0) put_char("0123456789abcdef"[(hash >> (4 * digit)) & 15]);
    put_char('\n');
}
uint32_t fnv_near(const uint8_t *table, uint16_t size) {
    uint32_t hash = 2166136261UL;
    for (uint16_t i = 0; i < size; ++i) hash = (hash ^ pgm_read_byte(table + i)) * 16777619UL;
    return hash;
}
uint32_t fnv_ram(const uint8_t *table, uint16_t size) {
    uint32_t hash = 2166136261UL;
    for (uint16_t i = 0; i < size; ++i) hash = (hash ^ table[i]) * 16777619UL;
    return hash;
}
static volatile uint32_t blob_size = BLOB_SIZE;
void (*volatile core_hook)(void) = report_core;

int main(void) {
    uint32_t hash = 2166136261UL;
    UCSR0B = 1 << TXEN0;
    report_a();
    report_b();
    core_hook();
    for (uint32_t i = 0; i < blob_size; ++i) hash = (hash ^ blob_read(i)) * 16777619UL;
    report("blob", hash);
    put_text("done\n");
    while (!(UCSR0A & (1 << TXC0))) {
    }
    cli();
    sleep_mode();
    for (;;) {
    }
}
)";

void write_program(const fs::path& dir, const NearData& data) {
    write_text(dir / "report.h", report_h);
    write_text(dir / "main.c", main_c);
    write_text(
        dir / "near_a.c",
        "#include \"report.h\"\nconst uint8_t table_a[] PROGMEM = {" + c_values(data.table_a) +
            "};\nconst char greeting[] PROGMEM = \"Main menu\";\n"
            "void report_a(void) {\n    char c;\n"
            "    report(\"table_a\", fnv_near(table_a, sizeof table_a));\n"
            "    put_text(\"greeting \");\n"
            "    for (uint8_t i = 0; i < sizeof greeting && (c = (char)pgm_read_byte(&greeting[i])) != 0; ++i) {\n"
            "        char one[2] = {c, 0};\n        put_text(one);\n    }\n"
            "    put_text(\"\\n\");\n}\n");
    write_text(dir / "near_b.c", "#include \"report.h\"\nconst uint8_t table_b[] PROGMEM = {" + c_values(data.table_b) +
                                     "};\nuint8_t ram_b[] = {" + c_values(data.ram_b) +
                                     "};\nvoid report_b(void) {\n"
                                     "    report(\"table_b\", fnv_near(table_b, sizeof table_b));\n"
                                     "    report(\"ram_b\", fnv_ram(ram_b, sizeof ram_b));\n}\n");
    write_text(dir / "core.c", "#include \"report.h\"\nconst uint8_t table_core[] PROGMEM = {" +
                                   c_values(data.table_core) +
                                   "};\nvoid report_core(void) {\n"
                                   "    report(\"table_core\", fnv_near(table_core, sizeof table_core));\n}\n");
}

// The installed script turned into the newer layout, which takes near data from
// .progmem.* only and places .hightext and .progmemx.* after the code.
fs::path newer_script(const fs::path& dir, const std::string& part) {
    const Result verbose =
        run_process(dir, {HEXROLL_AVR_CC, "-mmcu=" + part, "-Wl,--verbose", "-o", "none.elf", "-x", "c", "/dev/null"});
    const std::string& out = verbose.out;
    const std::string rule = "==================================================";
    const auto start = out.find(rule), end = out.rfind(rule);
    EXPECT_NE(start, end) << verbose.out << verbose.err;
    std::string script = out.substr(start + rule.size(), end - start - rule.size());
    const auto replace = [&script](const std::string& from, const std::string& to) {
        const auto at = script.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        script.replace(at, from.size(), to);
    };
    replace("*(.progmem*)", "*(.progmem.*)");
    replace("KEEP (*(.fini0))", "KEEP (*(.fini0))\n    *(.hightext)\n    *(.hightext*)\n    *(.progmemx.*)");
    write_text(dir / "newer.x", script);
    return dir / "newer.x";
}

struct Symbol {
    std::uint32_t address;
    char type;
};

std::map<std::string, Symbol> symbols_of(const fs::path& dir, const std::string& elf) {
    const Result nm = run_process(dir, {HEXROLL_AVR_NM, "-n", elf});
    std::map<std::string, Symbol> symbols;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (line.empty() || line[0] == ' ' || !(fields >> address >> type >> name)) continue;  // undefined: no address
        symbols[name] = {static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)), type[0]};
    }
    return symbols;
}

struct Link {
    std::string part;
    std::vector<std::string> flags;  // for compiling and linking alike
    std::string script;              // empty: the installed one
};

// Compiles the program and the blob of `dir`/blob.c into objects of `tag`, archives the
// core, and links them with the blob at `blob_at` in the order; returns the ELF's name.
std::string build(const fs::path& dir, const Link& link, const std::string& tag, std::size_t blob_at) {
    std::vector<std::string> objects;
    for (const std::string unit : {"near_a", "main", "near_b", "core", "blob"}) {
        std::vector<std::string> compile = {HEXROLL_AVR_CC, "-mmcu=" + link.part, "-Os", "-Wall",          "-Werror",
                                            "-c",           unit + ".c",          "-o",  unit + tag + ".o"};
        compile.insert(compile.end(), link.flags.begin(), link.flags.end());
        const Result compiled = run_process(dir, compile);
        EXPECT_EQ(compiled.status, 0) << shown(compiled);
        if (unit != "core" && unit != "blob") objects.push_back(unit + tag + ".o");
    }
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(blob_at), "blob" + tag + ".o");
    EXPECT_EQ(run_process(dir, {HEXROLL_AVR_AR, "rcs", "libcore" + tag + ".a", "core" + tag + ".o"}).status, 0);
    std::vector<std::string> command = {HEXROLL_AVR_CC, "-mmcu=" + link.part, "-Os", "-o", "prog" + tag + ".elf"};
    command.insert(command.end(), link.flags.begin(), link.flags.end());
    if (!link.script.empty()) command.push_back("-Wl,-T," + link.script);
    command.insert(command.end(), objects.begin(), objects.end());
    command.insert(command.end(), {"-L.", "-lcore" + tag});
    const Result linked = run_process(dir, command);
    EXPECT_EQ(linked.status, 0) << shown(linked);
    return "prog" + tag + ".elf";
}

void convert_blob(const fs::path& dir, const std::string& bytes) {
    write_text(dir / "blob.bin", bytes);
    const Result r =
        run_tool(dir, {"--compiler", "gcc", "-b", "-n", "blob", "--header", "blob.h", "blob.bin", "blob.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
}

// The blob's bytes where the symbol says, in the hex that objcopy makes of .text and .data.
bool blob_in_hex(const fs::path& dir, const std::string& elf, std::uint32_t address, const std::string& bytes) {
    run_process(dir, {HEXROLL_AVR_OBJCOPY, "-j", ".text", "-j", ".data", "-O", "ihex", elf, "prog.hex"});
    run_process(dir, {HEXROLL_AVR_OBJCOPY, "-I", "ihex", "-O", "binary", "prog.hex", "prog.bin"});
    const std::string image = read_text(dir / "prog.bin");
    return image.size() >= address + bytes.size() && image.compare(address, bytes.size(), bytes) == 0;
}

const std::vector<std::string> near_symbols = {"table_a", "greeting", "table_b", "table_core", "__trampolines_end"};

// Every link of `part` with a blob of `size` bytes: three places in the link order, four
// sets of flags.
void check_placement(const std::string& part, std::size_t size, bool newer) {
    const std::vector<std::vector<std::string>> flag_sets = {
        {},
        {"-flto"},
        {"-ffunction-sections", "-fdata-sections", "-Wl,--gc-sections"},
        {"-flto", "-ffunction-sections", "-fdata-sections", "-Wl,--gc-sections"}};
    TempDir dir;
    const NearData data;
    write_program(dir.path, data);
    const std::string script = newer ? newer_script(dir.path, part).string() : "";
    const std::string blob = random_bytes(size, static_cast<unsigned>(size));
    for (const auto& flags : flag_sets) {
        const Link link{part, flags, script};
        for (std::size_t blob_at = 0; blob_at <= 3; blob_at += blob_at == 0 ? 1 : 2) {
            std::string flag_text;
            for (const std::string& flag : flags) flag_text += " " + flag;
            SCOPED_TRACE(part + ", " + std::to_string(size) + " bytes, blob object at " + std::to_string(blob_at) +
                         (newer ? ", newer script," : ",") + flag_text);
            // The reference: the same program, in the same order, with a one-byte blob.
            convert_blob(dir.path, "\x5a");
            const auto reference = symbols_of(dir.path, build(dir.path, link, "_ref", blob_at));
            ASSERT_TRUE(reference.count("blob_"));
            convert_blob(dir.path, blob);
            const std::string elf = build(dir.path, link, "", blob_at);
            const auto symbols = symbols_of(dir.path, elf);
            const std::uint32_t blob_address = symbols.at("blob_").address;
            for (const auto& [name, symbol] : reference) {
                if (symbol.type == 'A' || symbol.address >= reference.at("blob_").address || name == "blob_") continue;
                ASSERT_TRUE(symbols.count(name)) << name;
                EXPECT_EQ(symbols.at(name).address, symbol.address) << name << " moved";
            }
            for (const std::string& name : near_symbols) {
                if (!symbols.count(name)) continue;  // link-time optimisation may make a table local and rename it
                EXPECT_LT(symbols.at(name).address, 0x10000u) << name;
                EXPECT_LT(symbols.at(name).address, blob_address) << name;
            }
            EXPECT_LT(symbols.at("main").address, blob_address);
            EXPECT_TRUE(blob_in_hex(dir.path, elf, blob_address, blob));

            const Result ran =
                run_process(dir.path, {"timeout", "120", HEXROLL_SIMAVR, "-m", part, "-f", "16000000", elf});
            std::vector<std::string> expected = data.lines();
            expected.insert(expected.end(), {"blob " + fnv_hex(blob), "done"});
            EXPECT_EQ(uart_lines(ran.out + ran.err), expected) << (ran.out + ran.err).substr(0, 2000);
        }
    }
}

TEST(AvrPlacement, Atmega2560Blob32768) {
    check_placement("atmega2560", 32'768, false);
}
TEST(AvrPlacement, Atmega2560Blob70000) {
    check_placement("atmega2560", 70'000, false);
}
TEST(AvrPlacement, Atmega2560Blob200000) {
    check_placement("atmega2560", 200'000, false);
}
TEST(AvrPlacement, Atmega2560Blob70000NewerScript) {
    check_placement("atmega2560", 70'000, true);
}
TEST(AvrPlacement, Atmega2560Blob200000NewerScript) {
    check_placement("atmega2560", 200'000, true);
}
TEST(AvrPlacement, Atmega328pBlob20000) {
    check_placement("atmega328p", 20'000, false);
}
TEST(AvrPlacement, Atmega328pBlob20000NewerScript) {
    check_placement("atmega328p", 20'000, true);
}

#else
TEST(AvrPlacement, NeedsTheAvrTools) {
    GTEST_SKIP() << "no avr-gcc, avr-gcc-ar, binutils-avr or simavr";
}
#endif

}  // namespace

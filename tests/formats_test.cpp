// Files of other formats given as a listing: each is refused whole with the option
// that reads it, read exactly with that option, and read as the listing rules read it
// with --from listing. And --from plain, against xxd on random layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model.hpp"
#include "tool.hpp"

namespace {

std::string hex_digits(const std::string& bytes, bool upper = false) {
    const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string random_bytes(std::mt19937& rng, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    return bytes;
}

// One S-record: its type, an address of `address_bytes` bytes, the data, the checksum.
std::string s_record(char type, unsigned address, int address_bytes, const std::string& data) {
    std::string body(1, static_cast<char>(static_cast<std::size_t>(address_bytes) + data.size() + 1));
    for (int byte = address_bytes - 1; byte >= 0; --byte) body += static_cast<char>(address >> (8 * byte));
    body += data;
    unsigned sum = 0;
    for (const char c : body) sum += static_cast<unsigned char>(c);
    return std::string("S") + type + hex_digits(body + static_cast<char>(~sum & 0xff), true) + "\n";
}

// `data` as S-records from `address`, 16 bytes to a record: S1 and S9, or S2 and S8.
std::string s_records(const std::string& data, unsigned address, int address_bytes) {
    std::string text = s_record('0', 0, 2, "hexroll");
    for (std::size_t at = 0; at < data.size(); at += 16)
        text += s_record(address_bytes == 2 ? '1' : '2', address + static_cast<unsigned>(at), address_bytes,
                         data.substr(at, 16));
    return text + s_record(address_bytes == 2 ? '9' : '8', 0, address_bytes, "");
}

std::string xxd_plain(const std::string& data) {  // 30 bytes to a line
    std::string text;
    for (std::size_t at = 0; at < data.size(); at += 30) text += hex_digits(data.substr(at, 30)) + "\n";
    return text;
}

std::string od_bytes(const std::string& data) {  // " 3f 40 ...", 16 to a line
    std::string text;
    for (std::size_t at = 0; at < data.size(); ++at)
        text += " " + hex_digits(data.substr(at, 1)) + (at % 16 == 15 ? "\n" : "");
    return text + "\n";
}

// A small 64-bit ELF executable: its header, one program header and a few bytes of code.
std::string tiny_elf() {
    std::string elf = "\177ELF\2\1\1";  // 64 bits, little-endian, version 1
    elf.resize(16, '\0');
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) elf += static_cast<char>(value >> (8 * i));
    };
    put(2, 2), put(0x3e, 2), put(1, 4), put(0x400078, 8), put(64, 8), put(0, 8);    // type, machine, entry, tables
    put(0, 4), put(64, 2), put(56, 2), put(1, 2), put(0, 2), put(0, 2), put(0, 2);  // flags, sizes, counts
    put(1, 4), put(5, 4), put(0, 8), put(0x400000, 8), put(0x400000, 8), put(132, 8), put(132, 8), put(0x1000, 8);
    return elf + std::string("\xb8\x3c\x00\x00\x00\x31\xff\x0f\x05\x00\x00\x00", 12);  // exit(0)
}

struct OtherFormat {
    std::string label;
    std::string file;  // its name in the test folder
    std::string content;
    std::vector<std::string> option;  // the option that reads it
    std::string bytes;                // what that option reads from it
    std::string what;                 // the refusal's middle
};

TEST(OtherFormats, RefusedReadWithTheirOptionAndAsAListingOnRequest) {
    std::mt19937 rng(24);
    const std::string data = random_bytes(rng, 1024);
    std::string binary = random_bytes(rng, 4096);
    binary[0] = '\x01';  // not a UTF-16 byte order mark, which has a message of its own
    const std::string glyphs = read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "glyphs.bin");
    std::string boot_bytes;
    for (const long long value : decode_values(read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.c")))
        boot_bytes += static_cast<char>(value);
    const std::string as_ihex = "an Intel HEX image, not a hex listing: read it with --from ihex";
    const std::string as_srec = "an S-record image, not a hex listing: read it with --from srec";
    const std::string as_plain = "plain hex digits, not a hex listing: read it with --from plain";
    const std::string as_binary = "binary data, not a hex listing: read it with -b";
    const std::string as_c = "C source, not a hex listing: read it with --from c";
    const OtherFormat cases[] = {
        {"the shipped example",
         "boot.hex",
         read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.hex"),
         {"--from", "ihex"},
         boot_bytes,
         as_ihex},
        {"S19", "app.s19", s_records(data.substr(0, 40), 0x0100, 2), {"--from", "srec"}, data.substr(0, 40), as_srec},
        {"S28", "app.s28", s_records(data.substr(0, 70), 0x010000, 3), {"--from", "srec"}, data.substr(0, 70), as_srec},
        {"xxd -p", "key.txt", xxd_plain(data), {"--from", "plain"}, data, as_plain},
        {"od -An -tx1", "dump.txt", od_bytes(data.substr(0, 100)), {"--from", "plain"}, data.substr(0, 100), as_plain},
        {"random bytes", "random.bin", binary, {"-b"}, binary, as_binary},
        {"the shipped glyphs, 32 bytes", "glyphs.bin", glyphs, {"-b"}, glyphs, as_binary},
        {"zeros", "zeros.bin", std::string(1000, '\0'), {"-b"}, std::string(1000, '\0'), as_binary},
        {"an ELF executable", "exit", tiny_elf(), {"-b"}, tiny_elf(), as_binary},
        {"a C table",
         "font.h",
         "const unsigned char font[] = {\n    0x00, 0x7e, 0x81, 0xa5,\n};\n",
         {"--from", "c"},
         std::string("\x00\x7e\x81\xa5", 4),
         as_c},
        {"an Arduino sketch",
         "logo.ino",
         "#include <avr/pgmspace.h>\n// the logo, row by row\nconst uint8_t logo[] PROGMEM={\n  60, 66, 129,\n};\n",
         {"--from", "c"},
         "\x3c\x42\x81",
         as_c},
    };
    for (const OtherFormat& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        write_text(dir / c.file, c.content);
        write_text(dir / "out.c", "previous output\n");

        Result r = run_tool(dir.path, {c.file, "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines("An exception occured: " + c.file + ": this is " + c.what +
                               " (or --from listing to read it as a listing anyway)\n"));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");

        std::vector<std::string> args = c.option;
        args.insert(args.end(), {"-n", "packed", c.file, "out.c"});
        r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, 0) << shown(r);
        std::vector<int> expected(c.bytes.begin(), c.bytes.end());
        for (int& value : expected) value &= 0xff;
        const std::string source = read_text(dir / "out.c");
        EXPECT_EQ(source.substr(source.find("#pragma memory = __hugeflash")),
                  model_write(expected, nl()).substr(model_write(expected, nl()).find("#pragma memory = __hugeflash")));

        const Conversion listing = model_read(c.content, c.file, false, true);
        write_text(dir / "out.c", "previous output\n");
        r = run_tool(dir.path, {"--from", "listing", c.file, "out.c"});
        if (listing.ok) {
            EXPECT_EQ(r.status, 0) << shown(r);
            EXPECT_EQ(r.err, warnings_text(listing.warnings, nl()));
            EXPECT_EQ(read_text(dir / "out.c"), model_write(listing.values, nl()));
        } else {
            EXPECT_EQ(r.status, failed) << shown(r);
            EXPECT_EQ(r.err, "An exception occured: " + lines(listing.error + "\n"));
            EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
        }

        // Read as bytes, text of another format warns with its option; --strict refuses.
        if (c.option.front() == "-b") continue;
        const std::string format = c.option.back();
        const std::string as_bytes =
            c.file + ": " +
            (format == "ihex"    ? "an Intel HEX image, here read as the bytes of its characters: read it"
             : format == "srec"  ? "S-records, here read as the bytes of their characters: read them"
             : format == "plain" ? "plain hex digits, here read as the bytes of their characters: read them"
                                 : "C source, here read as the bytes of its characters: read it") +
            " with --from " + format;
        r = run_tool(dir.path, {"-b", c.file, "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.err, lines(c.file + ": warning: " + as_bytes.substr(c.file.size() + 2) + "\n"));
        write_text(dir / "out.c", "previous output\n");
        r = run_tool(dir.path, {"-b", "--strict", c.file, "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines("An exception occured: " + as_bytes + "\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    }
    // Text that is no format of hexroll's stays bytes, without a word.
    TempDir dir;
    for (const std::string& text :
         {std::string("<html><body>0102</body></html>\n"), std::string("#!/bin/sh\necho hi\n"), std::string("cafe\n"),
          std::string(":0102\n")}) {
        write_text(dir / "page.txt", text);
        const Result r = run_tool(dir.path, {"-b", "page.txt", "out.c"});
        EXPECT_EQ(r.status, 0) << text;
        EXPECT_EQ(r.err, "") << text;
    }
}

// Random bytes as hex digits in either case, split into runs of random even lengths by
// random whitespace and line ends, over several read blocks now and then.
std::string random_plain(std::mt19937& rng, const std::string& data) {
    static const std::vector<std::string> gaps = {" ", "\n", "\r\n", "\t", "  ", "\n\n", "\f", "\v", " \t\r\n"};
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const bool upper = below(3) == 0;
    const std::size_t most = below(4) == 0 ? 1 : below(80) + 1;  // bytes to a run
    std::string text = below(3) == 0 ? gaps[below(gaps.size())] : "";
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t run = std::min(below(most) + 1, data.size() - at);
        std::string digits = hex_digits(data.substr(at, run), upper);
        if (below(4) == 0) digits[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[0])));
        text += digits;
        at += run;
        if (at < data.size() || below(2) == 0) text += gaps[below(gaps.size())];
    }
    return text;
}

TEST(Plain, AgreesWithXxdByteForByte) {
#ifndef HEXROLL_XXD
    GTEST_SKIP() << "xxd not found (Debian: xxd)";
#else
    std::mt19937 rng(2024);
    TempDir dir;
    for (int index = 0; index < 40; ++index) {
        const std::size_t size = index % 10 == 9 ? 150'000 + rng() % 100'000 : rng() % 3000;
        const std::string data = random_bytes(rng, size);
        const std::string text = random_plain(rng, data);
        SCOPED_TRACE("case " + std::to_string(index) + ": " + escaped(text.substr(0, 60)));
        write_text(dir / "in.txt", text);
        fs::remove(dir / "xxd.bin");  // xxd -r writes into a file without truncating it
        const Result xxd = run_process(dir.path, {HEXROLL_XXD, "-r", "-p", "in.txt", "xxd.bin"});
        ASSERT_EQ(xxd.status, 0) << shown(xxd);
        ASSERT_TRUE(read_text(dir / "xxd.bin") == data) << "xxd -r -p does not give the data back";
        const Result r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
        ASSERT_EQ(r.status, 0) << shown(r);
        std::string bytes;
        for (const long long value : decode_values(read_text(dir / "out.c"))) bytes += static_cast<char>(value);
        ASSERT_TRUE(bytes == data) << "the values differ from xxd's bytes";
        EXPECT_EQ(r.err,
                  size == 0 ? lines("in.txt: warning: no values: the array is empty, which C does not allow\n") : "");
    }
#ifdef HEXROLL_OD
    // What xxd -p and od write, read back.
    const std::string data = random_bytes(rng, 5000);
    write_text(dir / "data.bin", data);
    for (const std::vector<std::string>& dump :
         {std::vector<std::string>{HEXROLL_XXD, "-p", "data.bin"}, {HEXROLL_OD, "-An", "-v", "-tx1", "data.bin"}}) {
        SCOPED_TRACE(dump[0]);
        const Result written = run_process(dir.path, dump);
        ASSERT_EQ(written.status, 0);
        write_text(dir / "in.txt", written.out);
        const Result r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
        ASSERT_EQ(r.status, 0) << shown(r);
        std::string bytes;
        for (const long long value : decode_values(read_text(dir / "out.c"))) bytes += static_cast<char>(value);
        EXPECT_TRUE(bytes == data);
    }
#endif
#endif
}

// Dumps of 2- and 4-byte words are not listings, however each token looks like one
// without its prefix: refused naming --from plain, which reads the digits in the order
// written, so od's words come out with their bytes swapped on a little-endian machine.
TEST(Plain, WordDumpsAreRefusedAsListings) {
#if !defined(HEXROLL_XXD) || !defined(HEXROLL_OD)
    GTEST_SKIP() << "xxd or od not found";
#else
    std::mt19937 rng(35);
    const std::string data = random_bytes(rng, 64);
    const auto swapped = [&](std::size_t word) {
        std::string bytes = data;
        for (std::size_t at = 0; at < bytes.size(); at += word)
            std::reverse(bytes.begin() + at, bytes.begin() + at + word);
        return bytes;
    };
    const std::string refusal =
        "An exception occured: in.txt: this is plain hex digits in words, not a hex listing: read it with --from "
        "plain, but a word dump made with od -tx2 or -tx4 has the bytes of each word swapped: dump with od -tx1 (or "
        "--from listing to read it as a listing anyway)\n";
    const struct {
        std::vector<std::string> dump;
        std::string bytes;  // what --from plain reads from it
    } cases[] = {
        {{HEXROLL_XXD, "-p", "-c2", "data.bin"}, data},
        {{HEXROLL_XXD, "-p", "-c4", "data.bin"}, data},
        {{HEXROLL_OD, "-An", "-v", "-tx2", "data.bin"}, swapped(2)},
        {{HEXROLL_OD, "-An", "-v", "-tx4", "data.bin"}, swapped(4)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump[1] + " " + c.dump[2]);
        for (const std::size_t size : {data.size(), std::size_t{28}}) {
            write_text(dir / "data.bin", data.substr(0, size));
            const Result written = run_process(dir.path, c.dump);
            ASSERT_EQ(written.status, 0);
            write_text(dir / "in.txt", written.out);
            Result r = run_tool(dir.path, {"in.txt", "out.c"});
            if (size == 28) {  // 14 or 7 words: a listing, warned about
                EXPECT_EQ(r.status, 0) << shown(r);
                EXPECT_NE(r.err.find("has no 0x prefix"), std::string::npos) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, failed);
            EXPECT_EQ(r.err, lines(refusal));
            r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
            ASSERT_EQ(r.status, 0) << shown(r);
            std::string bytes;
            for (const long long value : decode_values(read_text(dir / "out.c"))) bytes += static_cast<char>(value);
            EXPECT_TRUE(bytes == c.bytes);
        }
    }
#endif
}

TEST(Plain, RefusalsNameTheLineAndColumn) {
    const std::string digit = " is not a hex digit: plain hex is pairs of hex digits and whitespace";
    const auto odd = [](const std::string& count, const std::string& column) {
        return "an odd number of hex digits (" + count + ") at column " + column + ": a byte is two digits";
    };
    const std::string far(65'535, ' ');  // a run from the last byte of a read block into the next
    const struct {
        std::string text, error;
    } cases[] = {
        {"3f 0\n", "in.txt:1: " + odd("1", "4")},  // a lone 0 is a digit waiting as much as any
        {"3f40\r\n\r\n417e4\r\n", "in.txt:3: " + odd("5", "1")},
        {"3f\n40 5", "in.txt:2: " + odd("1", "4")},  // at the end, without a line end
        {"3f40\n0x41\n", "in.txt:2: \"x\" at column 2" + digit},
        {"3f,40", "in.txt:1: \",\" at column 3" + digit},
        {"3f 4g", "in.txt:1: \"g\" at column 5" + digit},  // the character comes before the run's length
        {"3f\xff", "in.txt:1: \"\\xff\" at column 3" + digit},
        {std::string("3f\0", 3), "in.txt:1: \"\\x00\" at column 3" + digit},
        {"\xef\xbb\xbf"
         "3f4",
         "in.txt:1: " + odd("3", "1")},                           // a byte order mark is skipped
        {"\xef\xbb", "in.txt:1: \"\\xef\" at column 1" + digit},  // two bytes of one, and nothing after
        {far + "abc", "in.txt:1: " + odd("3", "65536")},
        {far + "ab-", "in.txt:1: \"-\" at column 65538" + digit},
        {far + " \xef\xbb\xbf",
         "in.txt:1: \"\\xef\" at column 65537" + digit},  // only the first block has a byte order mark
        {std::string(70'001, 'a'), "in.txt:1: " + odd("70,001", "1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text.substr(0, 40)));
        TempDir dir;
        write_text(dir / "in.txt", c.text);
        write_text(dir / "out.c", "previous output\n");
        const Result r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines("An exception occured: " + c.error + "\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    }
    for (const std::string empty : {"", "\xef\xbb\xbf", " \r\n\t\n"}) {
        TempDir dir;
        write_text(dir / "in.txt", empty);
        const Result r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, lines("in.txt: warning: no values: the array is empty, which C does not allow\n"));
        EXPECT_EQ(r.out, lines("Size: 0 bytes.\n"));
    }
    // A pair split between two read blocks, and nothing but pairs after it: one value more
    // than the last block's half.
    TempDir dir;
    write_text(dir / "in.txt", far + "abcd");
    const Result r = run_tool(dir.path, {"--from", "plain", "in.txt", "out.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(decode_values(read_text(dir / "out.c")), (std::vector<long long>{0xab, 0xcd}));
}

}  // namespace

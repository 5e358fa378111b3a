// The messages that the README's table and the man page quote are the tool's own,
// whole lines as they appear: each situation is run, and every line it prints on
// standard error must be quoted there word for word.
#include <gtest/gtest.h>

#include <optional>

#include "tool.hpp"

namespace {

std::string readme() {
    return read_text(fs::path(HEXROLL_SOURCE_DIR) / "README.md");
}

// The man page as it reads: troff's escapes for quotes, dashes and backslashes undone.
std::string man_page() {
    std::string text = read_text(fs::path(HEXROLL_SOURCE_DIR) / "doc" / "hexroll.1.in");
    for (const auto& [escape, plain] :
         {std::pair<std::string, std::string>{"\\(dq", "\""}, {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}}) {
        for (auto at = text.find(escape); at != std::string::npos; at = text.find(escape, at + plain.size()))
            text.replace(at, escape.size(), plain);
    }
    return text;
}

struct Situation {
    std::optional<std::string> listing;  // in.txt, if there is one
    std::vector<std::string> args;
    bool readme;                  // quoted in the README's table, each line in backticks
    bool man;                     // quoted in the man page
    std::string file = "in.txt";  // where the listing is written
};

TEST(Docs, QuotedMessagesAreTheToolsLines) {
    std::string wide_values = "0x01\n0x02\n";
    for (int i = 0; i < 32'400; ++i) wide_values += "0x0840, ";
    std::string wide_from_line_1;
    for (int i = 0; i < 32'400; ++i) wide_from_line_1 += "0x0840, ";
    const std::vector<std::string> convert = {"in.txt", "out.c"};
    const Situation situations[] = {
        {wide_values, convert, true, false},
        {wide_values, {"--strict", "in.txt", "out.c"}, true, false},
        {wide_from_line_1, convert, false, true},
        {"0x10,\n0x1O,\n", convert, true, true},
        {"B00001, B11111, B10001,\n", convert, true, false},
        {"B00001,\n", convert, false, true},
        {"126,\n", convert, false, true},
        {"0x01\n0x02\n0x03\n0x-1\n", convert, false, true},
        {"", convert, true, true},
        {"0x01\n", {"in.txt"}, true, true},
        {"0x01\n", {"-x", "in.txt", "out.c"}, true, false},
        {"0x01\n", {"in.txt", "out.c", "--name"}, true, false},
        {"0x01\n", {"-n", "int", "in.txt", "out.c"}, true, true},
        {"0x01\n", {"--compiler", "clang", "in.txt", "out.c"}, true, true},
        {"0x01\n", {"--compiler", "gcc", "--memory", "flash", "in.txt", "out.c"}, true, true},
        {std::nullopt, convert, true, true},
        {"0x01\n0x02\n0xzz,\n", convert, true, false},
        {"32, 98, 0,\n", convert, true, false},
        {"{0x00, 0x01}\n", convert, true, false},
        {"0x00,\n// glyph A\n", convert, true, true},
        {"0x01\n0x01\n0x01\n0x01\n0x01\n0x01\n,\n", convert, true, false},
        {"0x05,0x08,\n", convert, true, false},
        {std::string("\xff\xfe"
                     "0\0",
                     4),
         convert, true, false},
        {"0x01\n", {"in.txt", "gen/font.c"}, true, true},
        {"const uint8_t font[] = {\n1,\n#ifdef BIG\n2,\n#endif\n};", {"--from", "c", "in.txt", "out.c"}, true, false},
        // a file of another format, as in.txt and under the shipped example's own name
        {read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.hex"), convert, false, true},
        {read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.hex"),
         {"boot.hex", "boot.c"},
         true,
         true,
         "boot.hex"},
        {"3f40417e0018\n", convert, true, false},
    };
    const std::string readme_text = readme();
    const std::string man_text = man_page();
    for (const Situation& s : situations) {
        TempDir dir;
        if (s.listing) write_text(dir / s.file, *s.listing);
        const Result r = run_tool(dir.path, s.args);
        SCOPED_TRACE(shown(r));
        ASSERT_FALSE(r.err.empty());
        std::size_t from = 0;
        for (auto end = r.err.find(nl()); end != std::string::npos;
             from = end + nl().size(), end = r.err.find(nl(), from)) {
            const std::string line = r.err.substr(from, end - from);
            if (s.readme) {
                EXPECT_NE(readme_text.find("`" + line + "`"), std::string::npos) << "README: " << line;
            }
            if (s.man) {
                EXPECT_NE(man_text.find(line), std::string::npos) << "man page: " << line;
            }
        }
        EXPECT_EQ(from, r.err.size()) << "a line without its end";
    }
}

}  // namespace

// The messages that the README's table and the man page quote are the tool's own,
// whole lines as they appear: each situation is run, and every line it prints on
// standard error must be quoted there word for word. And the commands of the README's
// first screen, and of its table of which option for which file, are run as written
// on the shipped examples, and print what the README says they print.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>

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
    std::optional<std::string> listing;  // the input, if there is one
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
        {"0x01\n", {"--nmae", "font", "in.txt", "out.c"}, true, false},
        {"0x01\n", {"-from", "c", "in.txt", "out.c"}, true, true},
        {"0x01\n", {"-n", "font.hex", "font.c"}, true, true},
        {"0x01\n", {"-odd-name.hex", "out.c"}, true, false},
        {std::string(40'000, '\0'),
         {"-b", "-n", "font", "--memory", "farflash", "font.bin", "font.c"},
         true,
         true,
         "font.bin"},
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

// A folder holding a copy of the shipped examples, as in a checkout.
void copy_examples(const TempDir& dir) {
    fs::copy(fs::path(HEXROLL_SOURCE_DIR) / "examples", dir / "examples", fs::copy_options::recursive);
}

std::vector<std::string> words_of(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(Docs, FirstCommandDoesWhatTheReadmeSays) {
    const std::string text = readme();
    // The first shell block, and the text after it up to the table.
    const auto block = text.find("```sh\n");
    ASSERT_NE(block, std::string::npos);
    const auto block_end = text.find("```\n", block + 6);
    const auto after_end = text.find("**Which option for which file:**", block_end);
    ASSERT_NE(after_end, std::string::npos) << "the table no longer follows the first command";
    std::istringstream commands(text.substr(block + 6, block_end - block - 6));
    const std::string after = text.substr(block_end, after_end - block_end);
    std::smatch printed;
    ASSERT_TRUE(std::regex_search(after, printed, std::regex("`(Size: [0-9]+ bytes\\.)`")));
    const std::regex run(R"(\./build/hexroll (.*))");
    int runs = 0;
    for (std::string line; std::getline(commands, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, run)) continue;
        ++runs;
        TempDir dir;
        copy_examples(dir);
        fs::create_directory(dir / "build");
        const std::vector<std::string> args = words_of(m[1]);
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.out, lines(printed[1].str() + "\n"));
        EXPECT_EQ(r.err, "");
        // It writes what the README's Output section shows, and names that file.
        ASSERT_EQ(args.back(), "build/glyphs.c");
        EXPECT_NE(after.find("`build/glyphs.c`"), std::string::npos);
        const std::string glyphs = read_text(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "glyphs.c");
        EXPECT_EQ(read_text(dir / "build" / "glyphs.c"), lines(glyphs));
        EXPECT_NE(text.find("```c\n" + glyphs + "```"), std::string::npos) << "the README shows another glyphs.c";
    }
    EXPECT_EQ(runs, 1) << "the first shell block runs hexroll once";
}

TEST(Docs, WhichOptionTableCommandsPrintWhatItSays) {
    std::istringstream text(readme());
    TempDir help_dir;
    const std::string help = run_tool(help_dir.path, {"--help"}).out;
    const std::regex row(R"(\| (.+) \| (.+) \| `hexroll ([^`]+)` \| `([^`]+)` \|)");
    bool in_table = false;
    std::vector<std::string> commands;
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (line == "| your file | it looks like | command | prints |") {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        if (line.empty()) break;
        if (line.rfind("|---", 0) == 0) continue;
        ASSERT_TRUE(std::regex_match(line, m, row)) << "a row of another shape: " << line;
        const std::string sample = m[2], command = m[3], prints = m[4];
        SCOPED_TRACE(command);
        commands.push_back(" " + command + " ");
        // A reader that this build does not have yet (its row comes with it).
        if (command.find("--from plain") != std::string::npos && help.find("plain") == std::string::npos) continue;
        TempDir dir;
        copy_examples(dir);
        const std::vector<std::string> args = words_of(command);
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.out, lines(prints + "\n"));
        EXPECT_EQ(r.err, "");
        // The sample is the example's own text, as far as its "...".
        if (sample.front() == '`') {
            const std::string shown_text = sample.substr(1, sample.find("...") - 1);
            const std::string input = read_text(dir / args[args.size() - 2]);
            EXPECT_NE(input.find(shown_text), std::string::npos) << "not in the example: " << shown_text;
        }
    }
    // Every reader that --help lists has its row: the listing without --from, binary as -b.
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(help, listed, std::regex("how INFILE reads: listing \\(default\\), ([a-z, ]+)")));
    std::vector<std::string> wanted = {" -b "};
    for (const std::string& format : words_of(std::regex_replace(listed[1].str(), std::regex(","), " ")))
        if (format != "binary") wanted.push_back(" --from " + format + " ");
    for (const std::string& option : wanted) {
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                                [&](const std::string& c) { return c.find(option) != std::string::npos; }))
            << "no row for" << option;
    }
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
        return c.find(" -b ") == std::string::npos && c.find(" --from ") == std::string::npos;
    })) << "no row for a listing";
}

}  // namespace

// The README's contents and a recipe of doc/inputs.md, held to what they say: every
// section of the README is linked from its contents, and the whole-pages CRC recipe
// gives whole pages with the CRC in the last two bytes.
#include <gtest/gtest.h>

#include <regex>

#include "tool.hpp"

namespace {

std::string source_text(const std::string& name) {
    return read_text(fs::path(HEXROLL_SOURCE_DIR) / name);
}

// GitHub's anchor of a heading: lower case, spaces as "-", other punctuation dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        if (c >= 'A' && c <= 'Z') {
            anchor += static_cast<char>(c - 'A' + 'a');
        } else if (c == ' ') {
            anchor += '-';
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            anchor += c;
        }
    }
    return anchor;
}

TEST(DocsRecipes, ReadmeContentsLinkEverySection) {
    const std::string readme = source_text("README.md");
    const auto start = readme.find("**Contents:**");
    ASSERT_NE(start, std::string::npos);
    const std::string contents = readme.substr(start, readme.find("\n\n", start) - start);
    const std::regex heading("\n## ([^\n]+)");
    int sections = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), heading), end; it != end; ++it, ++sections) {
        const std::string title = (*it)[1];
        EXPECT_NE(contents.find("[" + title + "](#" + anchor_of(title) + ")"), std::string::npos)
            << "the contents do not link " << title;
    }
    EXPECT_GT(sections, 5);
}

// The recipe's command as doc/inputs.md gives it: 256 bytes, one page, whose last two
// are the CRC of the 254 before them, high byte first, so that a CRC over the page is 0.
TEST(DocsRecipes, WholePagesWithTheCrcInTheLastPage) {
    const std::string inputs = source_text("doc/inputs.md");
    const auto section = inputs.find("#### Whole pages with the CRC in the last page");
    ASSERT_NE(section, std::string::npos);
    std::smatch command;
    const std::string rest = inputs.substr(section);
    ASSERT_TRUE(std::regex_search(rest, command, std::regex("```sh\nhexroll ([^\n]+)\n```")));
    TempDir dir;
    fs::create_directory(dir / "examples");
    fs::copy_file(fs::path(HEXROLL_SOURCE_DIR) / "examples" / "boot.hex", dir / "examples" / "boot.hex");
    std::vector<std::string> args;
    std::istringstream words(command[1].str());
    for (std::string word; words >> word;) args.push_back(word);
    const Result r = run_tool(dir.path, args);
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 256 bytes.\n"));
    EXPECT_NE(rest.find("prints `Size: 256 bytes.`"), std::string::npos);

    // The values back from the source, and the CRC from the header.
    std::string source = read_text(dir / "boot.c");
    source = source.substr(source.find("boot_ [] = {"));  // past the comment's figures
    std::vector<unsigned> bytes;
    const std::regex value("0x([0-9a-f]{2})");
    for (std::sregex_iterator it(source.begin(), source.end(), value), end; it != end; ++it)
        bytes.push_back(static_cast<unsigned>(std::stoul((*it)[1], nullptr, 16)));
    ASSERT_EQ(bytes.size(), 256u);
    std::smatch defined;
    const std::string header = read_text(dir / "boot.h");
    ASSERT_TRUE(std::regex_search(header, defined, std::regex("#define BOOT_CRC 0x([0-9A-F]{4})U")));
    EXPECT_NE(rest.find("BOOT_CRC 0x" + defined[1].str() + "U"), std::string::npos) << "the recipe shows another CRC";
    const unsigned crc = static_cast<unsigned>(std::stoul(defined[1], nullptr, 16));
    EXPECT_EQ(bytes[254], crc >> 8);
    EXPECT_EQ(bytes[255], crc & 0xff);
    unsigned check = 0;  // CRC-16/XMODEM over the whole page
    for (const unsigned byte : bytes) {
        check ^= byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            check = (check & 0x8000) ? ((check << 1) ^ 0x1021) & 0xffff : (check << 1) & 0xffff;
    }
    EXPECT_EQ(check, 0u);
}

}  // namespace

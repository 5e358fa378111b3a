// Seeded random listings, mixing every token form and separator, run through the tool
// and compared with the plain model of the rules. HEXROLL_SEED and HEXROLL_CASES
// override the fixed seed and the count; a failure prints the seed and the listing.
#include <gtest/gtest.h>

#include <random>

#include "model.hpp"
#include "tool.hpp"

namespace {

// A file of one other format, or nearly: records one to a line, hex digits alone, or
// bytes that are not text, now and then with one token or line that breaks the form.
std::string other_format(std::mt19937& rng) {
    static const std::vector<std::vector<std::string>> families = {
        {":10010000214601360121470136007EFE09D2190140", ":00000001FF", ":020000040000FA",
         ":0B0010006164647265737320676170A7"},
        {"S00600004844521B", "S1070000C29A03E0A8", "S9030000FC", "S2080100000102030405"},
        {"3f", "a0", "00", "FF", "7e"},
        {"0123456789abcdef0123", "DEADBEEF00", "00000000000000000000000000", "ab12", "3f", "c0ffee"},
        {std::string("\0\0\0\0", 4), "\x80\x81\xfe", "\x01\x02\x1b", "\xc3\xa9", "\xe3\x83", "abc"},
        {"const", "unsigned", "char", "t[]", "=", "{", "0x01,", "};", "#include", "<a.h>", "#define", "N", "{0x02}"},
    };
    static const std::vector<std::string> breaks = {"0x3f,",  "ab12", "abcd1234", "x", ":00000001FF :00000001FF",
                                                    "0x02=,", "{",    "\xff"};
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto& family = families[below(families.size())];
    std::string text;
    for (std::size_t line = below(12) + 1; line > 0; --line) {
        text += family[below(family.size())];
        if (below(6) == 0) text += " " + family[below(family.size())];
        if (below(10) == 0) text += " " + breaks[below(breaks.size())];
        text += below(4) == 0 ? "\r\n" : "\n";
    }
    return text;
}

std::string random_listing(std::mt19937& rng) {
    static const std::vector<std::string> usual = {"0x3f,", "0x00,", "0xff", "0xA5,", "0x7e", "0xa", "0x7,"};
    static const std::vector<std::string> odd = {"0x3fff", "0x1g", "ab12", "0x-1", "0x+f", "0x-f", "$$0a", "0X+0",
                                                 "0x10garbage,,,", "0x0840,", "126,", "B00001,", "0x3f};", "0x3f,/*x*/",
                                                 "\x80\xff"
                                                 "12",
                                                 std::string("\0\0"
                                                             "9",
                                                             3),
                                                 // letters after a value, C's suffixes among them
                                                 "0x1O,", "0x3fg", "0x1x", "0x3fu,", "0x7FUL", "0x2l",
                                                 // what C tables and firmware images hold
                                                 "0x7E},", "0b01110,", "B00000,", "B01}", "00,", "0x1[]", "0x02=,",
                                                 ":10010000214601360121470136007EFE09D2190140", ":00000001FF",
                                                 "S1130000285F245F2212226A000424290008237C2A", "S9030000FC"};
    static const std::vector<std::string> too_short = {",", "7", "x", "\x80", "{", "="};
    static const std::vector<std::string> no_value = {"0xzz", "0x",   "0x0x", "0X0X", "A0",    "ff",      "3f,",
                                                      "0x+",  "0x-,", "0xg1", "32,",  "0,",    "B0,",     "{0x00,",
                                                      "};",   "//",   "/*",   "//21", "/*x*/", "#include"};
    static const std::vector<std::string> more_values = {"0x05,0x08,", "0x3f;0x40", "\\x3f\\x40", "0x3f,1", "0x1,0x2"};
    static const std::vector<std::string> starts = {"\xef\xbb\xbf", "\xff\xfe", "\xfe\xff"};
    static const std::vector<std::string> separators = {" ", " ", "\n", "\r\n", "\t", "\v", "\f", "\r", "  "};
    static const std::string alphabet =
        std::string("0123456789abcdefABCDEFxXgzOuL+-,;$\\/*{}[]=:SBb#") + '\0' + "\x80\xff";

    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    const auto percent = [&] { return std::uniform_int_distribution<int>(0, 99)(rng); };

    if (percent() < 8) return other_format(rng);
    std::string listing;
    if (percent() < 3) listing += pick(starts);  // a byte order mark
    if (percent() < 20) listing += pick(separators);
    const int tokens = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < tokens; ++i) {
        const int kind = percent();
        if (kind < 76) {
            listing += pick(usual);
        } else if (kind < 90) {
            listing += pick(odd);
        } else if (kind < 96) {  // any characters, any length
            const int length = std::uniform_int_distribution<int>(percent() < 10 ? 1 : 3, 30)(rng);
            for (int k = 0; k < length; ++k)
                listing += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        } else if (kind < 99) {
            // A short token followed by a bare pair looks like one usual token to a careless reader.
            listing += pick(percent() < 50 ? too_short : no_value) + (percent() < 50 ? " 3f," : "");
        } else {
            listing += pick(more_values);
        }
        if (i + 1 < tokens || percent() < 60) {  // sometimes no line end after the last token
            const int count = std::uniform_int_distribution<int>(1, 3)(rng);
            for (int k = 0; k < count; ++k) listing += pick(separators);
        }
    }
    return listing;
}

// Runs the tool on `listing` (with --strict, or --from listing, when asked) over an
// older output and compares everything with the model; the empty string when they
// agree, else what both did. True in `ok` when the model converts the listing.
std::string disagreement(const TempDir& dir, const std::string& listing, bool strict, bool& ok,
                         bool as_listing = false) {
    const Conversion expected = model_read(listing, "in.txt", strict, as_listing);
    write_text(dir / "in.txt", listing);
    write_text(dir / "out.c", "previous output\n");
    std::vector<std::string> args = {"in.txt", "out.c"};
    if (strict) args.insert(args.begin(), "--strict");
    if (as_listing) args.insert(args.begin(), {"--from", "listing"});
    const Result r = run_tool(dir.path, args);
    const std::string output = read_text(dir / "out.c");
    const bool agrees = expected.ok
                            ? r.status == 0 && r.err == warnings_text(expected.warnings, nl()) &&
                                  r.out == "Size: " + std::to_string(expected.values.size()) + " bytes." + nl() &&
                                  output == model_write(expected.values, nl())
                            : r.status == 255 && r.out.empty() && output == "previous output\n" &&
                                  r.err == "An exception occured: " + lines(expected.error + "\n");
    ok = expected.ok;
    if (agrees) return {};
    return std::string(strict ? "(--strict) " : "") + (as_listing ? "(--from listing) " : "") +
           "listing: " + escaped(listing) + "\nexpected: " + (expected.ok ? "success" : expected.error) + "\n" +
           warnings_text(expected.warnings) + shown(r) + "\noutput: " + escaped(output);
}

class Differential : public ::testing::TestWithParam<unsigned> {};

TEST_P(Differential, ToolAgreesWithModel) {
    const char* seed_text = std::getenv("HEXROLL_SEED");
    const char* cases_text = std::getenv("HEXROLL_CASES");
    const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::stoul(seed_text)) : GetParam();
    const int cases = cases_text != nullptr ? std::stoi(cases_text) : windows_tool() ? 150 : 700;
    std::mt19937 rng(seed);
    TempDir dir;
    int succeeded = 0;
    for (int index = 0; index < cases; ++index) {
        const std::string listing = random_listing(rng);
        bool ok = false;
        const std::string problem = disagreement(dir, listing, index % 10 == 9, ok, index % 10 == 4);
        succeeded += ok;
        ASSERT_EQ(problem, "") << "seed " << seed << ", case " << index;
    }
    // Both outcomes must be well represented, or the test checks little.
    EXPECT_GT(succeeded, cases / 5);
    EXPECT_LT(succeeded, cases - cases / 5);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, Differential, ::testing::Values(1u, 2u, 3u, 4u));

// The tool reads in blocks of 64 KiB: listings of several blocks, from valid random
// pieces, so that odd tokens straddle block ends; then the same with a bad token
// at the end, whose line number must count every line before it.
TEST(Differential, ListingsAcrossReadBlocks) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        std::string listing;
        while (listing.size() < 300'000) {
            const std::string piece = random_listing(rng);
            if (model_read(piece, "in.txt").ok) listing += piece + "\n";
        }
        for (const std::string& tail : {std::string(), std::string("0x01 0xzz\n")}) {
            const std::string whole = listing + tail;
            const Conversion expected = model_read(whole, "in.txt");
            TempDir dir;
            write_text(dir / "in.txt", whole);
            const Result r = run_tool(dir.path, {"in.txt", "out.c"});
            if (expected.ok) {
                EXPECT_EQ(r.status, 0) << shown(r);
                EXPECT_EQ(r.err, warnings_text(expected.warnings, nl()));
                EXPECT_TRUE(read_text(dir / "out.c") == model_write(expected.values, nl())) << "round " << round;
            } else {
                EXPECT_EQ(r.status, 255);
                EXPECT_EQ(r.err, "An exception occured: " + lines(expected.error + "\n")) << "round " << round;
                EXPECT_FALSE(fs::exists(dir / "out.c"));
            }
        }
    }
}

// Runs of the layouts that the reader takes eight tokens at a time ("0x3f," or "0x3f"
// and one whitespace character), long enough for several such steps, broken at random places
// by the pieces above: odd tokens, line ends and errors meet every byte of a step.
std::string wide_listing(std::mt19937& rng) {
    static const std::vector<std::string> ends = {" ", " ", " ", "\n", "\t", "\r", "\r\n", "  ", "\f"};
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::string listing;
    for (int run = below(4); run >= 0; --run) {
        const bool commas = below(3) != 0;
        for (int token = below(40); token > 0; --token) {
            std::string text = hex_token(below(256));
            if (below(8) == 0) text[1] = 'X';
            if (below(8) == 0)
                for (std::size_t at = 2; at < text.size(); ++at)
                    text[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
            text += (commas ? "," : "") + ends[static_cast<std::size_t>(below(static_cast<int>(ends.size())))];
            // Now and then one byte of it is something that only looks close.
            static const std::string near = std::string("gG+-xX;,/\x08\x0e\x1f\x80\xff") + '\0';
            if (below(30) == 0)
                text[static_cast<std::size_t>(below(static_cast<int>(text.size())))] =
                    near[static_cast<std::size_t>(below(static_cast<int>(near.size())))];
            listing += text;
        }
        // Mostly pieces that convert, so that the runs after them are read too.
        std::string piece = random_listing(rng);
        while (below(8) != 0 && !model_read(piece, "in.txt").ok) piece = random_listing(rng);
        listing += piece + ends[static_cast<std::size_t>(below(static_cast<int>(ends.size())))];
    }
    return listing;
}

TEST(Differential, LongRunsOfTheCommonestLayout) {
    std::mt19937 rng(11);
    const int cases = windows_tool() ? 100 : 500;
    TempDir dir;
    int succeeded = 0;
    for (int index = 0; index < cases; ++index) {
        const std::string listing = wide_listing(rng);
        bool ok = false;
        const std::string problem = disagreement(dir, listing, index % 10 == 9, ok);
        succeeded += ok;
        ASSERT_EQ(problem, "") << "case " << index;
    }
    EXPECT_GT(succeeded, cases / 5);
    EXPECT_LT(succeeded, cases - cases / 5);
}

}  // namespace

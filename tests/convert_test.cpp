// The conversion in process: each format's test as the listing reader reads it, and
// convert over a file, with the steps after the read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert.hpp"
#include "crc.hpp"
#include "readers.hpp"

namespace {

struct TokenCase {
    const char* token;
    // The expected answers: srec_any is for a call that accepts record types 0 to 9, srec_data for
    // one that accepts only 1 to 3.
    bool ihex, srec_any, srec_data, plain;
};

TEST(FormatTests, TellRecordsFromHexDigits) {
    const TokenCase cases[] = {
        {":10010000214601360121470136007EFE09D2190140", true, false, false, false},
        {":1001000", false, false, false, false},  // too short for a record
        {":10010000g1", false, false, false, false},
        {"S1130000285F245F2212226A000424290008237C2A", false, true, true, false},
        {"S0030000FC", false, true, false, false},  // a header: an S-record, but not data
        {"S9030000FC", false, true, false, false},
        {"SA030000FC", false, false, false, false},
        {"0123456789abcdef", false, false, false, true},
        {"0x3f,", false, false, false, false},
    };
    for (const TokenCase& c : cases) {
        const std::string_view token = c.token;
        // The whole token is passed, so its size is the full length and true says that no later
        // character breaks the hex digits.
        EXPECT_EQ(looks_like_ihex(token, token.size(), true), c.ihex) << c.token;
        EXPECT_EQ(looks_like_srec(token, token.size(), true, "0123456789"), c.srec_any) << c.token;
        EXPECT_EQ(looks_like_srec(token, token.size(), true, "123"), c.srec_data) << c.token;
        EXPECT_EQ(looks_like_plain(token, true), c.plain) << c.token;
    }
    // What lies past the characters given counts only through rest_hex.
    EXPECT_FALSE(looks_like_ihex(":1", 43, false));
    // 43 is the length of a record whose count is 0x10: the colon, then two digits for each of 5 +
    // 16 bytes.
    EXPECT_TRUE(looks_like_ihex(":1", 43, true));
}

// Binary mode keeps line ends as given. The temporary stream closes at the end of its statement,
// so the text is on disk before the path is returned.
std::string file_with(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(Convert, TakesTheReadThroughTheSteps) {
    Settings settings;
    settings.input = file_with("hexroll-convert.txt", "0x01 0x02 0x03 0x04 0x05\n");
    // The end is exclusive: offsets 1 to 3 keep 2, 3 and 4, and padding to 4 then adds one 0xff.
    settings.read.range = {1, 4, "1:4"};
    settings.pad_to = 4;
    settings.crc = find_crc("crc8-smbus");
    Warnings warnings;
    const Blob blob = convert(settings, warnings);
    const std::vector<unsigned char> bytes(blob.list.bytes.begin(), blob.list.bytes.end());
    EXPECT_EQ(bytes, (std::vector<unsigned char>{2, 3, 4, 0xff}));
    ASSERT_TRUE(blob.crc.has_value());
    // Four, not three: the CRC is taken after the padding and covers the fill byte too.
    EXPECT_EQ(blob.crc->covered, 4U);
    EXPECT_FALSE(blob.range_kept);
    EXPECT_TRUE(warning_lines(settings.input, warnings).empty());
}

TEST(Convert, AFirmwareImageKeepsItsRangeItself) {
    Settings settings;
    // One record puts 1, 2, 3, 4 at addresses 0x10 to 0x13; the second ends the file.
    settings.input = file_with("hexroll-convert.hex", ":0400100001020304E2\n:00000001FF\n");
    settings.format = Format::ihex;
    settings.read.range = {0x11, 0x13, "0x11:0x13"};
    Warnings warnings;
    const Blob blob = convert(settings, warnings);
    EXPECT_TRUE(blob.range_kept);
    const std::vector<unsigned char> bytes(blob.list.bytes.begin(), blob.list.bytes.end());
    // Addresses 0x11 and 0x12 hold 2 and 3; as an offset, 0x11 would lie past the four bytes.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{2, 3}));  // addresses, not offsets
    // The origin moves from the record's 0x10 to the first byte kept, and form_of must pass on
    // that same address.
    EXPECT_EQ(blob.origin.address, 0x11U);
    EXPECT_EQ(form_of(settings, blob).address, 0x11U);
}

}  // namespace

// CRCs eight bytes a step through tables made for the algorithm asked for: reflected
// algorithms shift right, the others left with the register at the top of 32 bits, so
// one loop serves every width.
#include "crc.hpp"

#include <algorithm>
#include <array>

#include "messages.hpp"

namespace {

// clang-format off
constexpr std::array<CrcAlgorithm, 9> algorithms = {{
    {"crc32",          "CRC-32/ISO-HDLC",  32, 0x04c11db7, 0xffffffff, true,  0xffffffff},
    {"crc32c",         "CRC-32/ISCSI",     32, 0x1edc6f41, 0xffffffff, true,  0xffffffff},
    {"crc16-xmodem",   "CRC-16/XMODEM",    16, 0x1021,     0x0000,     false, 0x0000},
    {"crc16-ibm-3740", "CRC-16/IBM-3740",  16, 0x1021,     0xffff,     false, 0x0000},
    {"crc16-kermit",   "CRC-16/KERMIT",    16, 0x1021,     0x0000,     true,  0x0000},
    {"crc16-modbus",   "CRC-16/MODBUS",    16, 0x8005,     0xffff,     true,  0x0000},
    {"crc16-arc",      "CRC-16/ARC",       16, 0x8005,     0x0000,     true,  0x0000},
    {"crc8-smbus",     "CRC-8/SMBUS",       8, 0x07,       0x00,       false, 0x00},
    {"crc8-maxim",     "CRC-8/MAXIM-DOW",   8, 0x31,       0x00,       true,  0x00},
}};
// clang-format on

std::string lower(std::string text) {
    // Only the ASCII capitals change, tested by range rather than by the locale, so bytes outside
    // A to Z pass through as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Takes bits off the low end and pushes them into the result, so the first one taken ends highest:
// 0x1021 at width 16 gives 0x8408. Bits of the value above the width are dropped.
std::uint32_t reflect(std::uint32_t value, unsigned width) {
    std::uint32_t result = 0;
    for (unsigned bit = 0; bit < width; ++bit, value >>= 1) result = result << 1 | (value & 1);
    return result;
}

}  // namespace

const CrcAlgorithm* find_crc(const std::string& name) {
    // The alias has no row of its own in the table, so it is turned into the row's name before the
    // search. Lowering the input is enough because the table's names are lower case.
    const std::string wanted = lower(name) == "crc16-ccitt-false" ? "crc16-ibm-3740" : lower(name);
    const auto* const found = std::find_if(algorithms.begin(), algorithms.end(),
                                           [&](const CrcAlgorithm& algorithm) { return wanted == algorithm.name; });
    // The pointer is into the static table: it stays valid for the whole run and the caller must
    // not free it.
    return found == algorithms.end() ? nullptr : algorithms.data() + (found - algorithms.begin());
}

std::string crc_names() {
    std::string names;
    for (std::size_t i = 0; i < algorithms.size(); ++i) {
        names += i == 0 ? "" : i + 1 == algorithms.size() ? " or " : ", ";
        names += algorithms[i].name;
        if (std::string(algorithms[i].name) == "crc16-ibm-3740") names += " (crc16-ccitt-false)";
    }
    return names;
}

// The tables are rebuilt on the stack at every call, a fixed cost however short the data. With
// size 0 both loops are skipped and the result is init ^ xorout, 0xffff for crc16-ibm-3740.
std::uint32_t crc_of(const CrcAlgorithm& algorithm, const unsigned char* data, std::size_t size) {
    const unsigned width = algorithm.width;
    // table[k][b]: the register's change for byte b followed by k zero bytes, so that
    // eight bytes take one step (slicing by eight).
    std::array<std::array<std::uint32_t, 256>, 8> table{};
    std::uint32_t crc = 0;
    const unsigned char* const end = data + size;
    const unsigned char* p = data;
    if (algorithm.reflected) {
        const std::uint32_t poly = reflect(algorithm.poly, width);
        std::uint32_t byte = 0;
        // Eight single-bit steps for each byte value. Entry 0x80 shifts down to 1 in seven steps
        // and the eighth leaves the reflected polynomial itself, 0xedb88320 for crc32.
        for (std::uint32_t& entry : table[0]) {
            entry = byte++;
            for (int bit = 0; bit < 8; ++bit) entry = (entry >> 1) ^ ((entry & 1) != 0 ? poly : 0);
        }
        // Each table is the one before it moved on by one more zero byte, so they must be filled
        // in rising order, after table[0] is complete.
        for (std::size_t k = 1; k < table.size(); ++k)
            std::transform(table[k - 1].begin(), table[k - 1].end(), table[k].begin(),
                           [&](std::uint32_t entry) { return (entry >> 8) ^ table[0][entry & 0xff]; });
        crc = reflect(algorithm.init, width);
        for (; end - p >= 8; p += 8) {
            // Put together by shifts, so the host's byte order and the alignment of the data do
            // not matter.
            const std::uint32_t low =
                crc ^ (p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
            // The first byte has seven more behind it in this step and so takes table[7], the last
            // takes table[0]. Eight bytes push the old register out entirely, so the result
            // replaces it.
            crc = table[7][low & 0xff] ^ table[6][(low >> 8) & 0xff] ^ table[5][(low >> 16) & 0xff] ^
                  table[4][low >> 24] ^ table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
        }
        // The zero to seven bytes left over: 13 bytes take one step of eight and five of these.
        for (; p < end; ++p) crc = (crc >> 8) ^ table[0][(crc ^ *p) & 0xff];
    } else {
        // The register at the top of 32 bits, whatever the width.
        const std::uint32_t poly = algorithm.poly << (32 - width);
        std::uint32_t byte = 0;
        for (std::uint32_t& entry : table[0]) {
            // The byte starts at the top, where the next bit to leave is bit 31. For poly 0x1021,
            // entry 1 reaches 0x80000000 after seven steps and becomes 0x10210000 with the eighth.
            entry = byte++ << 24;
            for (int bit = 0; bit < 8; ++bit) entry = (entry << 1) ^ ((entry & 0x80000000U) != 0 ? poly : 0);
        }
        for (std::size_t k = 1; k < table.size(); ++k)
            std::transform(table[k - 1].begin(), table[k - 1].end(), table[k].begin(),
                           [&](std::uint32_t entry) { return (entry << 8) ^ table[0][entry >> 24]; });
        crc = algorithm.init << (32 - width);
        for (; end - p >= 8; p += 8) {
            // The mirror of the reflected case: the first byte meets the register's top byte, so
            // it is placed highest here.
            const std::uint32_t high =
                crc ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
            crc = table[7][high >> 24] ^ table[6][(high >> 16) & 0xff] ^ table[5][(high >> 8) & 0xff] ^
                  table[4][high & 0xff] ^ table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
        }
        // The shift leaves only the top byte, so the index stays within 255 without a mask.
        for (; p < end; ++p) crc = (crc << 8) ^ table[0][(crc >> 24) ^ *p];
        // Back to the low bits before xorout, which is given at the algorithm's own width.
        crc >>= 32 - width;
    }
    return crc ^ algorithm.xorout;  // within `width` bits: the tables and the register keep to them
}

std::string crc_description(const CrcAlgorithm& algorithm) {
    // Four bits to a digit: 2, 4 or 8 digits for the widths in the table.
    const auto digits = static_cast<int>(algorithm.width / 4);
    const auto hex = [&](std::uint32_t value) { return hex_text(value, digits, true); };
    const char* const reflected = algorithm.reflected ? "true" : "false";
    return std::string(algorithm.catalogue) + " (width " + std::to_string(algorithm.width) + ", poly " +
           hex(algorithm.poly) + ", init " + hex(algorithm.init) + ", refin " + reflected + ", refout " + reflected +
           ", xorout " + hex(algorithm.xorout) + ")";
}

// A 32-bit value can exceed AVR's 16-bit unsigned int, hence UL; narrower ones fit it.
std::string crc_literal(const CrcAlgorithm& algorithm, std::uint32_t value) {
    return hex_text(value, static_cast<int>(algorithm.width / 4), true) + (algorithm.width == 32 ? "UL" : "U");
}

// The CRCs that --crc offers, by the names of the public catalogue of parametrised
// CRC algorithms, and their computation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CrcAlgorithm {
    const char* name;       // as --crc takes it: crc16-xmodem
    const char* catalogue;  // CRC-16/XMODEM
    unsigned width;         // 8, 16 or 32 bits
    std::uint32_t poly;     // not reflected, without its top bit
    std::uint32_t init;
    bool reflected;  // input and output alike: true for every algorithm here with either
    std::uint32_t xorout;
};

// The algorithm `name` names (in any case; "crc16-ccitt-false" is crc16-ibm-3740), or nullptr.
const CrcAlgorithm* find_crc(const std::string& name);
// "crc32, crc32c, ... or crc8-maxim", for the message that refuses another name.
std::string crc_names();
// The CRC of `size` bytes at `data`.
std::uint32_t crc_of(const CrcAlgorithm& algorithm, const unsigned char* data, std::size_t size);
// "CRC-16/XMODEM (width 16, poly 0x1021, init 0x0000, refin false, refout false, xorout 0x0000)".
std::string crc_description(const CrcAlgorithm& algorithm);
// The value in hex as wide as the algorithm, with its C suffix: 0x31C3U, 0xCBF43926UL.
std::string crc_literal(const CrcAlgorithm& algorithm, std::uint32_t value);

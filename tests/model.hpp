// A plain model of hexroll's conversion, written for clarity rather than speed, to
// check the tool against: tokens split at whitespace, the value field cut out with
// substr and read with the standard library's formatted hex input, the source
// formatted with stream manipulators. Shared by the differential test and the fuzzer.
#pragma once

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct Conversion {
    bool ok = true;
    std::vector<int> values;
    std::string error;  // what follows "An exception occured: " when !ok
};

// "0x" and two lower-case hex digits: the usual token for a value of 0 to 255.
inline std::string hex_token(int value) {
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(2) << std::setfill('0') << value;
    return out.str();
}

inline std::string model_shown_token(const std::string& token) {
    std::string shown;
    for (std::size_t i = 0; i < token.size() && i < 24; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        std::ostringstream escaped;
        if (c >= 0x20 && c < 0x7f)
            escaped << static_cast<char>(c);
        else
            escaped << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
        shown += escaped.str();
    }
    return token.size() > 24 ? shown + "..." : shown;
}

inline Conversion model_read(const std::string& listing, const std::string& name) {
    const std::string whitespace = " \t\n\v\f\r";
    const std::string rule = ": a value is one or two hex digits after a two-character prefix, as in 0x3f";
    Conversion result;
    int line = 1;
    std::size_t at = 0;
    while (true) {
        while (at < listing.size() && whitespace.find(listing[at]) != std::string::npos) line += listing[at++] == '\n';
        if (at == listing.size()) return result;
        std::size_t end = at;
        while (end < listing.size() && whitespace.find(listing[end]) == std::string::npos) ++end;
        const std::string token = listing.substr(at, end - at);
        at = end;
        const std::string where = name + ":" + std::to_string(line) + ": token \"" + model_shown_token(token) + "\"";
        std::string field;
        try {
            field = token.substr(2, 2);
        } catch (const std::out_of_range&) {
            return {false, {}, where + " is too short" + rule};
        }
        std::istringstream in(field);
        int value = 0;
        in >> std::hex >> value;
        if (in.fail()) return {false, {}, where + " has no value" + rule};
        result.values.push_back(value);
    }
}

inline std::string model_write(const std::vector<int>& values, const std::string& nl = "\n") {
    std::ostringstream out;
    out << "/* Array size: " << values.size() << " bytes. */" << nl << "#pragma memory = __hugeflash" << nl
        << "char packed_ [] = {" << nl;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << "0x" << std::hex << std::setw(2) << std::setfill('0') << values[i];
        if (i + 1 != values.size()) out << ",";
        out << " ";
        if (i % 8 == 7) out << nl;
    }
    out << "};" << nl << "#pragma memory = default" << nl << "char __hugeflash *packed = packed_;" << nl;
    return out.str();
}

// The values of a generated file read back from its text.
inline std::vector<long long> decode_values(const std::string& source) {
    std::vector<long long> values;
    const auto begin = source.find('{');
    const auto end = source.find("};");
    if (begin == std::string::npos || end == std::string::npos) return {-1};
    std::istringstream in(source.substr(begin + 1, end - begin - 1));
    for (std::string token; in >> token;) values.push_back(std::stoll(token, nullptr, 16));
    return values;
}

// A token or listing as C-escaped text, for failure reports.
inline std::string escaped(const std::string& text) {
    std::ostringstream out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            out << '\\' << c;
        else if (byte >= 0x20 && byte < 0x7f)
            out << c;
        else
            out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte) << std::dec;
    }
    return "\"" + out.str() + "\"";
}

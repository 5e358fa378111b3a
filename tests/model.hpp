// A plain model of hexroll's conversion, written for clarity rather than speed, to
// check the tool against: tokens split at whitespace, the value field cut out with
// substr and read with the standard library's formatted hex input, the source
// formatted with stream manipulators. Shared by the differential test and the fuzzer.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iomanip>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct Conversion {
    bool ok = true;
    std::vector<int> values;
    std::string error;                  // what follows "An exception occured: " when !ok
    std::vector<std::string> warnings;  // the warning lines, without line ends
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

inline std::string model_thousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// How the source writes a value.
inline std::string model_value_text(int value) {
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(2) << std::setfill('0') << value;
    return out.str();
}

// What a file's tokens say it is, for the hint at the end of every message: C source,
// Intel HEX or S-records. Tokens of the usual shape ("0x3f," and the like) say nothing.
inline std::string model_hint(const std::vector<std::string>& tokens) {
    static const std::regex usual("0[xX][0-9a-fA-F]{2}[^0-9a-zA-Z]?");
    static const std::regex ihex(":[0-9a-fA-F]{10,}");
    static const std::regex srec("S[123][0-9a-fA-F]{8,}");
    static const std::regex c_start("(//|/\\*|#[A-Za-z]).*");
    static const std::regex brackets("\\[.*\\]");
    static const std::regex declaration("\\[.*\\].*=.*");
    static const std::regex decimal("-?[0-9]+[,;})\\]]+");
    static const std::regex binary("(0[bB][01]+|B[01]{1,8})[,;})\\]]*");
    bool c = false, is_ihex = false, is_srec = false, after_brackets = false;
    for (const std::string& token : tokens) {
        if (std::regex_match(token, usual)) continue;
        const std::string head = token.substr(0, 24);  // what the tool keeps of a token
        const bool whole = token.size() <= 24;
        is_ihex = is_ihex || std::regex_match(head, ihex);
        is_srec = is_srec || std::regex_match(head, srec);
        c = c || head.find_first_of("{}") != std::string::npos || std::regex_match(head, c_start) ||
            (after_brackets && head.find('=') != std::string::npos) || std::regex_search(head, declaration) ||
            (whole && (std::regex_match(head, decimal) || (std::regex_match(head, binary) && head.size() > 2)));
        after_brackets = after_brackets || std::regex_search(head, brackets);
    }
    return is_ihex   ? " (this looks like Intel HEX: read it with --from ihex)"
           : is_srec ? " (this looks like S-records: read it with --from srec)"
           : c       ? " (this looks like C source: read it with --from c)"
                     : "";
}

// Whether `listing` (after any byte order mark) is plainly another format than a
// listing, judged over the whole file; the refusal's middle part, or "" for a listing.
// A Ctrl-Z that ends the file (DOS's end of file) is left out first. Binary data: at
// least 8 bytes, and one in 16, that are controls or out of place in UTF-8, or from 16
// bytes on, one in 8. Firmware images: every line with tokens holds one record. Plain hex: tokens
// of hex digits alone, all of two, or all but the last of more than 8, or 16 or more
// all of 4 or 8 (a word dump). C: a "{"
// right after a "=" (an initializer's start, across tokens too), or #define or #include
// with braces, in the first 24 characters of the tokens of other shapes than the usual.
inline std::string model_other_format(std::string listing) {
    if (!listing.empty() && listing.back() == '\x1a') listing.pop_back();
    std::size_t untext = 0;
    for (std::size_t at = 0; at < listing.size();) {
        const auto c = static_cast<unsigned char>(listing[at]);
        const int more = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(more) && at + 1 + got < listing.size() &&
               (static_cast<unsigned char>(listing[at + 1 + got]) & 0xc0) == 0x80)
            ++got;
        if (more > 0) {
            untext += got < static_cast<std::size_t>(more);  // a sequence cut short
            at += 1 + got;
            continue;
        }
        const bool text = (c >= 0x20 && c < 0x7f) || (c >= '\t' && c <= '\r');
        untext += !text;
        ++at;
    }
    if ((untext >= 8 && untext * 16 >= listing.size()) || (listing.size() >= 16 && untext * 8 >= listing.size()))
        return "binary data, not a hex listing: read it with -b";

    static const std::regex usual("0[xX][0-9a-fA-F]{2}[^0-9a-zA-Z]?");
    std::vector<std::vector<std::string>> rows;  // the tokens of each line that has some
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        if (!row.empty()) rows.push_back(row);
    }
    bool usual_token = false, one_a_line = true, ihex = true, srec = true, plain = true, pairs = true, words = true;
    bool long_run = false, short_before = false, directive = false, braces = false;
    std::vector<std::string> odd;
    std::string kept;  // the odd tokens' first characters, a space for each usual one
    for (const auto& row : rows) {
        for (const std::string& token : row) {
            if (std::regex_match(token, usual)) {
                usual_token = true;
                kept += ' ';  // parts the tokens around it
                continue;
            }
            odd.push_back(token);
            kept += token.substr(0, 24);
        }
        one_a_line = one_a_line && row.size() == 1;
    }
    static const std::regex record_ihex(":[0-9a-fA-F]{10,}");
    static const std::regex record_srec("S[0-9][0-9a-fA-F]{8,}");
    static const std::regex digits("[0-9a-fA-F]+");
    for (std::size_t i = 0; i < odd.size(); ++i) {
        const std::string& token = odd[i];
        ihex = ihex && std::regex_match(token, record_ihex);
        srec = srec && std::regex_match(token, record_srec);
        plain = plain && std::regex_match(token, digits);
        pairs = pairs && token.size() == 2;
        words = words && (token.size() == 4 || token.size() == 8);
        long_run = long_run || token.size() > 8;
        short_before = short_before || (i + 1 < odd.size() && token.size() <= 8);
        const std::string head = token.substr(0, 24);
        braces = braces || head.find_first_of("{}") != std::string::npos;
        directive = directive || head.rfind("#define", 0) == 0 || head.rfind("#include", 0) == 0;
    }
    const bool only_odd = !odd.empty() && !usual_token;
    if (only_odd && one_a_line && ihex) return "an Intel HEX image, not a hex listing: read it with --from ihex";
    if (only_odd && one_a_line && srec) return "an S-record image, not a hex listing: read it with --from srec";
    if (only_odd && plain && (pairs || (long_run && !short_before)))
        return "plain hex digits, not a hex listing: read it with --from plain";
    if (only_odd && plain && words && odd.size() >= 16)
        return "plain hex digits in words, not a hex listing: read it with --from plain, but a word dump made with "
               "od -tx2 or -tx4 has the bytes of each word swapped: dump with od -tx1";
    if (kept.find("={") != std::string::npos || (directive && braces))
        return "C source, not a hex listing: read it with --from c";
    return "";
}

// The rules, token by token: the value field is substr(2, 2) read as hex; what follows
// the digits read must not start another value; odd but valid tokens are warned about
// (with `strict`, the first of them is the error). Every message ends with the hint.
// A file that is plainly another format is refused first, unless read with --from
// listing (`as_listing`).
inline Conversion model_read(std::string listing, const std::string& name, bool strict = false,
                             bool as_listing = false) {
    const std::string whitespace = " \t\n\v\f\r";
    const std::string rule = ": a value is one or two hex digits after a two-character prefix, as in 0x3f";
    static const std::regex further_value(R"((0[xX]|\\x|[,;][0-9a-fA-F]))");
    static const std::regex decimal("-?[0-9]+[,;})\\]]+");
    static const std::regex binary("(0[bB][01]+|B[01]{1,8})[,;})\\]]*");
    Conversion result;
    if (listing.rfind("\xff\xfe", 0) == 0 || listing.rfind("\xfe\xff", 0) == 0)
        return {false, {}, name + ":1: the listing is UTF-16 text: save it as plain text (ASCII or UTF-8)", {}};
    if (listing.rfind("\xef\xbb\xbf", 0) == 0) listing.erase(0, 3);
    if (const std::string other = as_listing ? "" : model_other_format(listing); !other.empty())
        return {false, {}, name + ": this is " + other + " (or --from listing to read it as a listing anyway)", {}};

    struct Token {
        std::string text;
        int line;
    };
    std::vector<Token> tokens;
    std::vector<std::string> texts;
    int line = 1;
    for (std::size_t at = 0;;) {
        while (at < listing.size() && whitespace.find(listing[at]) != std::string::npos) line += listing[at++] == '\n';
        if (at == listing.size()) break;
        std::size_t end = at;
        while (end < listing.size() && whitespace.find(listing[end]) == std::string::npos) ++end;
        tokens.push_back({listing.substr(at, end - at), line});
        texts.push_back(tokens.back().text);
        at = end;
    }
    const std::string hint = model_hint(texts);
    const auto failure = [&](const std::string& error) { return Conversion{false, {}, error + hint, {}}; };

    struct Kind {
        std::uint64_t count = 0;
        std::string first;
    } kinds[5];
    for (const auto& [token, token_line] : tokens) {
        const std::string where =
            name + ":" + std::to_string(token_line) + ": token \"" + model_shown_token(token) + "\"";
        if (token.rfind("//", 0) == 0 || token.rfind("/*", 0) == 0)
            return failure(where + " starts a comment: comments are not read in a listing");
        std::string field;
        try {
            field = token.substr(2, 2);
        } catch (const std::out_of_range&) {
            return failure(where + " is too short" + rule);
        }
        const bool whole = token.size() <= 24;
        const bool is_binary = whole && std::regex_match(token, binary) && token.size() > 2;  // not B0, B1
        std::istringstream in(field);
        int value = 0;
        in >> std::hex >> value;
        if (in.fail()) {
            if (token[0] == '{')
                return failure(where +
                               " has no value: it starts with a brace, which moves the value out of place; put "
                               "whitespace after the brace");
            const bool is_decimal = whole && std::regex_match(token, decimal);
            return failure(where + " has no value" + rule +
                           (is_decimal  ? "; decimal? a listing holds hex values"
                            : is_binary ? "; binary? a listing holds hex values"
                                        : ""));
        }
        const std::size_t used = in.eof() ? field.size() : static_cast<std::size_t>(in.tellg());
        if (std::regex_search(token.substr(2 + used), further_value))
            return failure(where + " holds more than one value: separate the values with whitespace");

        const bool sign = field[0] == '-' || field[0] == '+';
        const auto after = static_cast<unsigned char>(2 + used < token.size() ? token[2 + used] : ' ');
        const bool prefixed = token.substr(0, 2) == "0x" || token.substr(0, 2) == "0X" || token.substr(0, 2) == "\\x";
        const std::string problems[4] = {
            !sign && used == 2 && token.size() > 4 && std::isxdigit(static_cast<unsigned char>(token[4])) && !is_binary
                ? "has more digits than a byte: only " + model_value_text(value) + " is kept"
                : "",
            is_binary ? "is a binary constant, but a listing holds hex values: its first two characters are skipped, "
                        "giving " +
                            model_value_text(value)
            : !prefixed ? "has no 0x prefix: its first two characters are skipped, giving " + model_value_text(value)
                        : "",
            sign ? "has a sign: it is written as " + model_value_text(value) +
                       (value < 0 ? ", which does not fit a char" : "")
                 : "",
            after < 0x80 && std::isalpha(after) && !std::isxdigit(after) &&
                    std::string("uUlL").find(after) == std::string::npos
                ? "has a letter after its value: read as " + model_value_text(value)
                : "",
        };
        for (int kind = 0; kind < 4; ++kind) {
            if (problems[kind].empty()) continue;
            if (strict) return failure(where + " " + problems[kind]);
            const std::string text = name + ":" + std::to_string(token_line) + ": warning: token \"" +
                                     model_shown_token(token) + "\" " + problems[kind];
            if (kinds[kind].count++ == 0) kinds[kind].first = text;
        }
        result.values.push_back(value);
    }
    if (result.values.empty()) {
        const std::string problem = "no values: the array is empty, which C does not allow";
        if (strict) return {false, {}, name + ": " + problem, {}};
        kinds[4] = {1, name + ": warning: " + problem};
    }
    for (const Kind& kind : kinds) {
        if (kind.count == 0) continue;
        result.warnings.push_back(kind.first +
                                  (kind.count > 1 ? " (and " + model_thousands(kind.count - 1) + " more)" : "") + hint);
    }
    return result;
}

// Plain hex digits read plainly: runs of digits split at whitespace, each cut into
// pairs read with the standard library; the first other byte, or a run of odd length,
// is the error, with its line and column.
inline Conversion model_plain(std::string text, const std::string& name) {
    if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
    Conversion result;
    const std::string whitespace = " \t\n\v\f\r";
    std::size_t line = 1, line_start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
            line_start = at + 1;
        }
        if (whitespace.find(c) != std::string::npos) {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(whitespace, at), text.size());
        const std::string run = text.substr(at, end - at);
        const std::size_t bad = run.find_first_not_of("0123456789abcdefABCDEF");
        const std::string where = name + ":" + std::to_string(line) + ": ";
        const auto column = [&](std::size_t offset) { return std::to_string(at + offset - line_start + 1); };
        if (bad != std::string::npos)
            return {false,
                    {},
                    where + "\"" + model_shown_token(run.substr(bad, 1)) + "\" at column " + column(bad) +
                        " is not a hex digit: plain hex is pairs of hex digits and whitespace",
                    {}};
        if (run.size() % 2 != 0)
            return {false,
                    {},
                    where + "an odd number of hex digits (" + model_thousands(run.size()) + ") at column " + column(0) +
                        ": a byte is two digits",
                    {}};
        for (std::size_t pair = 0; pair < run.size(); pair += 2)
            result.values.push_back(std::stoi(run.substr(pair, 2), nullptr, 16));
        at = end;
    }
    if (result.values.empty())
        result.warnings.push_back(name + ": warning: no values: the array is empty, which C does not allow");
    return result;
}

// Warning lines as the tool prints them.
inline std::string warnings_text(const std::vector<std::string>& warnings, const std::string& nl = "\n") {
    std::string text;
    for (const std::string& line : warnings) text += line + nl;
    return text;
}

inline std::string model_write(const std::vector<int>& values, const std::string& nl = "\n",
                               const std::string& name = "packed") {
    std::ostringstream out;
    out << "/* Array size: " << values.size() << " bytes. */" << nl << "#pragma memory = __hugeflash" << nl << "char "
        << name << "_ [] = {" << nl;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << "0x" << std::hex << std::setw(2) << std::setfill('0') << values[i];
        if (i + 1 != values.size()) out << ",";
        out << " ";
        if (i % 8 == 7) out << nl;
    }
    out << "};" << nl << "#pragma memory = default" << nl << "char __hugeflash *" << name << " = " << name << "_;"
        << nl;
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

// hexroll: turns a hex listing such as "0x3f, 0x40, ..." into C source that places
// the values in __hugeflash program memory for IAR's C compiler for AVR.
//
//   hexroll infile outfile
//
// main -> read_file (listing -> byte list) -> write_file (byte list -> C source).
// The input is read whole and closed before the output is opened, so both names
// may be the same file, and a listing that fails to read never touches the output.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Files are opened in binary mode and line ends written explicitly: the same bytes as
// text mode, without the runtime translating every character on Windows.
#ifdef _WIN32
constexpr char line_end[] = "\r\n";
#else
constexpr char line_end[] = "\n";
#endif

// Block sizes measured best: a read block that stays in cache, a write block large
// enough to keep system calls rare.
constexpr std::size_t read_block_size = std::size_t{1} << 16;
constexpr std::size_t write_block_size = std::size_t{1} << 18;

// Reader's byte classes: a hex digit's value (0-15), whitespace, or anything else.
constexpr unsigned char space = 16;
constexpr unsigned char other = 17;
constexpr auto byte_class = [] {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = other;
    for (unsigned char c = 0; c < 10; ++c) table['0' + c] = c;
    for (unsigned char c = 0; c < 6; ++c) table['a' + c] = table['A' + c] = 10 + c;
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = space;
    return table;
}();

constexpr char hex_digits[] = "0123456789abcdef";

// "0x00, " to "0xff, ", padded to eight bytes: the writer's notation for every value
// a two-digit field gives, with the separator that follows all values but the last.
constexpr auto value_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = {'0', 'x', hex_digits[v >> 4], hex_digits[v & 15], ',', ' ', 0, 0};
    return table;
}();

}  // namespace

// Appends one value per whitespace-separated token of the listing. A value is read
// from the token's third and fourth characters: an optional sign, then one or two
// hex digits; the first two characters are skipped unchecked and the rest ignored.
// Every value this gives (-15 to 255) fits in 16 bits, half the memory of an int.
void read_file(std::string name, std::vector<std::int16_t>& bytes) {
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);  // blocks are read straight into `block`
    errno = 0;
    in.open(name, std::ios::binary);
    if (!in.is_open()) throw std::system_error(errno, std::generic_category(), "cannot open input \"" + name + "\"");

    // A token with a value takes at least three characters and a separator, so a
    // quarter of the file's size bounds the count. The list is reserved once, after
    // the first read has shown a readable file (a folder reports a bogus size).
    std::streamoff size = in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    if (size > 0) in.rdbuf()->pubseekoff(0, std::ios::beg, std::ios::in);

    std::array<unsigned char, 24> head{};  // the first characters of the current token
    std::size_t token_size = 0;            // counts up to head.size() + 1, "longer than head"
    std::uint64_t line = 1;
    std::uint64_t token_line = 1;

    // The fast path's values from one block, appended to the list together. Each of
    // them takes at least five bytes of the block.
    std::vector<std::int16_t> staged(read_block_size / 5 + 1);
    std::int16_t* staged_end = staged.data();
    const auto append_staged = [&] {
        bytes.insert(bytes.end(), staged.data(), staged_end);
        staged_end = staged.data();
    };

    // Converts a token that the fast path below did not take, or reports it.
    const auto finish_token = [&] {
        append_staged();
        const unsigned char* field = head.data() + 2;
        const std::size_t field_size = token_size < 2 ? 0 : (token_size < 4 ? token_size : 4) - 2;
        const bool has_sign = field_size > 0 && (field[0] == '-' || field[0] == '+');
        const bool bare_prefix = field_size == 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
        int value = 0;
        int digits = 0;
        for (std::size_t at = has_sign ? 1 : 0; at < field_size && byte_class[field[at]] < 16; ++at, ++digits)
            value = value * 16 + byte_class[field[at]];
        if (digits > 0 && !bare_prefix) {
            bytes.push_back(static_cast<std::int16_t>(field[0] == '-' ? -value : value));
            return;
        }
        std::string shown;
        for (std::size_t i = 0; i < token_size && i < head.size(); ++i) {
            const unsigned char c = head[i];
            if (c >= 0x20 && c < 0x7f) {
                shown += static_cast<char>(c);
            } else {  // keep the message one printable line
                shown += "\\x";
                shown += hex_digits[c >> 4];
                shown += hex_digits[c & 15];
            }
        }
        if (token_size > head.size()) shown += "...";
        const std::string text = name + ":" + std::to_string(token_line) + ": token \"" + shown +
                                 (token_size < 2 ? "\" is too short" : "\" has no value") +
                                 ": a value is one or two hex digits after a two-character prefix, as in 0x3f";
        if (token_size < 2) throw std::out_of_range(text);
        throw std::invalid_argument(text);
    };

    std::vector<char> block(read_block_size);
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read input \"" + name + "\"");
        const auto* p = reinterpret_cast<const unsigned char*>(block.data());
        const auto* const end = p + in.gcount();
        if (p == end) break;
        if (size > 0) {
            bytes.reserve(bytes.size() + static_cast<std::size_t>(size / 4 + 1));
            size = 0;
        }
        while (p < end) {
            // Between tokens, the usual ones ("0x3f" and at most one more character such
            // as a comma) are converted together with the whitespace after them, without
            // being collected.
            if (token_size == 0) {
                std::int16_t* next = staged_end;  // a local, so that it stays in a register
                while (end - p >= 6) {
                    if (byte_class[p[0]] == space) {
                        line += p[0] == '\n';
                        ++p;
                        continue;
                    }
                    const unsigned high = byte_class[p[2]];
                    const unsigned low = byte_class[p[3]];
                    if (byte_class[p[1]] == space || (high | low) > 15) break;
                    // Fixed steps rather than a computed length keep the loop predictable.
                    if (byte_class[p[4]] != space && byte_class[p[5]] == space) {
                        line += p[5] == '\n';
                        p += 6;
                    } else if (byte_class[p[4]] == space) {
                        line += p[4] == '\n';
                        p += 5;
                    } else {
                        break;
                    }
                    *next++ = static_cast<std::int16_t>(high * 16 + low);
                }
                staged_end = next;
                if (p == end) break;
            }
            const unsigned char c = *p++;
            if (byte_class[c] == space) {
                if (token_size != 0) finish_token();
                token_size = 0;
                line += c == '\n';
                continue;
            }
            if (token_size == 0) token_line = line;
            if (token_size < head.size()) head[token_size] = c;
            if (token_size <= head.size()) ++token_size;
        }
        append_staged();
    }
    if (token_size != 0) finish_token();
}

// Writes the byte list as C source: a size comment, the array `packed_` between the
// two memory pragmas with eight values to a line, and the flash pointer `packed`.
void write_file(std::string name, const std::vector<std::int16_t>& bytes) {
    std::ofstream out;
    out.rdbuf()->pubsetbuf(nullptr, 0);  // `block` is the only buffer
    errno = 0;
    out.open(name, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        throw std::system_error(errno, std::generic_category(), "cannot create output \"" + name + "\"");

    std::vector<char> block(write_block_size);
    char* pos = block.data();
    const auto put = [&](const char* text) { pos = std::copy(text, text + std::strlen(text), pos); };
    const auto check_written = [&] {
        if (!out) throw std::system_error(errno, std::generic_category(), "cannot write output \"" + name + "\"");
    };
    const auto flush = [&] {
        out.write(block.data(), pos - block.data());
        check_written();
        pos = block.data();
    };

    put(("/* Array size: " + std::to_string(bytes.size()) + " bytes. */").c_str());
    put(line_end);
    put("#pragma memory = __hugeflash");
    put(line_end);
    put("char packed_ [] = {");
    put(line_end);

    // "0x" and the value in at least two lower-case hex digits; negative values in
    // their 32-bit two's complement (-1 is 0xffffffff), as the listing may hold 0x-1.
    const auto put_value = [&](int value, const char* separator) {
        if (value >= 0 && value <= 255) {
            std::memcpy(pos, value_form[value].data(), 4);
            pos += 4;
        } else {
            const auto bits = static_cast<std::uint32_t>(value);
            int shift = 28;
            while (shift > 4 && (bits >> shift) == 0) shift -= 4;
            *pos++ = '0';
            *pos++ = 'x';
            for (; shift >= 0; shift -= 4) *pos++ = hex_digits[(bits >> shift) & 15];
        }
        put(separator);
    };
    constexpr std::ptrdiff_t line_room = std::ptrdiff_t{8} * 14;  // eight values at their longest and a line end
    const auto room = [&] { return block.data() + static_cast<std::ptrdiff_t>(block.size()) - pos; };

    // Every line but the one with the last value holds eight values, each with ", ".
    const std::size_t count = bytes.size();
    const std::size_t whole_lines = count == 0 ? 0 : (count - 1) / 8;
    const std::int16_t* value = bytes.data();
    for (std::size_t line = 0; line < whole_lines; ++line) {
        if (room() < line_room) flush();
        for (int column = 0; column < 8; ++column, ++value) {
            if (*value >= 0 && *value <= 255) {
                // One move of eight bytes; the two past "0xNN, " are overwritten next.
                std::memcpy(pos, value_form[*value].data(), 8);
                pos += 6;
            } else {
                put_value(*value, ", ");
            }
        }
        put(line_end);
    }
    // The last line: one to eight values, the last followed by a space alone.
    if (room() < line_room) flush();
    for (std::size_t i = whole_lines * 8; i < count; ++i) put_value(bytes[i], i + 1 < count ? ", " : " ");
    if (count != 0 && count % 8 == 0) put(line_end);

    if (room() < line_room) flush();
    put("};");
    put(line_end);
    put("#pragma memory = default");
    put(line_end);
    put("char __hugeflash *packed = packed_;");
    put(line_end);
    flush();
    out.close();  // closing can still report a failed write
    check_written();
}

// cppcheck-suppress constParameter ; main's signature is fixed by the language
int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "Syntax: hexroll [infile] [outfile]" << std::endl;
        return -1;
    }
    const std::string input_name = argv[1];
    const std::string output_name = argv[2];
    std::vector<std::int16_t> bytes;
    try {
        read_file(input_name, bytes);
        write_file(output_name, bytes);
    } catch (const std::exception& error) {
        std::cerr << "An exception occured: " << error.what() << std::endl;
        return -1;
    }
    std::cout << "Size: " << bytes.size() << " bytes." << std::endl;
    return 0;
}

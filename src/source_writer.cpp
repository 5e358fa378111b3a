// The C source: a size comment, the array NAME_ between the two memory pragmas with
// eight values to a line, and the flash pointer NAME; and the header declaring them.
// For avr-gcc, the values as the assembler's .byte lines in a top-level __asm__ block,
// and a header with the read-back code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "crc.hpp"
#include "hexroll.hpp"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// "0x00, " to "0xff, ", padded to eight bytes: the notation of every byte value, with
// the separator that follows all values but the last.
constexpr auto value_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = {'0', 'x', hex_digits[v >> 4], hex_digits[v & 15], ',', ' ', 0, 0};
    return table;
}();

constexpr std::size_t line_room = 8 * 14 + 2;  // eight values at their longest and a line end

char* put_line_end(char* pos) {
    return std::copy(line_end, line_end + sizeof line_end - 1, pos);
}

void put(BlockWriter& out, const std::string& text) {
    out.pos = std::copy(text.begin(), text.end(), out.pos);
}
void put_line(BlockWriter& out, const std::string& text) {
    if (out.room() < text.size() + 2) out.flush();
    if (out.room() < text.size() + 2) {  // longer than a block: only a very long name makes one
        out.hand_on(text.data(), text.size());
    } else {
        put(out, text);
    }
    out.pos = put_line_end(out.pos);
}

// "0x" and a byte's two lower-case hex digits; a negative value, as the listing may
// hold 0x-1, in the eight of its 32-bit two's complement (-1 is 0xffffffff). Returns
// the end of what it wrote, at most 10 bytes.
char* put_value(char* pos, int value) {
    if (value >= 0 && value <= 255) {
        std::memcpy(pos, value_form[static_cast<std::size_t>(value)].data(), 4);
        return pos + 4;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    *pos++ = '0';
    *pos++ = 'x';
    for (int shift = 28; shift >= 0; shift -= 4) *pos++ = hex_digits[(bits >> shift) & 15];
    return pos;
}

void put_value(BlockWriter& out, int value, const char* separator) {
    out.pos = put_value(out.pos, value);
    out.pos = std::copy(separator, separator + std::strlen(separator), out.pos);
}

// The value lines. Every line but the one with the last value holds eight values, each
// followed by ", "; lines without a wide value are copied from the table whole.
void put_values(BlockWriter& out, const ByteList& list) {
    const std::size_t count = list.size();
    const unsigned char* bytes = list.bytes.data();
    auto wide = list.wide.begin();
    const auto value_at = [&](std::size_t i) {
        while (wide != list.wide.end() && wide->first < i) ++wide;
        return wide != list.wide.end() && wide->first == i ? wide->second : int{bytes[i]};
    };
    const std::size_t whole_lines = count == 0 ? 0 : (count - 1) / 8;
    for (std::size_t line = 0, first = 0; line < whole_lines; ++line, first += 8) {
        if (out.room() < line_room) out.flush();
        if (wide == list.wide.end() || wide->first >= first + 8) {
            char* pos = out.pos;
            for (std::size_t i = first; i < first + 8; ++i, pos += 6) {
                std::memcpy(pos, value_form[bytes[i]].data(), 8);  // the two bytes past "0xNN, " are overwritten next
            }
            out.pos = pos;
        } else {
            for (std::size_t i = first; i < first + 8; ++i) put_value(out, value_at(i), ", ");
        }
        out.pos = put_line_end(out.pos);
    }
    // The last line: one to eight values, the last followed by a space alone.
    if (out.room() < line_room) out.flush();
    for (std::size_t i = whole_lines * 8; i < count; ++i) put_value(out, value_at(i), i + 1 < count ? ", " : " ");
    if (count != 0 && count % 8 == 0) out.pos = put_line_end(out.pos);
}

// avr-gcc's form: "0x00," to "0xff,", padded to eight bytes.
constexpr auto byte_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v) table[v] = {'0', 'x', hex_digits[v >> 4], hex_digits[v & 15], ',', 0, 0, 0};
    return table;
}();

constexpr std::size_t bytes_per_line = 16;
constexpr char byte_line_start[] = "\"\\t.byte ";  // the C string of an assembler line: "\t.byte 0x00,...\n"
constexpr char byte_line_close[] = "\\n\"";
constexpr std::size_t byte_line_room = sizeof byte_line_start + bytes_per_line * 11 + sizeof byte_line_close + 2;

// The .byte lines, sixteen values to a line. A negative value is written as the IAR
// form writes it, 0xffffffff, which the assembler stores as its low byte with a warning.
void put_byte_lines(BlockWriter& out, const ByteList& list) {
    const std::size_t count = list.size();
    const unsigned char* bytes = list.bytes.data();
    auto wide = list.wide.begin();
    for (std::size_t first = 0; first < count; first += bytes_per_line) {
        const std::size_t last = std::min(count, first + bytes_per_line);
        if (out.room() < byte_line_room) out.flush();
        char* pos = std::copy(byte_line_start, byte_line_start + sizeof byte_line_start - 1, out.pos);
        if (wide == list.wide.end() || wide->first >= last) {
            for (std::size_t i = first; i < last; ++i, pos += 5) std::memcpy(pos, byte_form[bytes[i]].data(), 8);
        } else {
            for (std::size_t i = first; i < last; ++i) {
                const bool is_wide = wide != list.wide.end() && wide->first == i;
                pos = put_value(pos, is_wide ? (wide++)->second : int{bytes[i]});
                *pos++ = ',';
            }
        }
        pos = std::copy(byte_line_close, byte_line_close + sizeof byte_line_close - 1, pos - 1);  // over the last ","
        out.pos = put_line_end(pos);
    }
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

}  // namespace

std::string value_text(int value) {
    char text[10];
    return {text, put_value(text, value)};
}

namespace {

// What a gcc-form source and header say of themselves, so that whoever opens one, or
// feeds it to the wrong compiler, sees where it comes from and what it is for.
constexpr char gcc_comment[] = "/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */";

// The lines around the values, as write_file writes them and source_size counts them.
std::string size_comment(std::size_t count) {
    return "/* Array size: " + std::to_string(count) + " bytes. */";
}

// What the CRC is and covers, above the array and above its definition in the header.
std::string crc_comment(const Form& form) {
    const Checksum& crc = *form.crc;
    const std::string covered = std::to_string(crc.covered);
    std::string text = "/* " + upper(form.name) + "_CRC " + crc_literal(*crc.algorithm, crc.value) + ": " +
                       crc_description(*crc.algorithm);
    if (crc.appended == Settings::CrcAppend::none) return text + " of the array's " + covered + " bytes */";
    return text + " of the array's first " + covered + " bytes, appended to them " +
           (crc.appended == Settings::CrcAppend::little ? "low" : "high") + " byte first: " + upper(form.name) +
           "_SIZE includes its " + std::to_string(crc.algorithm->width / 8) + " bytes */";
}

struct Frame {
    std::vector<std::string> head;
    std::vector<std::string> tail;
};
Frame frame_of(std::size_t count, const Form& form) {
    const std::string& name = form.name;
    Frame frame{{size_comment(count), "#pragma memory = " + form.memory, "char " + name + "_ [] = {"},
                {"};", "#pragma memory = default", "char " + form.memory + " *" + name + " = " + name + "_;"}};
    if (form.compiler == Compiler::gcc) {
        // The values go after all the code, in .fini0: every avr-ld script, old and new, puts
        // it last in .text, behind the near PROGMEM data, the trampolines and the code, in
        // any link order. _exit runs on into .fini0, so a stop loop of libgcc's kind comes
        // first, as two words that any GNU as takes (the host tests assemble the source
        // too); the end is padded to a whole word.
        const auto line = [](const std::string& text) { return "\"" + text + "\\n\""; };
        frame = {
            {size_comment(count), gcc_comment, "__asm__(", line("\\t.pushsection .fini0,\\\"ax\\\",@progbits"),
             line("\\t.p2align 1"), line("\\t.word 0x94f8,0xcfff") + " /* cli; rjmp .-2: where _exit runs on to */",
             line("\\t.global " + name + "_"), line("\\t.type " + name + "_, @object"),
             line("\\t.size " + name + "_, " + std::to_string(count)), line(name + "_:")},
            {line("\\t.p2align 1"), line("\\t.popsection") + ");"}};
    }
    if (form.crc) frame.head.insert(frame.head.begin() + 1, crc_comment(form));
    return frame;
}

// The length of `lines`, each with its line end.
std::size_t size_of(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::size_t{0}, [](std::size_t sum, const std::string& line) {
        return sum + line.size() + sizeof line_end - 1;
    });
}

// The whole source's length: the frame's lines, and "0xNN, " for every value but the
// last, "0xNN " for it; a negative value is six digits longer; a line end after every
// eighth value and before "};" when the count is a multiple of eight.
std::size_t size_of(const Frame& frame, const ByteList& bytes, Compiler compiler) {
    const std::size_t end = sizeof line_end - 1;
    const std::size_t count = bytes.size();
    if (compiler == Compiler::gcc) {  // "0xNN," for every value, and each line's start, close and end
        const std::size_t lines = (count + bytes_per_line - 1) / bytes_per_line;
        const std::size_t line_frame = sizeof byte_line_start - 1 + sizeof byte_line_close - 1 - 1 + end;
        return size_of(frame.head) + count * 5 + bytes.wide.size() * 6 + lines * line_frame + size_of(frame.tail);
    }
    const std::size_t values =
        count == 0 ? 0 : count * 6 - 1 + bytes.wide.size() * 6 + (count - 1) / 8 * end + (count % 8 == 0 ? end : 0);
    return size_of(frame.head) + values + size_of(frame.tail);
}

}  // namespace

std::size_t source_size(const ByteList& bytes, const Form& form) {
    return size_of(frame_of(bytes.size(), form), bytes, form.compiler);
}

Output source_output(const std::string& name, const ByteList& bytes, const Form& form) {
    Frame frame = frame_of(bytes.size(), form);
    const std::size_t size = size_of(frame, bytes, form.compiler);
    return {name, size, [frame = std::move(frame), &bytes, compiler = form.compiler](BlockWriter& out) {
                for (const std::string& line : frame.head) put_line(out, line);
                if (compiler == Compiler::gcc) {
                    put_byte_lines(out, bytes);
                } else {
                    put_values(out, bytes);
                }
                for (const std::string& line : frame.tail) put_line(out, line);
            }};
}

namespace {

// What the header declares. For avr-gcc, the array has no size in its type (avr-gcc
// refuses an object over 32,767 bytes) and is read through NAME_read, whose 32-bit index
// and far read reach past 64 KB where a C index, 16 bits on AVR, does not.
std::vector<std::string> declarations(const Form& form, const std::string& size_macro) {
    const std::string& name = form.name;
    if (form.compiler == Compiler::iar)
        return {"extern char " + form.memory + " " + name + "_ [" + size_macro + "];",
                "extern char " + form.memory + " *" + name + ";"};
    const std::string far_macro = upper(name) + "_FAR";
    return {"extern const uint8_t " + name + "_[];",
            "#define " + far_macro + " pgm_get_far_address(" + name + "_)",
            "",
            "static inline uint8_t " + name + "_read(uint32_t i) {",
            "#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */",
            "    return pgm_read_byte_far(" + far_macro + " + i);",
            "#else",
            "    return pgm_read_byte(" + name + "_ + (uint16_t)i);",
            "#endif",
            "}"};
}

}  // namespace

Output header_output(const std::string& name, std::size_t count, const Form& form) {
    const std::string& array_name = form.name;
    const bool gcc = form.compiler == Compiler::gcc;
    const std::string size_macro = upper(array_name) + "_SIZE";
    const std::string guard = "HEXROLL_" + array_name + "_H";  // the name's own case: Font and font stay apart
    std::vector<std::string> header = {size_comment(count), "#ifndef " + guard, "#define " + guard, ""};
    if (gcc) {
        header.insert(header.begin() + 1, gcc_comment);
        header.insert(header.end(), {"#include <stdint.h>", "#include <avr/pgmspace.h>", ""});
    }
    header.push_back("#define " + size_macro + " " + std::to_string(count) + (gcc ? "UL" : ""));
    if (form.address)  // a firmware image's place in the other chip: 0x1F800UL
        header.push_back("#define " + upper(array_name) + "_ADDRESS " + hex_text(*form.address, 1, true) + "UL");
    if (form.crc) {
        header.insert(header.end(), {crc_comment(form), "#define " + upper(array_name) + "_CRC " +
                                                            crc_literal(*form.crc->algorithm, form.crc->value)});
    }
    header.emplace_back();
    const std::vector<std::string> declared = declarations(form, size_macro);
    header.insert(header.end(), declared.begin(), declared.end());
    header.insert(header.end(), {"", "#endif"});
    const std::size_t size = size_of(header);
    return {name, size, [header = std::move(header)](BlockWriter& out) {
                for (const std::string& line : header) put_line(out, line);
            }};
}

void write_file(const std::string& name, const ByteList& bytes, const Form& form) {
    write_outputs({source_output(name, bytes, form)});
}

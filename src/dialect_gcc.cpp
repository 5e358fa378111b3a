// avr-gcc's form: an __asm__ block that puts NAME_ in .fini0, sixteen values to a .byte
// line. The array lives in assembler, not C, because avr-gcc refuses a C object over
// 32,767 bytes.
#include "dialect_gcc.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// "0x00," to "0xff,", padded to eight bytes.
constexpr auto byte_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v)
        table[v] = {'0', 'x', lower_hex_digits[v >> 4], lower_hex_digits[v & 15], ',', 0, 0, 0};
    return table;
}();

constexpr std::size_t bytes_per_line = 16;         // and typed values (--type) as many
constexpr char byte_line_start[] = "\"\\t.byte ";  // the C string of an assembler line: "\t.byte 0x00,...\n"
constexpr char byte_line_close[] = "\\n\"";
constexpr std::size_t byte_line_room = sizeof byte_line_start + bytes_per_line * 11 + sizeof byte_line_close + 2;

// Where the values go without --section: the last input section of .text in every
// avr-ld script, past the near data, the trampolines and the code (see head()).
constexpr char default_section[] = ".fini0";

// The assembler's directive for a value of `size` bytes.
constexpr const char* data_directive(unsigned size) {
    return size == 1 ? ".byte" : size == 2 ? ".2byte" : size == 4 ? ".4byte" : ".8byte";
}

// The avr-libc read of a value of `size` bytes (a 64-bit value is read as two dwords).
std::string flash_read(unsigned size) {
    return size == 1 ? "pgm_read_byte" : size == 2 ? "pgm_read_word" : "pgm_read_dword";
}

// One assembler line as the C string that holds it.
std::string asm_line(const std::string& text) {
    return "\"" + text + "\\n\"";
}

struct Gcc final : ValueLines<Gcc> {
    // The values go after all the code, in .fini0: every avr-ld script, old and new, puts
    // it last in .text, behind the near PROGMEM data, the trampolines and the code, in
    // any link order. _exit runs on into .fini0, so a stop loop of libgcc's kind comes
    // first, as two words that any GNU as takes (the host tests assemble the source
    // too); the end is padded to a whole word. --section puts them in a section of the
    // user's, as read-only data.
    std::vector<std::string> head(const Form& form, const Names& names, std::size_t count) const override {
        std::vector<std::string> lines = {"__asm__("};
        if (form.layout.section.empty()) {
            lines.insert(lines.end(),
                         {asm_line("\\t.pushsection " + std::string(default_section) + ",\\\"ax\\\",@progbits"),
                          asm_line("\\t.p2align 1"),
                          asm_line("\\t.word 0x94f8,0xcfff") + " /* cli; rjmp .-2: where _exit runs on to */"});
        } else {
            lines.push_back(asm_line("\\t.pushsection " + form.layout.section + ",\\\"a\\\",@progbits"));
        }
        if (form.layout.align != 0) lines.push_back(asm_line("\\t.balign " + std::to_string(form.layout.align)));
        lines.insert(lines.end(),
                     {asm_line("\\t.global " + names.array), asm_line("\\t.type " + names.array + ", @object"),
                      asm_line("\\t.size " + names.array + ", " + std::to_string(count)), asm_line(names.array + ":")});
        return lines;
    }

    // A wide value is written as the IAR form writes it, 0xffffffff, which the
    // assembler stores as its low byte with a warning.
    static void put_bytes(BlockWriter& out, const ByteList& list, const LineEnd& eol) {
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
            // The close goes over the line's last ",".
            pos = std::copy(byte_line_close, byte_line_close + sizeof byte_line_close - 1, pos - 1);
            out.pos = put_line_end(pos, eol);
        }
    }

    // Typed values: "\t.2byte 0x1234,...\n" and the like, sixteen to a line.
    template <unsigned Size>
    static void put_typed(BlockWriter& out, const ByteList& list, const ArrayLayout& layout, const LineEnd& eol) {
        const std::string start = std::string("\"\\t") + data_directive(Size) + " ";
        const std::size_t line_room = start.size() + bytes_per_line * (element_room + 1) + sizeof byte_line_close + 2;
        const std::size_t count = list.size() / Size;
        const unsigned char* at = list.bytes.data();
        for (std::size_t first = 0; first < count; first += bytes_per_line) {
            const std::size_t last = std::min(count, first + bytes_per_line);
            if (out.room() < line_room) out.flush();
            char* pos = std::copy(start.begin(), start.end(), out.pos);
            for (std::size_t i = first; i < last; ++i, at += Size) {
                pos = put_element(pos, element_bits(at, Size, layout.big_endian), *layout.type);
                *pos++ = ',';
            }
            pos = std::copy(byte_line_close, byte_line_close + sizeof byte_line_close - 1, pos - 1);
            out.pos = put_line_end(pos, eol);
        }
    }

    // "0xNN," for every value (a wide one six digits longer), and each line's start,
    // close and end, the close over the line's last ",".
    // Typed values the same, each line's start its directive's.
    std::optional<std::size_t> values_size(const ByteList& list, const Form& form) const override {
        const ValueType& type = *form.layout.type;
        const std::size_t count = list.size() / type.size;
        const std::size_t lines = (count + bytes_per_line - 1) / bytes_per_line;
        const std::size_t start = type.size == 1 ? sizeof byte_line_start - 1 : sizeof byte_line_start;  // .2byte
        const std::size_t line_frame = start + sizeof byte_line_close - 1 - 1 + line_end_of(form.layout).size;
        if (&type != plain_char)
            return elements_length(list.bytes.data(), count, form.layout) + count + lines * line_frame;
        return count * 5 + list.wide.size() * 6 + lines * line_frame;
    }

    // With --keep, an empty part of .init9, which the linker scripts keep whole, refers
    // to the array: under --gc-sections the array is then kept too.
    std::vector<std::string> tail(const Form& form, const Names& names) const override {
        std::vector<std::string> lines;
        if (form.layout.section.empty()) lines.push_back(asm_line("\\t.p2align 1"));
        if (!form.layout.keep) {
            lines.push_back(asm_line("\\t.popsection") + ");");
            return lines;
        }
        lines.insert(
            lines.end(),
            {asm_line("\\t.popsection"),
             "/* " + names.array + " kept under --gc-sections: .init9, which the linker keeps whole, refers to it */",
             asm_line("\\t.pushsection .init9,\\\"ax\\\",@progbits"),
             asm_line("\\t.reloc ., R_AVR_NONE, " + names.array), asm_line("\\t.popsection") + ");"});
        return lines;
    }

    // What a gcc-form source and header say of themselves, so that whoever opens one, or
    // feeds it to the wrong compiler, sees where it comes from and what it is for.
    std::vector<std::string> banner() const override {
        return {"/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */"};
    }

    std::vector<std::string> includes(const Form& /*form*/) const override {
        return {"#include <stdint.h>", "#include <avr/pgmspace.h>"};
    }

    std::string size_literal(std::size_t count) const override { return std::to_string(count) + "UL"; }

    // The array has no size in its type and is read through NAME_read, whose 32-bit
    // index and far read reach past 64 KB where a C index, 16 bits on AVR, does not.
    std::vector<std::string> declarations(const Form& form, const Names& names) const override {
        const std::string far_macro = names.macro + "_FAR";
        if (form.layout.type != plain_char) return typed_declarations(*form.layout.type, names);
        return {"extern const uint8_t " + names.array + "[];",
                "#define " + far_macro + " pgm_get_far_address(" + names.array + ")",
                "",
                "static inline uint8_t " + names.pointer + "_read(uint32_t i) {",
                "#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */",
                "    return pgm_read_byte_far(" + far_macro + " + i);",
                "#else",
                "    return pgm_read_byte(" + names.array + " + (uint16_t)i);",
                "#endif",
                "}"};
    }

    // A typed array's: NAME_read returns its type, read at i times its size; a 64-bit
    // value is its two halves, the high one at the higher address.
    static std::vector<std::string> typed_declarations(const ValueType& type, const Names& names) {
        const std::string far_macro = names.macro + "_FAR";
        const std::string name = type.name;
        const std::string cast = type.is_signed ? "(" + name + ")" : "";
        const std::string scaled = type.size == 1 ? " + i" : " + i * " + std::to_string(type.size);
        const std::string read = flash_read(type.size);
        std::vector<std::string> lines = {"extern const " + name + " " + names.array + "[];",
                                          "#define " + far_macro + " pgm_get_far_address(" + names.array + ")", "",
                                          "static inline " + name + " " + names.pointer + "_read(uint32_t i) {",
                                          "#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */"};
        if (type.size == 8) {
            lines.insert(lines.end(),
                         {"    const uint32_t at = " + far_macro + scaled + ";",
                          "    return " + cast + "((uint64_t)" + read + "_far(at + 4) << 32 | " + read + "_far(at));",
                          "#else", "    const uint32_t *at = (const uint32_t *)(" + names.array + " + (uint16_t)i);",
                          "    return " + cast + "((uint64_t)" + read + "(at + 1) << 32 | " + read + "(at));"});
        } else {
            lines.insert(lines.end(), {"    return " + cast + read + "_far(" + far_macro + scaled + ");", "#else",
                                       "    return " + cast + read + "(" + names.array + " + (uint16_t)i);"});
        }
        lines.insert(lines.end(), {"#endif", "}"});
        return lines;
    }
};

}  // namespace

const Dialect& gcc_dialect() {
    static const Gcc dialect;
    return dialect;
}

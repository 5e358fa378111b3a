// avr-gcc's form: an __asm__ block that puts NAME_ in .fini0, sixteen values to a .byte
// line. The array lives in assembler, not C, because avr-gcc refuses a C object over
// 32,767 bytes.
#include "dialect_gcc.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// "0x00," to "0xff,", padded to eight bytes.
constexpr auto byte_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v)
        table[v] = {'0', 'x', lower_hex_digits[v >> 4], lower_hex_digits[v & 15], ',', 0, 0, 0};
    return table;
}();

constexpr std::size_t bytes_per_line = 16;
constexpr char byte_line_start[] = "\"\\t.byte ";  // the C string of an assembler line: "\t.byte 0x00,...\n"
constexpr char byte_line_close[] = "\\n\"";
constexpr std::size_t byte_line_room = sizeof byte_line_start + bytes_per_line * 11 + sizeof byte_line_close + 2;

// One assembler line as the C string that holds it.
std::string asm_line(const std::string& text) {
    return "\"" + text + "\\n\"";
}

struct Gcc final : Dialect {
    // The values go after all the code, in .fini0: every avr-ld script, old and new, puts
    // it last in .text, behind the near PROGMEM data, the trampolines and the code, in
    // any link order. _exit runs on into .fini0, so a stop loop of libgcc's kind comes
    // first, as two words that any GNU as takes (the host tests assemble the source
    // too); the end is padded to a whole word.
    std::vector<std::string> head(const Form& /*form*/, const Names& names, std::size_t count) const override {
        return {"__asm__(",
                asm_line("\\t.pushsection .fini0,\\\"ax\\\",@progbits"),
                asm_line("\\t.p2align 1"),
                asm_line("\\t.word 0x94f8,0xcfff") + " /* cli; rjmp .-2: where _exit runs on to */",
                asm_line("\\t.global " + names.array),
                asm_line("\\t.type " + names.array + ", @object"),
                asm_line("\\t.size " + names.array + ", " + std::to_string(count)),
                asm_line(names.array + ":")};
    }

    // A wide value is written as the IAR form writes it, 0xffffffff, which the
    // assembler stores as its low byte with a warning.
    void put_values(BlockWriter& out, const ByteList& list) const override {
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
            out.pos = put_line_end(pos);
        }
    }

    // "0xNN," for every value (a wide one six digits longer), and each line's start,
    // close and end, the close over the line's last ",".
    std::optional<std::size_t> values_size(const ByteList& list) const override {
        const std::size_t count = list.size();
        const std::size_t lines = (count + bytes_per_line - 1) / bytes_per_line;
        const std::size_t line_frame =
            sizeof byte_line_start - 1 + sizeof byte_line_close - 1 - 1 + sizeof line_end - 1;
        return count * 5 + list.wide.size() * 6 + lines * line_frame;
    }

    std::vector<std::string> tail(const Form& /*form*/, const Names& /*names*/) const override {
        return {asm_line("\\t.p2align 1"), asm_line("\\t.popsection") + ");"};
    }

    // What a gcc-form source and header say of themselves, so that whoever opens one, or
    // feeds it to the wrong compiler, sees where it comes from and what it is for.
    std::vector<std::string> banner() const override {
        return {"/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */"};
    }

    std::vector<std::string> includes() const override { return {"#include <stdint.h>", "#include <avr/pgmspace.h>"}; }

    std::string size_literal(std::size_t count) const override { return std::to_string(count) + "UL"; }

    // The array has no size in its type and is read through NAME_read, whose 32-bit
    // index and far read reach past 64 KB where a C index, 16 bits on AVR, does not.
    std::vector<std::string> declarations(const Form& /*form*/, const Names& names) const override {
        const std::string far_macro = names.macro + "_FAR";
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
};

}  // namespace

const Dialect& gcc_dialect() {
    static const Gcc dialect;
    return dialect;
}

// IAR's form: "#pragma memory = __hugeflash", "char NAME_ [] = {", the values eight to
// a line, "};", the pragma back to default and the pointer NAME to the array. The
// placement (--section, --address, --align, --keep) is pragmas and __root before the
// array, as doc/output.md traces to IAR's reference guide.
#include "dialect_iar.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// "0x00, " to "0xff, ", padded to eight bytes: the notation of every byte value, with
// the separator that follows all values but the last.
constexpr auto value_form = [] {
    std::array<std::array<char, 8>, 256> table{};
    for (std::size_t v = 0; v < 256; ++v)
        table[v] = {'0', 'x', lower_hex_digits[v >> 4], lower_hex_digits[v & 15], ',', ' ', 0, 0};
    return table;
}();

constexpr std::size_t values_per_line = 8;
constexpr std::size_t line_room = values_per_line * 14 + 2;  // eight values at their longest and a line end

void put_value(BlockWriter& out, int value, const char* separator) {
    out.pos = ::put_value(out.pos, value);
    out.pos = std::copy(separator, separator + std::strlen(separator), out.pos);
}

struct Iar final : ValueLines<Iar> {
    std::vector<std::string> head(const Form& form, const Names& names, std::size_t /*count*/) const override {
        const ArrayLayout& layout = form.layout;
        std::vector<std::string> lines = includes(form);
        lines.push_back("#pragma memory = " + form.memory);
        if (!layout.section.empty()) lines.push_back("#pragma location = \"" + layout.section + "\"");
        if (layout.place) lines.push_back("#pragma location = " + hex_text(*layout.place, 1, true));
        if (layout.align != 0) lines.push_back("#pragma data_alignment = " + std::to_string(layout.align));
        lines.push_back(std::string(layout.keep ? "__root " : "") + layout.type->name + " " + names.array + " [] = {");
        return lines;
    }

    // Every line but the one with the last value holds eight values, each followed by
    // ", "; lines without a wide value are copied from the table whole.
    static void put_bytes(BlockWriter& out, const ByteList& list, const LineEnd& eol) {
        const std::size_t count = list.size();
        const unsigned char* bytes = list.bytes.data();
        auto wide = list.wide.begin();
        const auto value_at = [&](std::size_t i) {
            while (wide != list.wide.end() && wide->first < i) ++wide;
            return wide != list.wide.end() && wide->first == i ? wide->second : int{bytes[i]};
        };
        const std::size_t whole_lines = count == 0 ? 0 : (count - 1) / values_per_line;
        for (std::size_t line = 0, first = 0; line < whole_lines; ++line, first += values_per_line) {
            if (out.room() < line_room) out.flush();
            if (wide == list.wide.end() || wide->first >= first + values_per_line) {
                char* pos = out.pos;
                // Eight bytes a value: the two past "0xNN, " are overwritten by the next.
                for (std::size_t i = first; i < first + values_per_line; ++i, pos += 6) {
                    std::memcpy(pos, value_form[bytes[i]].data(), 8);
                }
                out.pos = pos;
            } else {
                for (std::size_t i = first; i < first + values_per_line; ++i) put_value(out, value_at(i), ", ");
            }
            out.pos = put_line_end(out.pos, eol);
        }
        // The last line: one to eight values, the last followed by a space alone.
        if (out.room() < line_room) out.flush();
        for (std::size_t i = whole_lines * values_per_line; i < count; ++i)
            put_value(out, value_at(i), i + 1 < count ? ", " : " ");
        if (count != 0 && count % values_per_line == 0) out.pos = put_line_end(out.pos, eol);
    }

    // Typed values, as the bytes are laid out: eight to a line, each followed by ", "
    // but the last, which a space alone follows.
    template <unsigned Size>
    static void put_typed(BlockWriter& out, const ByteList& list, const ArrayLayout& layout, const LineEnd& eol) {
        constexpr std::size_t typed_line_room = values_per_line * (element_room + 2) + 2;
        const ValueType& type = *layout.type;
        const std::size_t count = list.size() / Size;
        const std::size_t whole_lines = count == 0 ? 0 : (count - 1) / values_per_line;
        const unsigned char* at = list.bytes.data();
        for (std::size_t line = 0; line < whole_lines; ++line) {
            if (out.room() < typed_line_room) out.flush();
            char* pos = out.pos;
            for (std::size_t i = 0; i < values_per_line; ++i, at += Size) {
                pos = put_element(pos, element_bits(at, Size, layout.big_endian), type);
                pos[0] = ',';
                pos[1] = ' ';
                pos += 2;
            }
            out.pos = put_line_end(pos, eol);
        }
        if (out.room() < typed_line_room) out.flush();
        for (std::size_t i = whole_lines * values_per_line; i < count; ++i, at += Size) {
            out.pos = put_element(out.pos, element_bits(at, Size, layout.big_endian), type);
            out.pos = i + 1 < count ? std::copy_n(", ", 2, out.pos) : std::copy_n(" ", 1, out.pos);
        }
        if (count != 0 && count % values_per_line == 0) out.pos = put_line_end(out.pos, eol);
    }

    // "0xNN, " for every value but the last, "0xNN " for it; a wide value is six digits
    // longer; a line end after every eighth value, and so before "};" when the count is
    // a multiple of eight.
    // A typed value: its notation and ", ", or " " for the last.
    std::optional<std::size_t> values_size(const ByteList& list, const Form& form) const override {
        const std::size_t end = line_end_of(form.layout).size;
        const ValueType& type = *form.layout.type;
        const std::size_t count = list.size() / type.size;
        if (count == 0) return 0;
        if (&type != plain_char)
            return elements_length(list.bytes.data(), count, form.layout) + count * 2 - 1 +
                   count / values_per_line * end;
        return count * 6 - 1 + list.wide.size() * 6 + count / values_per_line * end;
    }

    std::vector<std::string> tail(const Form& form, const Names& names) const override {
        return {
            "};", "#pragma memory = default",
            std::string(form.layout.type->name) + " " + form.memory + " *" + names.pointer + " = " + names.array + ";"};
    }

    std::vector<std::string> banner() const override { return {}; }

    std::vector<std::string> includes(const Form& form) const override {
        if (form.layout.type->stdint) return {"#include <stdint.h>"};
        return {};
    }

    std::string size_literal(std::size_t count) const override { return std::to_string(count); }

    std::vector<std::string> declarations(const Form& form, const Names& names) const override {
        const std::string type = form.layout.type->name;
        const std::string length = form.layout.type == plain_char ? names.size_macro() : names.count_macro();
        return {"extern " + type + " " + form.memory + " " + names.array + " [" + length + "];",
                "extern " + type + " " + form.memory + " *" + names.pointer + ";"};
    }
};

}  // namespace

const Dialect& iar_dialect() {
    static const Iar dialect;
    return dialect;
}

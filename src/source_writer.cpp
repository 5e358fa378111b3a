// The C source and its header, in the form of the compiler the output is for
// (dialect_iar.cpp, dialect_gcc.cpp). Every form shares what is here: the size
// comment and the CRC comment first, the header's guard and macros, and the lines
// written into blocks.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "crc.hpp"
#include "dialect.hpp"
#include "dialect_gcc.hpp"
#include "dialect_iar.hpp"
#include "hexroll.hpp"

namespace {

// Any compiler value other than gcc gets the IAR form. The result must be an object that outlives
// the call, since source_output's writer keeps a reference to it.
const Dialect& dialect_for(Compiler compiler) {
    return compiler == Compiler::gcc ? gcc_dialect() : iar_dialect();
}

// Copies without checking for room, so the caller must have made sure that the whole text fits in
// the block.
void put(BlockWriter& out, const std::string& text) {
    out.pos = std::copy(text.begin(), text.end(), out.pos);
}
void put_line(BlockWriter& out, const std::string& text, const LineEnd& eol) {
    // The 2 keeps space for the line end: put_line_end is given only a position and cannot tell
    // where the block stops.
    if (out.room() < text.size() + 2) out.flush();
    // Asked again after the flush: a line that still does not fit an emptied block would not fit
    // any, so its text bypasses the block and only its line end is put there.
    if (out.room() < text.size() + 2) {  // longer than a block: only a very long name makes one
        out.hand_on(text.data(), text.size());
    } else {
        put(out, text);
    }
    out.pos = put_line_end(out.pos, eol);
}

// Changes ASCII letters only, whatever the locale; digits, underscores and bytes above 0x7f stay
// as they are.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

// For the name "font_8x8" these are "font_8x8", "font_8x8_" and "FONT_8X8"; the last is what the
// header's macros start with.
Names names_of(const Form& form) {
    return {form.name, form.name + "_", upper(form.name)};
}

}  // namespace

namespace {

// The first line of the source and of the header.
std::string size_comment(std::size_t count) {
    return "/* Array size: " + std::to_string(count) + " bytes. */";
}

// What the CRC is and covers, above the array and above its definition in the header.
std::string crc_comment(const Form& form, const Names& names) {
    // form.crc must be set: both callers test it first.
    const Checksum& crc = *form.crc;
    const std::string covered = std::to_string(crc.covered);
    std::string text =
        "/* " + names.macro + "_CRC " + crc_literal(*crc.algorithm, crc.value) + ": " + crc_description(*crc.algorithm);
    if (crc.appended == Settings::CrcAppend::none) return text + " of the array's " + covered + " bytes */";
    // The covered count leaves out the CRC itself. With a 16-bit CRC after 1024 bytes, the comment
    // says the first 1024 are covered and that the size macro includes 2 more.
    return text + " of the array's first " + covered + " bytes, appended to them " +
           (crc.appended == Settings::CrcAppend::little ? "low" : "high") + " byte first: " + names.size_macro() +
           " includes its " + std::to_string(crc.algorithm->width / 8) + " bytes */";
}

// The source's lines before and after the values.
struct Frame {
    // Lines are held without their ends: put_line adds them and size_of counts them, so a line
    // holding its own end would be counted and written with two.
    std::vector<std::string> head;
    std::vector<std::string> tail;
};
// Fixes the order of the lines before the values: size, CRC if there is one, the dialect's banner,
// then its head. source_size and source_output both build from here, so the size told and the text
// written agree.
Frame frame_of(const Dialect& dialect, std::size_t count, const Form& form) {
    const Names names = names_of(form);
    Frame frame{{size_comment(count)}, dialect.tail(form, names)};
    if (form.crc) frame.head.push_back(crc_comment(form, names));
    const std::vector<std::string> banner = dialect.banner();
    frame.head.insert(frame.head.end(), banner.begin(), banner.end());
    const std::vector<std::string> head = dialect.head(form, names, count);
    frame.head.insert(frame.head.end(), head.begin(), head.end());
    return frame;
}

// The length of `lines`, each with its line end.
std::size_t size_of(const std::vector<std::string>& lines, const LineEnd& eol) {
    // Must count what put_line writes. The lines "" and "#endif" with a two-byte line end make 0 +
    // 2 + 6 + 2 = 10.
    return std::accumulate(lines.begin(), lines.end(), std::size_t{0},
                           [&](std::size_t sum, const std::string& line) { return sum + line.size() + eol.size; });
}

// The whole source's length, where the form tells its value lines' length.
std::optional<std::size_t> size_of(const Frame& frame, const Dialect& dialect, const ByteList& bytes,
                                   const Form& form) {
    const std::optional<std::size_t> values = dialect.values_size(bytes, form);
    // Without the values' length there is no total, and the output is handed on with its size
    // unknown.
    if (!values) return std::nullopt;
    const LineEnd eol = line_end_of(form.layout);
    return size_of(frame.head, eol) + *values + size_of(frame.tail, eol);
}

}  // namespace

// Writes nothing, but builds the whole frame to measure it.
std::optional<std::size_t> source_size(const ByteList& bytes, const Form& form) {
    const Dialect& dialect = dialect_for(form.compiler);
    return size_of(frame_of(dialect, bytes.size(), form), dialect, bytes, form);
}

Output source_output(const std::string& name, const ByteList& bytes, const Form& form) {
    const Dialect& dialect = dialect_for(form.compiler);
    Frame frame = frame_of(dialect, bytes.size(), form);
    // Measured before the frame is moved into the writer below, which leaves it empty.
    const std::optional<std::size_t> size = size_of(frame, dialect, bytes, form);
    // The writer holds `bytes` by reference, so the list must stay alive and unchanged until it
    // has run; the frame and the form are its own.
    return {name, size, [frame = std::move(frame), &bytes, &dialect, form](BlockWriter& out) {
                const LineEnd eol = line_end_of(form.layout);
                for (const std::string& line : frame.head) put_line(out, line, eol);
                dialect.put_values(out, bytes, form);
                for (const std::string& line : frame.tail) put_line(out, line, eol);
            }};
}

Output header_output(const std::string& name, std::size_t count, const Form& form) {
    const Dialect& dialect = dialect_for(form.compiler);
    const Names names = names_of(form);
    const std::string guard = "HEXROLL_" + form.name + "_H";  // the name's own case: Font and font stay apart
    std::vector<std::string> header = dialect.banner();
    // Put in front of the banner, so the size comment is the first line here as in the source.
    header.insert(header.begin(), size_comment(count));
    header.insert(header.end(), {"#ifndef " + guard, "#define " + guard, ""});
    const std::vector<std::string> includes = dialect.includes(form);
    if (!includes.empty()) {
        header.insert(header.end(), includes.begin(), includes.end());
        header.emplace_back();
    }
    header.push_back("#define " + names.size_macro() + " " + dialect.size_literal(count));
    const ValueType& type = *form.layout.type;
    // Types are compared by address, so the layout must point at the shared plain_char object, not
    // a copy of it. For a 4-byte type, 1024 bytes give a count of 256; the division is exact only
    // for bytes that check_elements lets through.
    if (&type != plain_char)  // the elements, where they are not the bytes
        header.push_back("#define " + names.count_macro() + " " + dialect.size_literal(count / type.size));
    if (form.picture) {  // an image's size and how its pixels are packed
        const Picture& picture = *form.picture;
        header.insert(header.end(), {"/* " + names.macro + "_WIDTH x " + names.macro + "_HEIGHT pixels, " +
                                         picture.format->name + ": " + picture.format->what + " */",
                                     "#define " + names.macro + "_WIDTH " + dialect.size_literal(picture.width),
                                     "#define " + names.macro + "_HEIGHT " + dialect.size_literal(picture.height)});
    }
    // The UL suffix gives the constant at least 32 bits even where int has 16.
    if (form.address)  // a firmware image's place in the other chip: 0x1F800UL
        header.push_back("#define " + names.macro + "_ADDRESS " + hex_text(*form.address, 1, true) + "UL");
    if (form.crc) {
        header.insert(header.end(), {crc_comment(form, names), "#define " + names.macro + "_CRC " +
                                                                   crc_literal(*form.crc->algorithm, form.crc->value)});
    }
    header.emplace_back();
    const std::vector<std::string> declared = dialect.declarations(form, names);
    header.insert(header.end(), declared.begin(), declared.end());
    header.insert(header.end(), {"", "#endif"});
    const LineEnd eol = line_end_of(form.layout);
    const std::size_t size = size_of(header, eol);
    // This writer owns all it needs, unlike the source's, and can run after the form and the
    // dialect are gone.
    return {name, size, [header = std::move(header), eol](BlockWriter& out) {
                for (const std::string& line : header) put_line(out, line, eol);
            }};
}

ArrayLayout layout_of(const Settings& settings, const Origin& origin) {
    ArrayLayout layout = settings.layout;
    // Set before the early return, so the byte order applies to a named type as well as to one
    // taken from the input.
    layout.big_endian = settings.read.big_endian;
    if (layout.type != nullptr) return layout;
    // No type in the settings means auto: the input's own element type is used, and an input that
    // has none is refused.
    layout.type = origin.element_type;
    if (layout.type == nullptr)
        throw std::invalid_argument(shown_name(settings.input) + ": " + option_word("type") +
                                    " auto: the array's elements are no integers of 1, 2, 4 or 8 bytes; name their "
                                    "type with " +
                                    option_word("type") + " TYPE");
    return layout;
}

void check_elements(const Settings& settings, const Form& form, const ByteList& bytes) {
    const ValueType& type = *form.layout.type;
    // Plain bytes pass unchecked, values wider than a byte included.
    if (&type == plain_char) return;
    const std::string input = shown_name(settings.input);
    const std::string typed = option_word("type") + " " + type.name;
    if (!bytes.wide.empty()) {
        // Only the first wide value is reported, its position counted from 1 in the message.
        const auto& [at, value] = bytes.wide.front();
        throw std::invalid_argument(input + ": value " + with_thousands(at + 1) + " is " + std::to_string(value) +
                                    ", not a byte: " + typed + " takes the input's bytes");
    }
    // Tested on the list with any appended CRC in it: 1024 bytes suit a 4-byte type, but with a
    // 2-byte CRC 1026 leave 2 over and are refused. An empty list passes.
    if (bytes.size() % type.size == 0) return;
    std::string appended;
    if (form.crc && form.crc->appended != Settings::CrcAppend::none)
        appended = " (the " + std::to_string(form.crc->algorithm->width / 8) + "-byte CRC appended among them)";
    throw std::invalid_argument(input + ": " + with_thousands(bytes.size()) + " bytes" + appended +
                                " are not a whole number of " + type.name + " values of " + std::to_string(type.size) +
                                " bytes (" + typed + ")");
}

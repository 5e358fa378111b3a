// The command line. One table of options drives the parsing and the help text. Options
// may stand before, between or after the two names, short ones bundled (-bn NAME);
// "--" ends them, and "-" alone is a name. Two plain names and nothing else is the
// original call, and behaves as it always has.
#include "command_line.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "c/words.hpp"
#include "crc.hpp"
#include "flash.hpp"
#include "image_codec.hpp"
#include "pixels.hpp"
#include "readers.hpp"
#include "value_type.hpp"

// Turns the arguments into a CommandLine: the settings of a run, a request for help or the
// version, or the lines of a refusal. Parser finds an option in the `options` table and calls its
// function, which writes to Settings and returns an empty string or the message that refuses.
// Since options may come in any order, what depends on several of them is checked after the last
// argument: the number of names, a format taken from the input itself, options that do not go
// together, and the array's name.
const char* const usage_line = "Syntax: hexroll [infile] [outfile]";
const char* const help_hint = "Try 'hexroll --help' for more.";

namespace {

// How an option's value is checked and kept; an empty result accepts it, anything
// else is the message that refuses it.
using Apply = std::string (*)(Settings&, const std::string& value);

// One row of the table. With `value` null the option is a flag and its function gets an empty
// string; with `apply` null it is help or version, which Parser::apply handles itself. The help
// text is made from the same rows, so a new row needs no other entry to be parsed and shown.
struct Option {
    char short_name;    // 0: long only
    const char* name;   // without "--"
    const char* value;  // what the help calls the value; nullptr: a flag
    const char* help;
    Apply apply;
};

// Read in both directions: take_format goes from word to format, and set_format from format to
// word for its message. A format that an option can set needs a row here, or that second search
// would have nothing to point to.
constexpr std::array<std::pair<const char*, Format>, 7> formats = {{{"listing", Format::listing},
                                                                    {"binary", Format::binary},
                                                                    {"c", Format::c},
                                                                    {"ihex", Format::ihex},
                                                                    {"srec", Format::srec},
                                                                    {"plain", Format::plain},
                                                                    {"image", Format::image}}};

// --from and -b: a second format that differs from the first would silently win.
std::string set_format(Settings& settings, Format format) {
    // Repeating the same format is accepted: "-b --from binary" passes, "-b --from c" is refused.
    // Without format_given, the default could not be told from a choice, and the first --from
    // would be refused as a second format.
    if (settings.read.format_given && settings.format != format) {
        const auto name = [](Format f) {
            return std::find_if(formats.begin(), formats.end(), [&](const auto& entry) { return entry.second == f; })
                ->first;
        };
        return "hexroll: two input formats given, " + std::string(name(settings.format)) + " and " + name(format) +
               ": give one";
    }
    settings.format = format;
    // Also tells parse_command_line that the format was chosen, so that it does not look into the
    // input to pick one.
    settings.read.format_given = true;
    return {};
}

std::string take_format(Settings& settings, const std::string& value) {
    // Checked before the table, which knows "image" whether or not the decoder was built in.
    if (value == "image" && !image_support())
        return "hexroll: " + option_word("from") +
               " image: this hexroll was built without its image decoder (stb_image, Debian's libstb-dev)";
    for (const auto& [word, format] : formats)
        if (value == word) return set_format(settings, format);
    return "hexroll: unknown format \"" + printable(value) + "\" for " + option_word("from") +
           ": choose listing, binary, c, ihex, srec or plain";
}

std::string take_pixels(Settings& settings, const std::string& value) {
    // Stored before it is checked. A null left here comes with a message, and the parser turns
    // that into a refusal, so the run does not go on with it.
    settings.read.pixels.format = pixel_format_named(value);
    if (settings.read.pixels.format == nullptr)
        return "hexroll: unknown pixel format \"" + printable(value) + "\" for " + option_word("pixels") + ": choose " +
               pixel_format_names();
    return {};
}

std::string take_threshold(Settings& settings, const std::string& value) {
    // The order matters: std::stoi runs only on one to three digits, so it can neither throw nor
    // overflow. "256" fails the last test, and "007" is taken as 7.
    const bool good = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos && std::stoi(value) <= 255;
    if (!good)
        return "hexroll: " + option_word("threshold") + " takes a grey level, 0 to 255, not \"" + printable(value) +
               "\"";
    settings.read.pixels.threshold = static_cast<unsigned>(std::stoi(value));
    return {};
}

// black, white, or #RRGGBB (0xRRGGBB).
std::string take_background(Settings& settings, const std::string& value) {
    // A reference into the settings, so the assignments below take effect at once; they come after
    // the checks, and a refused value leaves the colour as it was.
    std::array<unsigned char, 3>& colour = settings.read.pixels.background;
    if (value == "black" || value == "white") {
        colour.fill(value == "black" ? 0 : 255);
        return {};
    }
    // The length of the prefix: 1 for "#", 2 for "0x", 0 for neither, which is refused below.
    // rfind from position 0 compares at the start only and does not search the rest.
    const std::size_t digits = value.rfind('#', 0) == 0 ? 1 : value.rfind("0x", 0) == 0 ? 2 : 0;
    const std::string hex = value.substr(digits);
    if (digits == 0 || hex.size() != 6 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return digit_value(c) < 16; }))
        return "hexroll: " + option_word("background") + " takes black, white or #RRGGBB (#FFFFFF), not \"" +
               printable(value) + "\"";
    // Two digits make a channel, the high one first: #FF8000 gives 15 * 16 + 15 = 255, then 8 * 16
    // + 0 = 128, then 0.
    for (std::size_t c = 0; c < 3; ++c)
        colour[c] = static_cast<unsigned char>(digit_value(hex[2 * c]) * 16 + digit_value(hex[2 * c + 1]));
    return {};
}

std::string take_int_size(Settings& settings, const std::string& value) {
    if (value == "2" || value == "4") {
        // The value is known to be a single digit here, so subtracting '0' gives its number.
        settings.read.int_size = static_cast<unsigned>(value[0] - '0');
        return {};
    }
    return "hexroll: " + option_word("int-size") + " takes 2 or 4, not \"" + printable(value) + "\"";
}

std::string take_element_size(Settings& settings, const std::string& value) {
    // Whole strings are compared, so "08" or "0x4" is refused, unlike the options that take C
    // notation.
    if (value == "1" || value == "2" || value == "4" || value == "8") {
        settings.read.element_size = static_cast<unsigned>(value[0] - '0');
        return {};
    }
    return "hexroll: " + option_word("element-size") + " takes 1, 2, 4 or 8, not \"" + printable(value) + "\"";
}

// A number in C notation: decimal, 0x hexadecimal or 0 octal, up to `most`.
bool c_number(const std::string& value, std::uint64_t most, std::uint64_t& number) {
    // More than two characters are needed, so a bare "0x" is not hexadecimal; it is read in base 8
    // and fails at the x.
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    // A single "0" is decimal; a longer number with a leading zero is octal, so 010 is 8 and 08 is
    // refused, as 8 is no digit of base 8.
    const int base = hex ? 16 : value.size() > 1 && value[0] == '0' ? 8 : 10;
    const std::string digits = hex ? value.substr(2) : value;
    number = 0;
    // Twelve digits take at most 48 bits even in base 16, so a number that passes this test fits
    // in 64.
    bool good = !digits.empty() && digits.size() <= 12;  // no overflow before the check against `most`
    for (const char c : digits) {
        const int digit = digit_value(c);
        good = good && digit < base;
        // Runs on after a bad digit or with too many digits; the unsigned sum may then wrap, but
        // `good` is already false.
        number = number * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    // `number` has been written even when this is false, so a caller may use it only after true.
    return good && number <= most;
}

// A byte: 0 to 255 (0xff, 0377).
std::string take_fill(Settings& settings, const std::string& value) {
    std::uint64_t number = 0;
    if (!c_number(value, 255, number))
        return "hexroll: " + option_word("fill") + " takes a byte, 0 to 255 (0xff, 0377), not \"" + printable(value) +
               "\"";
    // At most 255 by the check above, so the cast loses nothing.
    settings.read.fill = static_cast<unsigned char>(number);
    return {};
}

// START:END, START: or :END. An address or offset is below 2^32, END up to it.
std::string take_range(Settings& settings, const std::string& value) {
    const auto colon = value.find(':');
    // Without a colon this is the whole value, and the test for the colon below refuses it.
    const std::string start = value.substr(0, colon);
    const std::string end = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    std::uint64_t start_value = 0;
    std::uint64_t end_value = 0;
    // A side left out skips its number check, but ":" alone is refused. END may be one higher than
    // START's limit because it is not included: 0xffffffff:0x100000000 keeps the last byte below
    // 2^32.
    if (colon == std::string::npos || (start.empty() && end.empty()) ||
        (!start.empty() && !c_number(start, 0xffffffff, start_value)) ||
        (!end.empty() && !c_number(end, 0x100000000, end_value)))
        return "hexroll: " + option_word("range") +
               " takes START:END, START: or :END, addresses or offsets in C notation below 2^32 "
               "(0x1F800:0x20000), not \"" +
               printable(value) + "\"";
    // Compared only when both sides were given, as a side left out has the value 0 here and would
    // make "16:" look like an empty range.
    if (!start.empty() && !end.empty() && start_value >= end_value)
        return "hexroll: " + option_word("range") + " " + printable(value) +
               " keeps nothing: START must be below END, which it does not include";
    // A side left out is kept as nullopt and not as 0, so that an open side can still be told from
    // one the user gave.
    settings.read.range.start = start.empty() ? std::nullopt : std::optional<std::uint64_t>(start_value);
    settings.read.range.end = end.empty() ? std::nullopt : std::optional<std::uint64_t>(end_value);
    settings.read.range.text = value;
    return {};
}

// A power of two from 1 to 65536, in C notation.
bool power_of_two(const std::string& value, std::uint32_t& power) {
    std::uint64_t number = 0;
    // number & (number - 1) clears the lowest set bit, which leaves 0 for a power of two: 256 &
    // 255 is 0, but 96 & 95 is 64. Zero would pass that test, so it is refused on its own.
    if (!c_number(value, 0x10000, number) || number == 0 || (number & (number - 1)) != 0) return false;
    power = static_cast<std::uint32_t>(number);
    return true;
}

std::string take_pad_to(Settings& settings, const std::string& value) {
    // power_of_two writes to the setting only when it accepts the value, so a refusal leaves
    // pad_to unchanged.
    if (!power_of_two(value, settings.pad_to))
        return "hexroll: " + option_word("pad-to") + " takes a power of two from 1 to 65536 (256, 0x800), not \"" +
               printable(value) + "\"";
    return {};
}

std::string take_crc(Settings& settings, const std::string& value) {
    settings.crc = find_crc(value);
    if (settings.crc == nullptr)
        return "hexroll: unknown CRC \"" + printable(value) + "\" for --crc: choose " + crc_names();
    return {};
}

std::string take_crc_append(Settings& settings, const std::string& value) {
    // Both words are checked first, so below, whatever is not "le" must be "be".
    if (value != "le" && value != "be") return "hexroll: --crc-append takes le or be, not \"" + printable(value) + "\"";
    settings.crc_append = value == "le" ? Settings::CrcAppend::little : Settings::CrcAppend::big;
    return {};
}

std::string take_memory(Settings& settings, const std::string& value) {
    // As with the pixel format, null stands for an unknown name and is stored together with the
    // refusal.
    settings.read.memory = memory_named(value);
    if (settings.read.memory == nullptr)
        return "hexroll: " + option_word("memory") + " takes flash, farflash or hugeflash, not \"" + printable(value) +
               "\"";
    return {};
}

std::string take_compiler(Settings& settings, const std::string& value) {
    if (value != "iar" && value != "gcc")
        return "hexroll: --compiler takes iar or gcc, not \"" + printable(value) + "\"";
    settings.compiler = value == "gcc" ? Compiler::gcc : Compiler::iar;
    return {};
}

std::string take_type(Settings& settings, const std::string& value) {
    // auto is kept as a null type: layout_mismatch reads it that way, and whoever uses layout.type
    // must expect null.
    if (value == "auto") {
        settings.layout.type = nullptr;
        return {};
    }
    settings.layout.type = find_value_type(value);
    // Null here means an unknown name and not auto, which has returned above.
    if (settings.layout.type != nullptr) return {};
    std::string names;
    // Each name brings its own comma, so the message's "or auto" can follow directly.
    for (const ValueType& type : value_types) names += std::string(type.name) + ", ";
    return "hexroll: " + option_word("type") + " takes " + names + "or auto, not \"" + printable(value) + "\"";
}

// A section name as both forms write it inside quotes: letters, digits, _ . and $.
std::string take_section(Settings& settings, const std::string& value) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 may have. The name goes between quotes in the output, so a quote or a backslash
    // must not pass.
    const bool good = !value.empty() && value.size() <= 255 && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$';
    });
    if (!good)
        return "hexroll: " + option_word("section") +
               " takes a section's name of letters, digits, _, . and $ (.bootdata), not \"" + printable(value) + "\"";
    settings.layout.section = value;
    return {};
}

// A flash address below 16 MiB, as far as AVR's 24-bit addresses reach.
std::string take_address(Settings& settings, const std::string& value) {
    std::uint64_t number = 0;
    if (!c_number(value, 0xffffff, number))
        return "hexroll: " + option_word("address") +
               " takes a flash address in C notation below 0x1000000 (0x1F000), not \"" + printable(value) + "\"";
    // The limit of 0xffffff fits in 32 bits. `place` also records that an address was given at
    // all: layout_mismatch tests it before reading the value, so address 0 counts as given.
    settings.layout.place = static_cast<std::uint32_t>(number);
    return {};
}

std::string take_align(Settings& settings, const std::string& value) {
    // Shares its check with --pad-to, so "3" and "0" are refused here too, and 0 in `align` can
    // stand for "not asked for".
    if (!power_of_two(value, settings.layout.align))
        return "hexroll: " + option_word("align") + " takes a power of two from 1 to 65536 (2, 256), not \"" +
               printable(value) + "\"";
    return {};
}

std::string take_eol(Settings& settings, const std::string& value) {
    if (value == "lf" || value == "crlf" || value == "native") {
        // The value is one of the three words by now, so the last case can be native without a
        // test.
        settings.layout.eol = value == "lf"     ? ArrayLayout::Eol::lf
                              : value == "crlf" ? ArrayLayout::Eol::crlf
                                                : ArrayLayout::Eol::native;
        return {};
    }
    return "hexroll: " + option_word("eol") + " takes lf, crlf or native, not \"" + printable(value) + "\"";
}

// Plain ranges, so the answer does not depend on the locale as that of isalpha does.
bool identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool identifier_char(char c) {
    return identifier_start(c) || (c >= '0' && c <= '9');
}

// The length of the C identifier that `text` starts with at `at`.
std::size_t identifier_end(const std::string& text, std::size_t at) {
    // Returning `at` unchanged says that no identifier starts there. Callers rely on it:
    // take_define wants an end above 0, and is_identifier an end equal to the size.
    if (at >= text.size() || !identifier_start(text[at])) return at;
    while (at < text.size() && identifier_char(text[at])) ++at;
    return at;
}

// -D NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, as a compiler takes it.
std::string take_define(Settings& settings, const std::string& value) {
    // For "F(a,b)=a+b" the name ends at 1, the parenthesis closes at 5, and `at` moves to 6, where
    // the "=" must stand.
    std::size_t at = identifier_end(value, 0);
    bool good = at > 0;
    if (good && at < value.size() && value[at] == '(') {
        const std::size_t close = value.find(')', at);
        good = close != std::string::npos;
        // Checks the characters only, not that names and commas alternate; the dot lets the "..."
        // of a variadic macro through.
        for (std::size_t i = at + 1; good && i < close; ++i)
            good = identifier_char(value[i]) || value[i] == ',' || value[i] == ' ' || value[i] == '.';
        at = good ? close + 1 : at;
    }
    // After the name, or after its parameters, comes the end or "=". "NAME-X" is refused here, and
    // so is "NAME(a", whose parenthesis does not close.
    if (!good || (at < value.size() && value[at] != '='))
        return "hexroll: -D takes NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, not \"" + printable(value) + "\"";
    // true marks a definition and false, in take_undefine, an undefinition. Both go into one list,
    // which keeps -D and -U in the order the user gave them.
    settings.read.macros.emplace_back(true, value);
    return {};
}

std::string take_undefine(Settings& settings, const std::string& value) {
    // The empty value needs its own test: identifier_end gives 0 for it, which equals its size and
    // would pass as a whole identifier.
    if (value.empty() || identifier_end(value, 0) != value.size())
        return "hexroll: -U takes a macro's NAME, not \"" + printable(value) + "\"";
    settings.read.macros.emplace_back(false, value);
    return {};
}

// The options that only an image reads.
const std::array<const char*, 6> image_only = {"pixels", "threshold", "invert", "background", "dither", "preview"};

// clang-format off
const std::array<Option, 32> options = {{
    {'n', "name", "NAME", "name the pointer NAME and the array NAME_ (default: the C\n"
                          "array's name, else packed)",
     [](Settings& s, const std::string& v) { s.name = v; return std::string(); }},
    {0, "header", "FILE", "also write a header declaring both, with NAME_SIZE (and\n"
                          "NAME_ADDRESS for a firmware image)",
     [](Settings& s, const std::string& v) { s.header = v; return std::string(); }},
    {'f', "from", "FORMAT", "how INFILE reads: listing (default), binary, c, ihex,\n"
                            "srec, plain (hex digits without 0x, as xxd -p writes),\n"
                            "image (PNG, BMP, PBM, PGM, PPM)",
     take_format},
    {'b', "binary", nullptr, "the same as --from binary: each byte is one value",
     [](Settings& s, const std::string&) { return set_format(s, Format::binary); }},
    {0, "array", "NAME", "with --from c: the array to take when the file has several\n"
                         "(NAME.MEMBER: an array in a structure)",
     [](Settings& s, const std::string& v) { s.read.array = v; return std::string(); }},
    {0, "element-size", "N", "with --from c: bytes per element (1, 2, 4 or 8), in place\n"
                             "of the declared type's",
     take_element_size},
    {0, "int-size", "N", "with --from c: bytes of int and unsigned, 2 (default, as\n"
                         "on AVR) or 4 (a file written for a 32-bit host)",
     take_int_size},
    {0, "big-endian", nullptr, "with --from c, or a --type of 2 bytes or more: wide\n"
                               "elements high byte first (default: low byte first, as\n"
                               "on AVR)",
     [](Settings& s, const std::string&) { s.read.big_endian = true; return std::string(); }},
    {'D', "define", "NAME", "with --from c: define macro NAME before the first line,\n"
                           "as a compiler's -D does: NAME, NAME=VALUE, F(a,b)=...",
     take_define},
    {'U', "undefine", "NAME", "with --from c: read NAME as undefined where the file\n"
                              "decides by it without defining it",
     take_undefine},
    {0, "pixels", "FORMAT", "with --from image: how the pixels are packed: mono,\n"
                            "mono-lsb, mono-pages, gray4, rgb565, rgb565le, rgb332\n"
                            "or rgb888",
     take_pixels},
    {0, "threshold", "N", "with a one-bit --pixels: grey at or above N (0 to 255,\n"
                          "default 128) is a lit pixel, a 1",
     take_threshold},
    {0, "invert", nullptr, "with --from image: every pixel's bits flipped",
     [](Settings& s, const std::string&) { s.read.pixels.invert = true; return std::string(); }},
    {0, "background", "COLOR", "with --from image: what transparent pixels show: black\n"
                               "(default), white or #RRGGBB",
     take_background},
    {0, "dither", nullptr, "with a one-bit or gray4 --pixels: spread each pixel's\n"
                           "rounding to its neighbours (Floyd-Steinberg)",
     [](Settings& s, const std::string&) { s.read.pixels.dither = true; return std::string(); }},
    {0, "preview", "FILE", "with --from image: also write FILE, a PNG of what the\n"
                           "array shows, drawn back and scaled up",
     [](Settings& s, const std::string& v) { s.preview = v; return std::string(); }},
    {0, "fill", "BYTE", "with --from ihex or srec, or --pad-to: the value of\n"
                        "the gaps and the padding (default 0xff)",
     take_fill},
    {0, "range", "START:END", "keep START up to END, not included (START: or :END):\n"
                              "addresses of a firmware image, else offsets",
     take_range},
    {0, "pad-to", "N", "pad the array with the fill to a multiple of N bytes\n"
                       "(a power of two up to 65536)",
     take_pad_to},
    {0, "crc", "ALGORITHM", "also define NAME_CRC, the array's CRC: crc32, crc32c,\n"
                            "crc16-xmodem, crc16-ibm-3740, crc16-kermit,\n"
                            "crc16-modbus, crc16-arc, crc8-smbus or crc8-maxim",
     take_crc},
    {0, "crc-append", "ORDER", "also append the CRC to the array: le low byte first, be\n"
                               "high byte first",
     take_crc_append},
    {0, "memory", "MEMORY", "flash, farflash or hugeflash, refusing an array larger\n"
                            "than it holds (without --memory: __hugeflash, where a\n"
                            "larger array only warns)",
     take_memory},
    {0, "compiler", "CC", "iar (default) or gcc: for avr-gcc and avr-libc, with a\n"
                          "header that reads the values back (NAME_read)",
     take_compiler},
    {0, "type", "TYPE", "the array's element type: char (default), unsigned char,\n"
                        "signed char, uint8_t, int8_t, uint16_t, int16_t,\n"
                        "uint32_t, int32_t, uint64_t, int64_t, or auto (with\n"
                        "--from c: the declared type); each value is that many\n"
                        "bytes, low byte first",
     take_type},
    {0, "section", "NAME", "put the array in the section (IAR: segment) NAME",
     take_section},
    {0, "address", "ADDRESS", "with --compiler iar: put the array at flash address\n"
                              "ADDRESS (avr-gcc: --section, and the linker places it)",
     take_address},
    {0, "keep", nullptr, "keep the array when nothing refers to it (IAR's __root;\n"
                         "avr-gcc: kept under --gc-sections)",
     [](Settings& s, const std::string&) { s.layout.keep = true; return std::string(); }},
    {0, "align", "N", "align the array's start to N bytes (a power of two up to\n"
                      "65536)",
     take_align},
    {0, "eol", "EOL", "the outputs' line ends: lf, crlf or native (default: the\n"
                      "host's, CR LF on Windows)",
     take_eol},
    {0, "strict", nullptr, "refuse an input that would only get warnings",
     [](Settings& s, const std::string&) { s.read.strict = true; return std::string(); }},
    {'h', "help", nullptr, "show this text", nullptr},
    {0, "version", nullptr, "show the version", nullptr},
}};
// clang-format on

std::string flags_of(const Option& option) {
    // The four spaces are as wide as "-n, ", so the long names line up whether or not there is a
    // short one.
    std::string flags = option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
    flags += std::string("--") + option.name;
    if (option.value != nullptr) flags += std::string(" ") + option.value;
    return flags;
}

std::string make_help_text() {
    std::string text =
        "Usage: hexroll [OPTION]... INFILE OUTFILE\n"
        "Turns a hex listing (0x3f, 0x40, ...), a binary file, a C table or a firmware\n"
        "image into C source that places the values in program flash for IAR's C\n"
        "compiler for AVR, or for avr-gcc.\n"
        "\n";
    // Where the descriptions start. The line breaks inside the table's texts were set by hand for
    // this width, so changing it means going over them again.
    constexpr std::size_t column = 24;
    for (const Option& option : options) {
        std::string line = "  " + flags_of(option);
        // Pads to the column but keeps at least two spaces after the flags. "  -n, --name NAME"
        // has 17 characters and is filled up to 24; "      --background COLOR" already has 24, so
        // its text starts at 26.
        line.resize(std::max(column, line.size() + 2), ' ');
        // A line break in a description is followed by as many spaces as the column is wide, so
        // further lines stand under the first.
        for (const char c : std::string(option.help))
            line += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
        text += line + "\n";
    }
    text +=
        "\n"
        "Options may stand before or after the names; -- ends them. INFILE - reads\n"
        "standard input; OUTFILE - writes standard output (the summary then goes to\n"
        "standard error). Exit status: 0, or -1 after any error.\n";
    return text;
}

// Slips: the usual mistakes on a command line, each answered with a line that says
// what happened. They read the table above and add nothing to it.

// An argument as a message quotes it: escaped and bounded, so that the message stays
// one line (UTF-8 names stay readable).
std::string quoted(const std::string& arg) {
    return "\"" + printable(arg) + "\"";
}

// What a file name has and an option does not.
bool looks_like_file(const std::string& arg) {
    // A name without a dot or a slash, such as "font", does not count: it could as well be a
    // mistyped option.
    return arg == "-" || arg.find_first_of("./\\") != std::string::npos;
}

// Edits from one word to the other, a swap of neighbours counting as one ("nmae").
std::size_t edit_distance(const std::string& from, const std::string& to) {
    // d[i][j] is the number of edits from the first i letters of `from` to the first j of `to`;
    // one more row and column stand for the empty beginnings.
    std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
    // Against an empty word the distance is the length: as many letters removed, or below, added.
    for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        for (std::size_t j = 1; j <= to.size(); ++j) {
            // The cheapest of removing a letter, adding one, and replacing one, the last being
            // free where the letters agree.
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
            // "nmae" to "name" costs 1 this way and would cost 2 as replacements. The tests of i
            // and j keep the indexes, which go two back, inside both words.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[from.size()][to.size()];
}

// The long option an unknown word most likely meant: the only one within an edit (two
// for words longer than four letters), or the only one it begins; nullptr: none.
const char* nearest_option(const std::string& word) {
    const std::size_t most = word.size() > 4 ? 2 : 1;
    const char* nearest = nullptr;
    // Starts one above the limit, so a distance beyond it cannot become the nearest. A word at
    // exactly this distance sets `tie`, which does no harm: nothing has been found yet, and a
    // closer name clears it.
    std::size_t best = most + 1;
    bool tie = false;
    for (const Option& option : options) {
        const std::string name = option.name;
        // A beginning of three letters or more counts as distance 0 and so beats a near spelling:
        // "bin" suggests binary. Shorter words begin too many names to say anything and are
        // compared by edits alone.
        const std::size_t d = word.size() >= 3 && name.rfind(word, 0) == 0 ? 0 : edit_distance(word, name);
        if (d < best) {
            best = d;
            nearest = option.name;
            // A closer name makes an earlier tie between worse ones irrelevant.
            tie = false;
        } else if (d == best) {
            tie = true;
        }
    }
    return tie ? nullptr : nearest;
}

// The lines after `hexroll: unknown option "ARG"`: a file name that needs "--" before
// it, or the option that `word` (ARG without its dashes and value) comes nearest.
std::vector<std::string> unknown_option_hints(const std::string& arg, const std::string& word) {
    // Comes first, so an argument like "-font.hex" gets the advice about "--" and not a similar
    // option. short_options relies on this order: it passes an empty word, but only for an
    // argument that passes this test.
    if (looks_like_file(arg))
        return {"hexroll: if " + quoted(arg) + " is a file, put -- before the names (-- ends the options)"};
    if (const char* nearest = nearest_option(word); nearest != nullptr && word != nearest)
        return {std::string("hexroll: did you mean --") + nearest + "?"};
    return {};
}

// A single-dash word that is a long option ("-from", "-name=font"), which would
// otherwise read as bundled short flags (-f rom); empty: it is none.
std::string single_dash_problem(const std::string& arg) {
    // For "-name=font" the "=" is at 5, so four characters from position 1 give "name".
    const std::string word = arg.substr(1, arg.find('=') - 1);  // without '=': npos - 1, the rest
    const bool long_name = std::any_of(options.begin(), options.end(), [&](const Option& o) { return word == o.name; });
    if (word.size() < 2 || !long_name) return {};
    // One more dash before the whole argument shows the corrected form with its value:
    // "-name=font" becomes "--name=font".
    return "hexroll: " + quoted(arg) + ": long options take two dashes: -" + arg;
}

bool is_identifier(const std::string& name) {
    // The first test matters: for an empty name both sides of the comparison are 0.
    return !name.empty() && identifier_end(name, 0) == name.size();
}

// Reads the arguments from left to right and collects the result, the names and what was given.
// `at` is shared: parse steps it, and apply moves it once more when an option takes the next
// argument as its value. parse_command_line fills the first four members by position, so their
// order must stay. `args` is a reference, so the caller's list must outlive the parser.
struct Parser {
    const std::vector<std::string>& args;
    CommandLine result;
    std::vector<std::string> names;
    std::vector<std::string> given;                             // the options seen, by long name
    std::vector<std::pair<std::string, std::string>> values{};  // their values, by the option as written
    std::size_t at = 0;

    // Asks by long name, whichever form the user wrote: apply records "name" for -n too. The
    // checks after parsing ask here because a setting alone does not show whether it was given or
    // is the default.
    bool was_given(const char* name) const { return std::find(given.begin(), given.end(), name) != given.end(); }
    bool image_option_given() const {
        return std::any_of(image_only.begin(), image_only.end(), [&](const char* word) { return was_given(word); });
    }

    // A usage error: what went wrong, any lines that say why, the usage line, and
    // where to read more.
    void refuse(const std::string& problem, const std::vector<std::string>& why = {}) {
        // Changing the action is what stops the loops in parse and short_options. The problem is
        // replaced, not added to, so one refusal is reported.
        result.action = CommandLine::Action::refuse;
        result.problem = {problem};
        result.problem.insert(result.problem.end(), why.begin(), why.end());
        result.problem.insert(result.problem.end(), {usage_line, help_hint});
    }

    // Applies `option`, whose value (if it takes one) is `attached` or else the next
    // argument; `shown` is the option as the user wrote it.
    void apply(const Option& option, const std::string& shown, const std::string* attached) {
        // Recorded before anything is checked, so was_given says that an option was written, not
        // that its value was good.
        given.emplace_back(option.name);
        if (option.apply == nullptr) {  // help and version: what the run does instead
            if (attached != nullptr) return refuse("hexroll: option " + shown + " takes no value");
            // Parsing goes on after this, so "--help --bogus" is still refused, and of --help and
            // --version the later one wins.
            result.action = option.short_name == 'h' ? CommandLine::Action::help : CommandLine::Action::version;
            return;
        }
        std::string value;
        if (option.value == nullptr) {
            // "--strict=1" is refused here, as the value would otherwise be dropped without a
            // word.
            if (attached != nullptr) return refuse("hexroll: option " + shown + " takes no value");
        } else if (attached != nullptr) {
            value = *attached;
        } else if (at + 1 < args.size()) {
            // Taken whatever it looks like, so "--fill --strict" hands "--strict" to --fill, which
            // refuses it. Stepping `at` keeps parse from reading the value again as a name or an
            // option.
            value = args[++at];
        } else {
            return refuse("hexroll: option " + shown + " needs a value");
        }
        // Kept for the case that a name is missing: parse_command_line looks here for a file name
        // that an option took. Flags are kept with an empty value, which does not look like a
        // file.
        values.emplace_back(shown, value);
        const std::string problem = option.apply(result.settings, value);
        if (!problem.empty()) refuse(problem);
    }

    void long_option(const std::string& arg) {
        const auto equals = arg.find('=');
        // The first "=" ends the word and later ones belong to the value: "--define=N=1" gives
        // "define" and "N=1".
        const std::string word = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto* const option =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return word == o.name; });
        if (option == options.end())
            return refuse("hexroll: unknown option " + quoted(arg), unknown_option_hints(arg, word));
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        // Null says that no value was attached, which differs from an empty one: "--name=" passes
        // an empty string, while "--name" takes the next argument.
        apply(*option, "--" + word, equals == std::string::npos ? nullptr : &value);
    }

    // "-bn NAME": flags one after the other; one that takes a value takes the rest of
    // the argument ("-nfont") or else the next argument.
    void short_options(const std::string& arg) {
        // Starts after the dash. The test of the action ends the bundle at the first refusal, so a
        // later letter cannot replace its message.
        for (std::size_t i = 1; i < arg.size() && result.action != CommandLine::Action::refuse; ++i) {
            const auto* const option =
                std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.short_name == arg[i]; });
            // "-n=font" is refused, as it would otherwise set the name "=font". Options without a
            // short name hold 0 there, which no typed letter matches.
            if (option == options.end() || (option->value != nullptr && i + 1 < arg.size() && arg[i + 1] == '='))
                return refuse("hexroll: unknown option " + quoted(arg),
                              looks_like_file(arg) ? unknown_option_hints(arg, "") : std::vector<std::string>());
            // Messages name the single letter and not the whole bundle, so "-bn" without a name
            // says that -n needs a value.
            const std::string shown = std::string("-") + arg[i];
            if (option->value != nullptr && i + 1 < arg.size()) {
                const std::string rest = arg.substr(i + 1);
                // Returns because the rest of the argument is used up: in "-bnfont", b is a flag
                // and n takes "font".
                return apply(*option, shown, &rest);
            }
            // Either a flag, after which the loop goes on, or an option that takes a value as the
            // last letter, for which apply uses the next argument.
            apply(*option, shown, nullptr);
        }
    }

    void parse() {
        bool options_end = false;
        // The step comes after the body, so a value that apply took is passed over together with
        // its option.
        for (; at < args.size() && result.action != CommandLine::Action::refuse; ++at) {
            const std::string& arg = args[at];
            // The size test lets "-" and an empty argument through as names, and keeps the reads
            // of arg[1] below within the argument.
            if (options_end || arg.size() < 2 || arg[0] != '-') {
                names.push_back(arg);  // "-" is a name
            } else if (arg == "--") {
                // Tested before the two-dash case, which would look for an option with an empty
                // name. After it everything is a name, a second "--" too.
                options_end = true;
            } else if (arg[1] == '-') {
                long_option(arg);
            } else if (const std::string problem = single_dash_problem(arg); !problem.empty()) {
                // Comes before the bundled flags: "-from" would otherwise run as -f with the value
                // "rom" and fail with a message about formats.
                refuse(problem);
            } else {
                short_options(arg);
            }
        }
    }

    // The writer's options that cannot work together, or with the input asked for.
    std::string layout_mismatch() const {
        const Settings& settings = result.settings;
        const ArrayLayout& layout = settings.layout;
        const std::string type = option_word("type");
        // A null type means auto here, and just C source has a declared type to take.
        if (was_given("type") && layout.type == nullptr && settings.format != Format::c)
            return "hexroll: " + type + " auto goes with " + option_word("from") + " c: the declared type";
        if (layout.type == nullptr && was_given("element-size"))
            return "hexroll: " + type + " auto takes the declared type, and " + option_word("element-size") +
                   " replaces it: name a " + type;
        // Both numbers are powers of two, so a padding not below the element's size is a multiple
        // of it: 4 would cut a uint64_t in half, while 8 and 16 fit. A pad_to of 0 means no
        // padding was asked for.
        if (layout.type != nullptr && settings.pad_to != 0 && settings.pad_to < layout.type->size)
            return "hexroll: " + option_word("pad-to") + " " + std::to_string(settings.pad_to) + " leaves part of a " +
                   layout.type->name + " value of " + std::to_string(layout.type->size) +
                   " bytes: pad to a multiple of " + std::to_string(layout.type->size);
        if (layout.place && settings.compiler == Compiler::gcc)
            return "hexroll: " + option_word("address") + " goes with " + option_word("compiler") +
                   " iar: avr-gcc places a section with the linker: use " + option_word("section") +
                   " NAME and -Wl,--section-start=NAME=ADDRESS";
        if (layout.place && !layout.section.empty())
            return "hexroll: " + option_word("section") + " and " + option_word("address") +
                   " each place the array: give one";
        // An align of 0 means none was asked for, and testing it first keeps the remainder from
        // dividing by zero. With --align 256, address 0x1F000 passes and 0x1F080 is refused.
        if (layout.place && layout.align != 0 && *layout.place % layout.align != 0)
            return "hexroll: " + option_word("address") + " " + hex_text(*layout.place, 1, true) +
                   " is not a multiple of " + option_word("align") + " " + std::to_string(layout.align);
        return {};
    }

    // The options that only an image reads, given with another input or a format they
    // do not change.
    std::string image_mismatch() const {
        // Finds the first in the order of image_only, not of the command line; with several
        // strays, one is named.
        const auto* const stray =
            std::find_if(image_only.begin(), image_only.end(), [&](const char* word) { return was_given(word); });
        if (stray != image_only.end() && result.settings.format != Format::image)
            return "hexroll: " + option_word(*stray) + " goes with " + option_word("from") + " image";
        const PixelFormat* format = result.settings.read.pixels.format;
        // Depends on the order of PixelFormat::Kind: rgb565 and whatever comes after it count as
        // colour, so a new one-bit or grey kind must go before it. A null format is neither colour
        // nor grey, so the tests below let it pass.
        const bool colour = format != nullptr && format->kind >= PixelFormat::Kind::rgb565;
        const bool grey = format != nullptr && format->kind == PixelFormat::Kind::gray4;
        if (was_given("threshold") && (colour || grey))
            return "hexroll: " + option_word("threshold") + " goes with a one-bit " + option_word("pixels") +
                   ": mono, mono-lsb or mono-pages";
        // gray4 is let through here but not for --threshold: it has levels to round to, but no
        // single cut between dark and lit.
        if (was_given("dither") && colour)
            return "hexroll: " + option_word("dither") + " goes with a one-bit or gray4 " + option_word("pixels");
        return {};
    }

    // Options that only one kind of input reads, or one compiler's output: with
    // another, they would be silently ignored.
    std::string mismatch() const {
        // Called once all arguments are read and the format is settled; asked earlier, it would
        // refuse "--array font --from c" for the order of its options.
        const Format format = result.settings.format;
        const std::array<const char*, 6> c_only = {"array",      "element-size", "int-size",
                                                   "big-endian", "define",       "undefine"};
        // --big-endian also orders the bytes of a --type's values, whatever the input.
        const ValueType* type = result.settings.layout.type;
        // auto has a null type and so is not wide here; it needs C source anyway, where
        // --big-endian is accepted.
        const bool wide_type = was_given("type") && type != nullptr && type->size > 1;
        // --big-endian with --type uint16_t passes for a binary file, while with uint8_t, which
        // has no byte order, it is a stray again.
        const auto* const stray = std::find_if(c_only.begin(), c_only.end(), [&](const char* word) {
            return was_given(word) && !(wide_type && std::string(word) == "big-endian");
        });
        const std::string from = option_word("from");
        if (stray != c_only.end() && format != Format::c)
            return "hexroll: " + option_word(*stray) + " goes with " + from + " c" +
                   (std::string(*stray) == "big-endian" && was_given("type")
                        ? ", or a " + option_word("type") + " of 2 bytes or more"
                        : "");
        if (std::string problem = layout_mismatch(); !problem.empty()) return problem;
        if (std::string problem = image_mismatch(); !problem.empty()) return problem;
        // Only firmware images have gaps to fill; with another input the fill byte has a use just
        // when padding was asked for.
        if (was_given("fill") && format != Format::ihex && format != Format::srec && !was_given("pad-to"))
            return "hexroll: " + option_word("fill") + " goes with " + from + " ihex or " + from + " srec, or with " +
                   option_word("pad-to");
        if (was_given("crc-append") && !was_given("crc"))
            return "hexroll: " + option_word("crc-append") + " goes with " + option_word("crc");
        if (was_given("memory") && result.settings.compiler == Compiler::gcc)
            return "hexroll: " + option_word("memory") + " goes with " + option_word("compiler") +
                   " iar: avr-gcc has no memory attributes";
        return {};
    }
};

}  // namespace

// Built before main from `options`, which is defined above it in the same file and so is ready by
// then. A global object of another source file must not count on finding it filled, as the order
// between files is not fixed.
const std::string help_text = make_help_text();

// Returns an empty string for a good name, else the reason without the "hexroll: " in front, which
// parse_command_line adds. The length comes first, because the later messages quote the name.
std::string name_problem(const std::string& name) {
    if (name.size() > 1024)  // longer than any compiler keeps; not shown whole
        return "cannot name the array: a name of " + with_thousands(name.size()) +
               " characters is longer than the 1,024 a name may have";
    const std::string refusal = "cannot name the array \"" + printable(name) + "\": ";
    if (!is_identifier(name))
        return refusal + "a name is a C identifier (letters, digits and _, not starting with a digit)";
    // "_x" and "_" alone pass; "__x" and "_X" do not. The size test keeps name[1] inside the name.
    if (name.size() > 1 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z')))
        return refusal + "names starting with __ or _ and a capital letter are reserved to the compiler";
    if (is_c_keyword(name)) return refusal + "it is a keyword of C";
    if (is_cpp_keyword(name)) return refusal + "it is a keyword of C++, and headers are included from C++ too";
    return {};
}

// Runs the parser, then the checks that need the whole command line. Their order counts: names[0]
// exists only after the count, and mismatch needs the format that the input may have settled.
CommandLine parse_command_line(const std::vector<std::string>& args) {
    Parser parser{args, {}, {}, {}};
    parser.parse();
    CommandLine& result = parser.result;
    // Help and version end here, before the names are counted, so "hexroll --help" needs no files;
    // a refusal already has its message.
    if (result.action != CommandLine::Action::convert) return result;
    const std::vector<std::string>& names = parser.names;
    if (names.size() != 2) {
        // A name short: an option may have taken it as its value ("-n font.hex font.c").
        std::vector<std::string> taken;
        // Gives the hint only when a name is short. For "-n font.hex font.c" one name is left, and
        // the line says that "font.hex" became the value of -n. With three names or more, no
        // option can have taken one.
        for (const auto& [shown, value] : parser.values)
            if (names.size() < 2 && looks_like_file(value))
                taken.push_back("hexroll: " + quoted(value) + " is the value of " + shown + ", not INFILE or OUTFILE");
        parser.refuse("hexroll: expected INFILE and OUTFILE, got " +
                          (names.empty() ? std::string("no names")
                                         : std::to_string(names.size()) + (names.size() == 1 ? " name" : " names")),
                      taken);
        return result;
    }
    // A picture given an image's options without --from is read as one (where a listing
    // would have them refused below).
    if (!result.settings.read.format_given && parser.image_option_given() && starts_as_image(names[0]))
        result.settings.format = Format::image;
    // Must follow the switch to Format::image above: with the earlier format, the image options
    // that caused the switch would be refused as strays.
    if (const std::string problem = parser.mismatch(); !problem.empty()) {
        parser.refuse(problem);
        return result;
    }
    if (parser.was_given("name")) {
        // Asked only if --name was given, so an empty "--name=" is refused and not taken for a
        // missing option.
        if (const std::string problem = name_problem(result.settings.name); !problem.empty()) {
            // Set by hand and not through refuse, which would add the usage lines: the command
            // line is well formed, and just the name cannot be used.
            result.action = CommandLine::Action::refuse;
            result.problem = {"hexroll: " + problem};
            return result;
        }
    }
    result.settings.input = names[0];
    result.settings.output = names[1];
    // An empty name was refused above if it came from --name, so this is true just when a name was
    // set.
    result.settings.read.name_given = !result.settings.name.empty();
    return result;
}

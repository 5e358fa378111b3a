// --from c against real C compilers: seeded random tables (element types, every
// constant form, comments, nested braces with short rows, declared sizes, strings,
// escapes, negative values, expressions with and without parentheses, macros, enum
// constants in values and sizes, several
// arrays with --array) are compiled, and the bytes the compiler placed for the chosen
// array are compared with hexroll's output compiled the same way.
//
// avr-gcc (Debian's gcc-avr) has AVR's types and takes every case. The host's
// compiler has wider int and long, so it gets only what reads the same on both:
// fixed-width and char elements, constants without arithmetic, and comparisons, &&, ||,
// ?: and sizeof of fixed-width types, whose values are the same there. With -m32 it
// has a 32-bit int, long and size_t, and takes every case against --int-size 4.
// HEXROLL_SEED and HEXROLL_CASES override the seed and the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "tool.hpp"

namespace {

struct Compiler {
    std::string cc;
    std::string objcopy;
    bool avr;  // AVR's types: every case; else only the cases that read alike everywhere
    // With -m32, read with --int-size 4: every case, with int and unsigned of 4 bytes.
    bool host32 = false;
    std::vector<std::string> target() const {
        if (avr) return {"-mmcu=atmega128"};
        if (host32) return {"-m32", "-ffreestanding"};  // the compiler's own <stdint.h>, without a 32-bit libc
        return {};
    }
};

// The name is pasted into the source both as the element type and as a cast, while bytes and
// is_signed set the range that value() draws from. Plain char counts as unsigned because the files
// are compiled with -funsigned-char. bool is recognised by its name, since one unsigned byte would
// otherwise allow values up to 255.
struct ElementKind {
    const char* name;
    int bytes;
    bool is_signed;
};

class TableWriter {
  public:
    // `int_bytes`: the size of int that the compiler has, with every case (`avr`).
    TableWriter(std::mt19937& rng, bool avr, int int_bytes = 2) : rng(rng), avr(avr), int_bytes(int_bytes) {}

    // A file of one to three arrays; `chosen` gets the one to read, `lines` the
    // first and last line of its definition.
    std::string file(std::string& chosen, std::pair<int, int>& lines) {
        std::string text = "#include <stdint.h>\n#include <stdbool.h>\n/* tables */\n";
        if (avr) text += "typedef uint8_t byte;\ntypedef unsigned int word;\n";
        text += "#define SMALL 0x2a\n#define NEGATIVE (-3)\n#define ROWS 2\n";
        text += enumeration();
        const int count = pick(1, 3);
        const int which = pick(0, count - 1);
        for (int i = 0; i < count; ++i) {
            const std::string name = "table" + std::to_string(i);
            const auto line_ends = [](const std::string& part) {
                return int(std::count(part.begin(), part.end(), '\n'));
            };
            const std::string definition = pick(0, 4) == 0 ? string_array(name) : value_array(name);
            if (i == which) {
                chosen = name;
                lines = {line_ends(text) + 1, line_ends(text) + line_ends(definition)};
            }
            text += definition;
        }
        if (chance(30)) {  // sizeof of each array before, however its size is set
            std::string sizes = "const uint16_t sizes[] = {";
            for (int i = 0; i < count; ++i) {
                const std::string name = "table" + std::to_string(i);
                sizes += "sizeof " + name + ", sizeof " + name + " / sizeof " + name + "[0], sizeof(" + name + "[0]), ";
            }
            sizes += "};\n";
            if (chance(60)) {
                chosen = "sizes";
                const int line = int(std::count(text.begin(), text.end(), '\n')) + 1;
                lines = {line, line};
            }
            text += sizes;
        }
        return text;
    }

  private:
    std::mt19937& rng;
    bool avr;
    int int_bytes;
    // The element type of the array being written. value_array() sets it before it asks for any
    // value, and value() reads it; string_array() does not use it.
    ElementKind element{};

    std::vector<std::pair<std::string, int>> enumerators;  // of the file's enum: name, value
    ElementKind chosen_type{};                             // one of AVR's, with int_bytes

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // An enum, tagged, typedef'd or neither: values implicit or given, negative ones,
    // one from the constant before it.
    std::string enumeration() {
        enumerators.clear();
        const int count = pick(1, 5);
        const std::string tag = chance(50) ? "tag" + std::to_string(pick(0, 999)) + " " : "";
        std::string text = std::string(chance(30) ? "typedef " : "") + "enum " + tag + "{";
        int value = -1;
        for (int i = 0; i < count; ++i) {
            const std::string name = "E" + std::to_string(i);
            std::string given;
            if (chance(40)) {
                value = pick(-20, 40);
                given = " = " + std::to_string(value);
            } else if (i > 0 && chance(20)) {
                value = enumerators.back().second * 2 + 1;
                given = " = " + enumerators.back().first + " * 2 + 1";
            } else {
                ++value;
            }
            enumerators.emplace_back(name, value);
            text += (i > 0 ? ", " : " ") + name + given;
        }
        text += chance(30) ? ", }" : " }";
        return text + (text.rfind("typedef", 0) == 0 ? " kind_t;\n" : ";\n");
    }

    // An enum constant (now and then with arithmetic) or a constant worth `size`.
    std::string size_text(int size) {
        if (!chance(30)) return std::to_string(size);
        const auto& [name, value] = enumerators[static_cast<std::size_t>(pick(0, int(enumerators.size()) - 1))];
        return "(" + name + " + " + std::to_string(size - value) + ")";
    }

    const ElementKind& element_type() {
        static const std::vector<ElementKind> everywhere = {
            {"char", 1, false},   {"unsigned char", 1, false}, {"signed char", 1, true}, {"uint8_t", 1, false},
            {"int8_t", 1, true},  {"uint16_t", 2, false},      {"int16_t", 2, true},     {"uint32_t", 4, false},
            {"int32_t", 4, true}, {"uint64_t", 8, false},      {"int64_t", 8, true},     {"bool", 1, false}};
        static const std::vector<ElementKind> on_avr = {
            {"int", 2, true},       {"unsigned", 2, false}, {"short", 2, true},
            {"word", 2, false},     {"long", 4, true},      {"unsigned long", 4, false},
            {"long long", 8, true}, {"byte", 1, false},     {"unsigned int", 2, false}};
        if (avr && chance(40)) {
            chosen_type = on_avr[static_cast<std::size_t>(pick(0, int(on_avr.size()) - 1))];
            const std::string name = chosen_type.name;
            if (name == "int" || name == "unsigned" || name == "word" || name == "unsigned int")
                chosen_type.bytes = int_bytes;
            return chosen_type;
        }
        return everywhere[static_cast<std::size_t>(pick(0, int(everywhere.size()) - 1))];
    }

    // A constant of `bytes` bytes' worth of magnitude, in any base and with any suffix.
    std::string constant(std::uint64_t value) {
        // The empty suffix stands three times among the twelve, so a quarter of the constants go
        // without one. Adding an entry means raising the upper bound of the draw in the next line
        // too.
        static const char* suffixes[] = {"", "", "", "u", "U", "l", "L", "ul", "LU", "ll", "ULL", "llu"};
        std::string suffix = suffixes[pick(0, 11)];
        // The longest text is a binary constant: "0b", 64 digits and the closing null make 67
        // characters.
        char text[80];
        switch (pick(0, 3)) {
            case 0:
                std::snprintf(text, sizeof text, chance(50) ? "0x%llx" : "0X%llX",
                              static_cast<unsigned long long>(value));
                break;
            case 1:
                // The leading 0 makes it octal: 8 becomes "010", and 0 becomes "00", which is
                // still zero.
                std::snprintf(text, sizeof text, "0%llo", static_cast<unsigned long long>(value));
                break;
            case 2: {
                std::string bits;
                // Digits are put in front, lowest bit first, so 5 gives "101". The test for empty
                // bits makes the loop run once for 0, which gives "0b0" and not a bare "0b".
                for (std::uint64_t rest = value; rest != 0 || bits.empty(); rest >>= 1)
                    bits.insert(bits.begin(), char('0' + (rest & 1)));
                std::snprintf(text, sizeof text, "0b%s", bits.c_str());
                break;
            }
            default:
                std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
        }
        return text + suffix;
    }

    std::string character() {
        // With -funsigned-char, '\xff' and '\377' are 255, which an int8_t cannot hold. Where the
        // compiler warns about such a value, agree_with accepts a refusal from hexroll.
        static const char* forms[] = {"'A'",     "'\\n'",   "'\\0'", "'\\x41'", "'\\101'", "'\\''",  "'\\\\'",
                                      "'\\xff'", "'\\377'", "'~'",   "'\"'",    "'\\t'",   "'\\x7F'"};
        return forms[pick(0, 12)];
    }

    // A value that fits the element: a constant in its range, or anything cast to it.
    std::string value() {
        const int bits = 8 * element.bytes;
        const bool is_bool = std::string(element.name) == "bool";
        if (chance(avr ? 45 : 25)) return "(" + std::string(element.name) + ")(" + expression(avr ? 3 : 0) + ")";
        if (!avr && chance(10)) return "(" + std::string(element.name) + ")(" + portable_expression() + ")";
        if (is_bool) return chance(50) ? "true" : std::to_string(pick(0, 1));
        if (chance(10)) return character();
        if (chance(8)) return avr ? "SMALL" : "0x2a";
        if (chance(6)) return enumerators[static_cast<std::size_t>(pick(0, int(enumerators.size()) - 1))].first;
        const int magnitude_bits = element.is_signed ? bits - 1 : bits;
        const std::uint64_t top = magnitude_bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << magnitude_bits) - 1;
        std::uint64_t magnitude = std::uniform_int_distribution<std::uint64_t>(0, top)(rng);
        if (chance(30)) magnitude &= 0xff;
        if (element.is_signed && chance(40)) {
            if (magnitude == 0) magnitude = 1;
            return "-" + std::to_string(magnitude);  // decimal: the same value on every host
        }
        return constant(magnitude);
    }

    // Any expression (depth 0: a constant alone).
    std::string expression(int depth) {
        if (depth == 0 || chance(30)) {
            switch (pick(0, 5)) {
                case 0:
                    return character();
                case 1:
                    if (chance(30)) return enumerators.front().first;
                    return avr ? (chance(50) ? "NEGATIVE" : "SMALL") : "7";
                default:
                    return constant(
                        std::uniform_int_distribution<std::uint64_t>(0, chance(50) ? 0xff : 0xffffffff)(rng));
            }
        }
        static const char* unary[] = {"-", "~", "!", "+"};
        static const char* binary[] = {"+", "-", "*",  "/", "%",  "<<", ">>", "&",  "|",
                                       "^", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
        static const char* casts[] = {"(uint8_t)",       "(int8_t)",  "(unsigned)", "(long)",
                                      "(unsigned long)", "(int16_t)", "(char)"};
        static const char* sizes[] = {"sizeof(int)",       "sizeof(long)",           "sizeof(char)",
                                      "sizeof(long long)", "sizeof(uint32_t)",       "sizeof(short)",
                                      "sizeof 1L",         "sizeof(unsigned)",       "sizeof((char)1)",
                                      "sizeof(+(char)1)",  "sizeof((int8_t)-1 + 1)", "sizeof 'a'",
                                      "sizeof(int[3])"};
        switch (pick(0, 5)) {
            case 0:
                return unary[pick(0, 3)] + expression(depth - 1);
            case 1:
                return casts[pick(0, 6)] + std::string("(") + expression(depth - 1) + ")";
            case 2:
                return "(" + expression(depth - 1) + " ? " + expression(depth - 1) + " : " + expression(depth - 1) +
                       ")";
            case 3:
                // An operand that C does not evaluate may divide by zero.
                if (chance(20)) return chance(50) ? "(0 && 1 / 0)" : "(1 || 1 % 0)";
                return chance(50) ? sizes[pick(0, 12)] : "(" + expression(depth - 1) + " ? 1 : 0)";
            case 4:
                if (chance(50)) {
                    // Two operators and no parentheses between them: their precedence decides.
                    const auto small = [&] { return std::to_string(pick(0, 7)); };
                    return "(" + expression(depth - 1) + " " + binary[pick(0, 17)] + " " + small() + " " +
                           binary[pick(0, 17)] + " " + small() + ")";
                }
                [[fallthrough]];
            default: {
                const std::string op = binary[pick(0, 17)];
                const std::string right =
                    op == "<<" || op == ">>" ? std::to_string(pick(0, 15)) : expression(depth - 1);
                return "(" + expression(depth - 1) + " " + op + " " + right + ")";
            }
        }
    }

    // Comparisons, && and ||, ?: and sizeof of fixed-width types: the same value on
    // every host.
    std::string portable_expression() {
        // The operands are 0 to 3 and the sizes 1, 2, 4 and 8, so each result fits any integer
        // element, and a bool turns what is not 0 into 1. The division by zero further down stands
        // where && or || skips it.
        static const char* comparisons[] = {"<", "<=", ">", ">=", "==", "!=", "&&", "||"};
        static const char* sizes[] = {"sizeof(uint8_t)", "sizeof(uint16_t)", "sizeof(int32_t)", "sizeof(uint64_t)"};
        const auto small = [&] { return std::to_string(pick(0, 3)); };
        switch (pick(0, 3)) {
            case 0:
                return small() + " " + comparisons[pick(0, 7)] + " " + small();
            case 1:
                return small() + " ? " + small() + " : " + small();
            case 2:
                return sizes[pick(0, 3)];
            default:
                return chance(50) ? "0 && 1 / 0" : "1 || 1 / 0";
        }
    }

    std::string separator() {
        // Two of these forms contain a line end, so a definition can spread over several lines.
        // That is why file() counts line ends and does not assume one line per array. The comment
        // forms check that a comment next to a comma does not disturb the list.
        switch (pick(0, 9)) {
            case 0:
                return " /* c */, ";
            case 1:
                return ", // note\n  ";
            case 2:
                return ",";
            case 3:
                return ",\n";
            default:
                return ", ";
        }
    }

    std::string values(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += value() + (i + 1 < count ? separator() : "");
        return text;
    }

    // The comma before the closing brace is added only after at least one value, because "{,}" is
    // not valid C. A count of 0 gives "{}", which value_array() uses for an empty row.
    std::string list(int count) { return "{" + values(count) + (count > 0 && chance(30) ? ",}" : "}"); }

    std::string value_array(const std::string& name) {
        element = element_type();
        const std::string head = std::string("const ") + element.name + " " + name;
        if (chance(50)) {
            const int size = pick(1, 12);
            const bool declared = chance(60);
            return head + "[" + (declared ? size_text(size + pick(0, 3)) : "") + "] = " + list(size) + ";\n";
        }
        const int rows = pick(1, 4);
        const int columns = pick(1, 5);
        std::string text =
            head + "[" + (chance(50) ? size_text(rows + pick(0, 2)) : "") + "][" + size_text(columns) + "] = {";
        // Braced rows, short or empty, and now and then values without braces: a row's
        // worth, or fewer, after which a brace stands for a single element.
        for (int r = 0; r < rows; ++r)
            text += (chance(75) ? list(pick(0, columns)) : values(chance(70) ? columns : pick(1, columns))) +
                    (r + 1 < rows ? ", " : "");
        return text + "};\n";
    }

    std::string string_literal(int length) {
        // Pieces can merge with their neighbours. C takes every hex digit after \x, so "\x41"
        // followed by "9" is one escape, 0x419, too large for a char. "\0" followed by "9" stays
        // two characters, since 9 is no octal digit. The array may therefore hold fewer characters
        // than length.
        static const char* pieces[] = {"a", "Z", " ", "\\n", "\\t", "\\\\", "\\\"", "\\x41", "\\101", "\\0", "~", "9"};
        std::string text = "\"";
        for (int i = 0; i < length; ++i) text += pieces[pick(0, 11)];
        return text + "\"";
    }

    std::string string_array(const std::string& name) {
        const int length = pick(0, 6);
        switch (pick(0, 2)) {
            case 0:
                return "const char " + name + "[] = " + string_literal(length) + ";\n";
            case 1:
                // The declared size may equal the number of pieces, which leaves no room for the
                // closing null; C allows that, and the array then ends with its last character.
                // For an empty string the extra is at least 1, so that the size is never 0. The
                // second, empty literal is joined to the first and adds nothing.
                return "const char " + name + "[" + std::to_string(length + pick(length == 0 ? 1 : 0, 3)) +
                       "] = " + string_literal(length) + (chance(50) ? " " + string_literal(0) : "") + ";\n";
            default: {
                // A row takes at most 7 pieces, so with the closing null it fits the 8 columns,
                // and shorter rows are filled with zeros.
                std::string text = "const char " + name + "[][8] = {";
                const int count = pick(1, 3);
                for (int i = 0; i < count; ++i) text += string_literal(pick(0, 7)) + (i + 1 < count ? ", " : "");
                return text + "};\n";
            }
        }
    }
};

// The bytes of section .rodata.NAME or .data.NAME of an object file, as hex text.
std::string section_bytes(const TempDir& dir, const Compiler& compiler, const std::string& object,
                          const std::string& name) {
    // With -fdata-sections an array gets a section named after it, .rodata for a const one and
    // .data otherwise. A name that does not fit shows up as a failed run, no file or an empty
    // file, and each of these moves on to the next name.
    for (const std::string& section : std::vector<std::string>{".rodata." + name, ".data." + name}) {
        const Result r =
            run_process(dir.path, {compiler.objcopy, "-O", "binary", "-j", section, object, "section.bin"});
        if (r.status != 0 || !fs::exists(dir / "section.bin")) continue;
        const std::string bytes = read_text(dir / "section.bin");
        // Every call writes to the same file name. If it stayed, a later objcopy run that wrote
        // nothing would seem to have delivered these bytes.
        fs::remove(dir / "section.bin");
        if (bytes.empty()) continue;
        std::string hex;
        static constexpr char digits[] = "0123456789abcdef";
        for (const char c : bytes) {
            // The cast keeps a byte above 0x7f from giving a negative index where char is signed:
            // 0xa5 must give "a" and then "5".
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    return "(no section)";
}

std::vector<Compiler> compilers() {
    // The build defines the macros for the tools it found, so the list can hold two, one or no
    // compilers. The tests skip themselves when it is empty.
    std::vector<Compiler> found;
#if defined(HEXROLL_AVR_CC) && defined(HEXROLL_AVR_OBJCOPY)
    found.push_back({HEXROLL_AVR_CC, HEXROLL_AVR_OBJCOPY, true});
#endif
#if defined(HEXROLL_CC) && defined(HEXROLL_OBJCOPY)
    found.push_back({HEXROLL_CC, HEXROLL_OBJCOPY, false});
#endif
    return found;
}

void agree_with(const Compiler& compiler, unsigned seed, int cases) {
    std::mt19937 rng(seed);
    TempDir dir;
    TableWriter writer(rng, compiler.avr || compiler.host32, compiler.host32 ? 4 : 2);
    const std::vector<std::string> flags = {
        "-c",  "-std=gnu99",     "-funsigned-char",      "-fdata-sections",
        "-O0", "-D__hugeflash=", "-Wno-unknown-pragmas", "-fno-zero-initialized-in-bss"};
    std::vector<std::string> files(cases), chosen(cases);
    std::vector<std::pair<int, int>> lines(cases);
    std::vector<std::string> compile = {compiler.cc};
    compile.insert(compile.end(), flags.begin(), flags.end());
    const std::vector<std::string> target = compiler.target();
    compile.insert(compile.begin() + 1, target.begin(), target.end());
    for (int i = 0; i < cases; ++i) {
        files[i] = writer.file(chosen[i], lines[i]);
        write_text(dir / ("case" + std::to_string(i) + ".c"), files[i]);
        compile.push_back("case" + std::to_string(i) + ".c");
    }
    const Result compiled = run_process(dir.path, compile);
    int compared = 0;
    std::vector<std::string> outputs = {
        compile.begin(), compile.begin() + static_cast<std::ptrdiff_t>(flags.size() + target.size() + 1)};
    std::vector<int> converted;
    for (int i = 0; i < cases; ++i) {
        const std::string source = "case" + std::to_string(i) + ".c";
        // The compiler's word on the chosen array: an error, a warning (after which
        // hexroll may refuse what the compiler took, but not take it otherwise), or
        // none. An error elsewhere leaves no object file to compare with.
        bool error = false, warning = false, error_elsewhere = false;
        std::string said;
        std::istringstream messages(compiled.err);
        for (std::string message; std::getline(messages, message);) {
            if (message.rfind(source + ":", 0) != 0) continue;
            const int line = std::atoi(message.c_str() + source.size() + 1);
            const bool here = line >= lines[i].first && line <= lines[i].second;
            const bool is_error = message.find(": error:") != std::string::npos;
            error = error || (here && is_error);
            // the sizes of the arrays before depend on what the compiler warns of in them
            const bool depends = here || (chosen[i] == "sizes" && line < lines[i].first);
            warning = warning || (depends && message.find(": warning:") != std::string::npos);
            error_elsewhere = error_elsewhere || (!here && is_error);
            if (here) said += message + "\n";
        }
        std::vector<std::string> args = {"--from", "c", "--array", chosen[i], source, "out" + std::to_string(i) + ".c"};
        if (compiler.host32) args.insert(args.begin(), {"--int-size", "4"});
        const Result r = run_tool(dir.path, args);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ":\n" + files[i] + shown(r));
        if (error) {
            EXPECT_EQ(r.status, failed) << "the compiler refused it:\n" << said;
            continue;
        }
        if (error_elsewhere || (warning && r.status != 0)) continue;
        // Signed overflow is undefined in C; avr-gcc 5 does not always say so, hexroll does.
        if (r.status == failed && r.err.find(" overflows ") != std::string::npos) continue;
        ASSERT_EQ(r.status, 0);
        outputs.push_back("out" + std::to_string(i) + ".c");
        converted.push_back(i);
    }
    const Result compiled_outputs = run_process(dir.path, outputs);
    ASSERT_EQ(compiled_outputs.status, 0) << compiled_outputs.err;
    for (const int i : converted) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ":\n" + files[i]);
        const std::string expected = section_bytes(dir, compiler, "case" + std::to_string(i) + ".o", chosen[i]);
        const std::string got = section_bytes(dir, compiler, "out" + std::to_string(i) + ".o", chosen[i] + "_");
        EXPECT_EQ(got, expected);
        ++compared;
    }
    // Most cases must be judged, or the test checks little.
    EXPECT_GT(compared, cases / 2) << compared << " of " << cases << " judged";
}

// Files that the preprocessor decides: conditionals (nested, #elif, defined) around
// and inside the initializer, the element type and the macros the values use;
// function-like macros with ##, variadic arguments, nesting and rescanning; and a set
// of -D and -U that leaves some names undefined now and then. A compiler reads an
// undefined name as 0; hexroll refuses where one decides the array, and otherwise
// gives the compiler's bytes. Conditionals on names that decide nothing (an extern
// "C" block, a memory qualifier, another struct) never stop it.
class MacroTableWriter {
  public:
    MacroTableWriter(std::mt19937& rng, bool avr) : rng(rng), avr(avr) {}

    struct Case {
        std::string text;
        std::vector<std::string> defines;  // -DNAME=1, -UNAME: for the compiler and hexroll alike
        std::vector<std::string> omitted;  // names neither defined nor undefined
        bool must_refuse = false;          // an omitted name decides the array for certain
    };

    Case make() {
        Case made;
        for (const char* name : {"CFG_A", "CFG_B", "CFG_C"}) {
            const int way = pick(0, 99);
            if (way < 40) {
                made.defines.push_back("-D" + std::string(name) + "=" + std::to_string(pick(0, 3)));
            } else if (way < 60) {
                made.defines.push_back("-D" + std::string(name));
            } else if (way < 85) {
                made.defines.push_back("-U" + std::string(name));
            } else {
                made.omitted.emplace_back(name);
            }
        }
        if (chance(30)) made.defines.emplace_back("-DCOUNT=32");
        current = &made;
        std::string& text = made.text;
        text = "#include <stdint.h>\n";
        if (chance(50)) text += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
        if (chance(50)) text += "#ifdef NOISE_AVR\n#include <noise/pgmspace.h>\n#else\n#define PROGMEM\n#endif\n";
        if (chance(40))
            text += "#if NOISE_VERSION > 2\nstruct glyph { int w; };\n#else\nstruct glyph { long w; };\n#endif\n";
        text +=
            "#define ADD(a, b) ((a) + (b))\n#define CAT(a, b) a ## b\n#define XCAT(a, b) CAT(a, b)\n"
            "#define HEX(d) XCAT(0x, d)\n#define FIRST(a, ...) a\n#define REST(a, ...) __VA_ARGS__\n"
            "#define TWICE(x) ADD(x, x)\n#define TABLE(name, n) name[n]\n#define V(x) x\n#define P(x) (x)\n"
            "#ifndef COUNT\n#define COUNT 40\n#endif\n";
        has_base = chance(50);
        std::string base_test;
        if (has_base) {  // which decides the array where a value read uses BASE
            const std::string first_test = condition(&base_test);
            text += "#if " + first_test + "\n#define BASE 0x10\n#elif " + condition() +
                    "\n#define BASE 0x20\n#else\n"
                    "#define BASE 3\n#endif\n";
        }
        std::string type = pick_type();
        if (chance(40)) {
            consulted_first("CFG_C");
            text += "#ifdef CFG_C\ntypedef uint16_t cell;\n#else\ntypedef uint8_t cell;\n#endif\n";
            type = "cell";
        }
        const bool qualified = text.find("PROGMEM") != std::string::npos;
        text += "const " + type + (qualified && chance(50) ? " PROGMEM" : "") +
                (chance(50) ? " TABLE(table0, COUNT)" : " table0[]") + " = {\n";
        bool first_conditional = true;
        for (int chunk = pick(1, 4); chunk > 0; --chunk) {
            if (chance(50)) {
                std::string certain = "CFG_B";
                const std::string test = chance(30) ? "def CFG_B" : " " + condition(&certain);
                if (first_conditional) consulted_first(certain);
                first_conditional = false;
                text += "#if" + test + "\n" + values() + "\n";
                if (chance(50)) {
                    text += "#elif " + condition() + "\n";
                    if (chance(40)) text += "#ifndef CFG_A\n" + values() + "\n#endif\n";
                    text += values() + "\n";
                }
                if (chance(60)) text += "#else\n" + values() + "\n";
                text += "#endif\n";
            } else {
                const std::string plain = values();  // read whatever the conditionals say
                if (plain.find("BASE") != std::string::npos) consulted_first(base_test);
                text += plain + "\n";
            }
        }
        text += "};\n";
        if (text.find("extern \"C\"") != std::string::npos) text += "#ifdef __cplusplus\n}\n#endif\n";
        return made;
    }

  private:
    std::mt19937& rng;
    bool avr;
    bool has_base = false;
    // Points to the case that make() is building, a local of that call, so consulted_first() may
    // be called only while make() runs.
    Case* current = nullptr;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // The names of the first line of a conditional that always decides the array.
    void consulted_first(const std::string& name) {
        for (const std::string& omitted : current->omitted)
            if (name == omitted) current->must_refuse = true;
    }

    std::string pick_type() {
        static const char* everywhere[] = {"uint8_t", "uint16_t", "int16_t", "unsigned char"};
        static const char* on_avr[] = {"int", "unsigned", "short"};
        if (avr && chance(40)) return on_avr[pick(0, 2)];
        return everywhere[pick(0, 3)];
    }

    // A condition, with its name that decides it whatever the others are, if any (for
    // || and &&: the left operand, unless the right one alone may decide).
    std::string condition(std::string* certain = nullptr) {
        static const std::pair<const char*, const char*> conditions[] = {
            {"CFG_A > 1", "CFG_A"},
            {"defined(CFG_B) || CFG_C == 2", ""},
            {"!defined CFG_A", "CFG_A"},
            {"(CFG_B + 1) * 2 > 3 && 1", "CFG_B"},
            {"ADD(CFG_A, 1) == 3", "CFG_A"},
            {"CFG_C ? CFG_A % 2 : CFG_B << 1", "CFG_C"},
            {"defined CFG_C && !(CFG_B | 0)", "CFG_C"},
            // short-circuits whose other side is an undefined name now and then
            {"defined(CFG_A) || defined(CFG_B)", ""},
            {"CFG_B == 0 && CFG_C + 1 > 2", ""},
            {"(CFG_A ? CFG_B : 1) || CFG_C > 1", ""},
            {"!defined(CFG_C) || CFG_A / (CFG_B + 1) > 0", ""},
        };
        const auto& [text, name] = conditions[pick(0, 10)];
        if (certain != nullptr) *certain = name;
        return text;
    }

    std::string value() {
        // Every form yields numbers from 0 to 255, so even uint8_t holds them without a warning:
        // the largest sums are 99 + 99 = 198 from ADD and 2 * (1 + 50) = 102 from TWICE. REST
        // gives two elements, so the number of values written is not the number of elements.
        switch (pick(0, 10)) {
            case 0:
                return "ADD(" + std::to_string(pick(0, 99)) + ", " + std::to_string(pick(0, 99)) + ")";
            case 1: {
                static const char digits[] = "0123456789abcdef";
                return std::string("HEX(") + digits[pick(0, 15)] + digits[pick(0, 15)] + ")";
            }
            case 2:
                // The first digit is never 0, because a joined "09" would be read as an octal
                // constant with an invalid digit.
                return "CAT(" + std::to_string(pick(1, 9)) + ", " + std::to_string(pick(0, 9)) + ")";
            case 3:
                return "FIRST(" + std::to_string(pick(0, 99)) + ", 1, 2)";
            case 4:
                return "REST(0, " + std::to_string(pick(0, 99)) + ", " + std::to_string(pick(0, 99)) + ")";
            case 5:
                return "TWICE(ADD(1, " + std::to_string(pick(0, 50)) + "))";
            case 6:
                return has_base ? "BASE" : "7";
            case 7:  // a macro that gives its argument, used as the table's values often are
                return (chance(50) ? "V(" : "P(") + std::to_string(pick(0, 255)) + ")";
            case 8:
                return chance(50) ? "V(0x" + std::to_string(pick(10, 99)) + ")" : "V(" + value() + ")";
            default:
                return std::to_string(pick(0, 255));
        }
    }

    std::string values() {
        std::string text;
        // Each value ends with a comma, so the pieces still form one list whichever branches the
        // preprocessor drops.
        for (int i = pick(1, 4); i > 0; --i) text += value() + ", ";
        return text;
    }
};

void preprocesses_like(const Compiler& compiler, unsigned seed, int cases) {
    std::mt19937 rng(seed);
    TempDir dir;
    MacroTableWriter writer(rng, compiler.avr);
    std::vector<std::string> outputs = {compiler.cc,
                                        "-c",
                                        "-std=gnu99",
                                        "-funsigned-char",
                                        "-fdata-sections",
                                        "-O0",
                                        "-D__hugeflash=",
                                        "-Wno-unknown-pragmas",
                                        "-fno-zero-initialized-in-bss"};
    if (compiler.avr) outputs.insert(outputs.begin() + 1, "-mmcu=atmega128");
    const std::size_t flag_count = outputs.size();
    std::vector<std::pair<int, std::string>> converted;  // (case, its file)
    int refused = 0;
    for (int i = 0; i < cases; ++i) {
        const MacroTableWriter::Case made = writer.make();
        const std::string source = "case" + std::to_string(i) + ".c";
        write_text(dir / source, made.text);
        std::vector<std::string> compile(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(flag_count));
        compile.insert(compile.end(), made.defines.begin(), made.defines.end());
        compile.push_back(source);
        const Result compiled = run_process(dir.path, compile);
        std::vector<std::string> args = {"--from", "c"};
        args.insert(args.end(), made.defines.begin(), made.defines.end());
        args.insert(args.end(), {source, "out" + std::to_string(i) + ".c"});
        const Result r = run_tool(dir.path, args);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ":\n" + made.text + shown(r));
        ASSERT_EQ(compiled.status, 0) << compiled.err;
        if (r.status != 0) {
            // Only undefined names that the file decides the array by may stop it: one,
            // or several in one line, each an omitted one.
            const auto omitted = [&](const std::string& name) {
                return std::find(made.omitted.begin(), made.omitted.end(), name) != made.omitted.end();
            };
            bool named = false;
            for (const std::string& name : made.omitted)
                named = named ||
                        r.err.find(": \"" + name + "\" decides which values \"table0\" holds") != std::string::npos;
            if (r.err.find(" names that the file does not define decide which values \"table0\" holds: ") !=
                std::string::npos) {
                const std::regex listed("\"([A-Za-z_0-9]+)\" \\(line ");
                named = true;
                for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), listed); it != std::sregex_iterator();
                     ++it)
                    named = named && omitted((*it)[1].str());
            }
            EXPECT_TRUE(named) << r.err;
            ++refused;
            continue;
        }
        EXPECT_FALSE(made.must_refuse) << "an undefined name decides the array, and hexroll read it";
        // What hexroll read without the omitted names, the compiler gives with them too:
        // they decide nothing of it.
        if (!made.omitted.empty()) {
            const std::string without = section_bytes(dir, compiler, "case" + std::to_string(i) + ".o", "table0");
            for (const char* value : {"1", "2"}) {
                std::vector<std::string> with = compile;
                with.insert(with.end() - 1, "-o");
                with.insert(with.end() - 1, "with.o");
                for (const std::string& name : made.omitted) with.insert(with.end() - 1, "-D" + name + "=" + value);
                ASSERT_EQ(run_process(dir.path, with).status, 0);
                EXPECT_EQ(section_bytes(dir, compiler, "with.o", "table0"), without)
                    << "with the omitted names " << value;
            }
        }
        converted.emplace_back(i, made.text);
        outputs.push_back("out" + std::to_string(i) + ".c");
    }
    const Result compiled_outputs = run_process(dir.path, outputs);
    ASSERT_EQ(compiled_outputs.status, 0) << compiled_outputs.err;
    for (const auto& [i, text] : converted) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ":\n" + text);
        const std::string expected = section_bytes(dir, compiler, "case" + std::to_string(i) + ".o", "table0");
        const std::string got = section_bytes(dir, compiler, "out" + std::to_string(i) + ".o", "table0_");
        EXPECT_EQ(got, expected);
    }
    EXPECT_GT(converted.size(), static_cast<std::size_t>(cases / 3)) << refused << " of " << cases << " refused";
}

// Runs `compare` with each compiler found: the seed and the count of cases from
// HEXROLL_SEED and HEXROLL_CASES, else the defaults (fewer under Wine, which is slow).
void with_each_compiler(void (*compare)(const Compiler&, unsigned, int), unsigned seed, int cases, int under_wine) {
    const char* seed_text = std::getenv("HEXROLL_SEED");
    const char* cases_text = std::getenv("HEXROLL_CASES");
    // The seed from the environment applies to both tests and to each compiler. Text that is no
    // number makes the conversion throw, which fails the test.
    if (seed_text != nullptr) seed = static_cast<unsigned>(std::stoul(seed_text));
    // A count from the environment comes first, even under Wine; the smaller count applies only
    // when none is set.
    cases = cases_text != nullptr ? std::stoi(cases_text) : windows_tool() ? under_wine : cases;
    for (const Compiler& compiler : compilers()) {
        SCOPED_TRACE(compiler.cc);
        // A failed assertion inside compare returns from that call alone, so the next compiler
        // still gets its turn.
        compare(compiler, seed, cases);
    }
}

// Rows pasted in one pair of outer braces, as copied from "= " to ";", read as the
// compiler lays out the declaration they came from.
void pastes_like(const Compiler& compiler, unsigned seed, int cases) {
    std::mt19937 rng(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    TempDir dir;
    for (int i = 0; i < cases; ++i) {
        const int rows = pick(1, 4), columns = pick(1, 5);
        std::string body = "{\n";
        for (int r = 0; r < rows; ++r) {
            body += "  {";
            for (int c = 0; c < columns; ++c)
                body += (c > 0 ? ", " : "") +
                        (pick(0, 1) == 0 ? std::to_string(pick(0, 255)) : "0x" + std::to_string(pick(10, 99)));
            body += r + 1 < rows || pick(0, 1) == 0 ? "},\n" : "}\n";
        }
        body += pick(0, 1) == 0 ? "};\n" : "}\n";
        write_text(dir / "pasted.txt", body);
        write_text(dir / "case.c", "const unsigned char pasted[][" + std::to_string(columns) + "] = " + body +
                                       (body.back() == ';' || body[body.size() - 2] == ';' ? "" : ";\n"));
        std::vector<std::string> compile = {
            compiler.cc, "-c", "-fdata-sections", "-D__hugeflash=", "-Wno-unknown-pragmas", "case.c"};
        if (compiler.avr) compile.insert(compile.begin() + 1, "-mmcu=atmega128");
        ASSERT_EQ(run_process(dir.path, compile).status, 0) << body;
        const Result r = run_tool(dir.path, {"--from", "c", "pasted.txt", "out.c"});
        ASSERT_EQ(r.status, 0) << body << shown(r);
        compile.back() = "out.c";
        const Result compiled = run_process(dir.path, compile);
        ASSERT_EQ(compiled.status, 0) << compiled.err;
        EXPECT_EQ(section_bytes(dir, compiler, "out.o", "packed_"), section_bytes(dir, compiler, "case.o", "pasted"))
            << body;
    }
}

TEST(CCompiler, PastesRowsAlike) {
    if (compilers().empty()) GTEST_SKIP() << "no C compiler with objcopy found";
    with_each_compiler(pastes_like, 31, 20, 5);
}

TEST(CCompiler, PreprocessesAlike) {
    // The skip has to stand in the test body, since it works by returning from the function that
    // contains it.
    if (compilers().empty()) GTEST_SKIP() << "no C compiler with objcopy found";
    with_each_compiler(preprocesses_like, 23, 120, 20);
}

// The host's compiler with -m32, where it can build 32-bit objects: every case, read
// with --int-size 4.
TEST(CCompiler, AgreesWithInt32) {
#if defined(HEXROLL_CC) && defined(HEXROLL_OBJCOPY)
    Compiler host{HEXROLL_CC, HEXROLL_OBJCOPY, false, true};
    TempDir dir;
    write_text(dir / "probe.c",
               "#include <stdint.h>\nconst int probe[sizeof(int) == 4 && sizeof(long) == 4 ? 1 : -1] = {1};\n");
    std::vector<std::string> probe = {host.cc, "-c", "probe.c"};
    const std::vector<std::string> target = host.target();
    probe.insert(probe.begin() + 1, target.begin(), target.end());
    if (run_process(dir.path, probe).status != 0)
        GTEST_SKIP() << host.cc << " -m32 builds no 32-bit object here: --int-size 4 was not checked";
    const char* seed_text = std::getenv("HEXROLL_SEED");
    const char* cases_text = std::getenv("HEXROLL_CASES");
    agree_with(host, seed_text != nullptr ? static_cast<unsigned>(std::stoul(seed_text)) : 13,
               cases_text != nullptr ? std::stoi(cases_text)
               : windows_tool()      ? 40
                                     : 250);
#else
    GTEST_SKIP() << "no C compiler with objcopy found";
#endif
}

TEST(CCompiler, AgreesByteForByte) {
    if (compilers().empty()) GTEST_SKIP() << "no C compiler with objcopy found";
    with_each_compiler(agree_with, 11, 250, 40);
#if !defined(HEXROLL_AVR_CC)
    // Comes after the comparison with the host's compiler, so that part has run. Reporting the
    // test as skipped keeps a partial check from looking like a full pass.
    GTEST_SKIP()
        << "avr-gcc not found (Debian: gcc-avr): int, long and expressions were not checked against AVR's types";
#endif
}

}  // namespace

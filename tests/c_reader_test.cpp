// --from c: tables in the shapes real firmware has them, the C rules case by case
// (AVR's types, constants, expressions, braces, strings, declarations), the refusals,
// and the names the output takes from the array.
#include <gtest/gtest.h>

#include "model.hpp"
#include "tool.hpp"

namespace {

// Shared tail of the refusals that send the user to the preprocessor. expect_refusals() compares
// standard error as a whole, so this text and the tool's wording have to change together. The
// refusals about an undefined name that decides the values end in a shorter form, "(or preprocess
// it first, e.g. gcc -E -P)", which the cases spell out themselves and which this constant does
// not cover.
constexpr const char* preprocess_first_text =
    "preprocess it first, e.g. gcc -E -P, or the compiler's preprocess-to-file option";

// A name used as a value that neither a macro nor an enum constant gives.
std::string unresolved(const std::string& name) {
    // The name goes in twice, quoted in the complaint and bare in the advice: for "N" the text
    // begins cannot resolve "N" and goes on to give -D N=VALUE. It carries no position, so a case
    // puts the line in front, as in ":1: " + unresolved("N"). The name is inserted as it stands,
    // so this fits names that the tool shows without escapes and in full.
    return "cannot resolve \"" + name +
           "\": neither a macro nor an enum constant defined earlier in the file; give -D " + name + "=VALUE, or " +
           preprocess_first_text;
}

// HEXROLL_SOURCE_DIR has to be a string literal defined by the build. The test process reads the
// tables from here, and convert() writes each one into a folder of its own under the same file
// name, so the tool does not work on the files of the source tree.
fs::path tables_dir() {
    return fs::path(HEXROLL_SOURCE_DIR) / "tests" / "c_tables";
}

// Bytes as the tests write them: "00 ff a5".
std::string hex_bytes(const std::vector<long long>& values) {
    // Each value becomes two digits with one space between values, so n values give 3n - 1
    // characters and an empty list gives an empty text. ReadsHostInt relies on that length.
    // Expected bytes are compared as text, so cases must use lower-case digits and single spaces.
    std::string text;
    static constexpr char digits[] = "0123456789abcdef";
    for (const long long value : values) {
        if (!text.empty()) text += ' ';
        // Only the low eight bits are shown: 0xa5 gives "a" from the high four bits and "5" from
        // the low four. The values passed in should be bytes from 0 to 255, because 0x1a5 would
        // print as "a5" too.
        text += digits[(value >> 4) & 15];
        text += digits[value & 15];
    }
    return text;
}

// A0 is 1, each An is A(n-1): using Atop opens top + 1 expansions at once.
std::string macro_chain(int top) {
    std::string text = "#define A0 1\n";
    for (int i = 1; i <= top; ++i) text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + "\n";
    return text + "const uint8_t t[] = {A" + std::to_string(top) + "};";
}

// What one run of the tool left behind. The two strings stay empty when the run wrote no out.c, so
// a test that expects bytes fails on a refused run even if it does not look at the status first.
struct Converted {
    Result run;
    std::string bytes;   // "00 ff ...", of the output
    std::string source;  // the output
};

// hexroll --from c ARGS... in.c out.c, in a folder of its own.
Converted convert(const std::string& source, const std::vector<std::string>& args, const std::string& name = "in.c") {
    // The folder lasts as long as this call, so the output is read into the result here and
    // callers get text instead of paths. A fresh folder also means that an out.c found after the
    // run was written by that run.
    TempDir dir;
    write_text(dir / name, source);
    std::vector<std::string> argv = {"--from", "c"};
    // The case's own options go between the fixed --from c and the two file names: {"--array",
    // "t"} gives --from c --array t in.c out.c. The input's name is a parameter because it can
    // appear in messages and because the sample tables keep their own extensions.
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {name, "out.c"});
    // The tool has to run before the folder is searched for its output, so the run is the first
    // member filled in and the two strings start empty.
    Converted converted{run_tool(dir.path, argv), "", ""};
    // A refused run leaves no output here, since unlike expect_refusals() this function puts no
    // old out.c in place beforehand. Testing for the file keeps the helper usable for refusals as
    // well, as in NamesTheOutputAfterTheArray.
    if (fs::exists(dir / "out.c")) {
        converted.source = read_text(dir / "out.c");
        // The bytes are decoded from the C text that was written, not taken from a report of the
        // tool, so a mistake in writing the values shows up just as one in reading them does.
        converted.bytes = hex_bytes(decode_values(converted.source));
    }
    return converted;
}

// Each source read with its arguments gives its bytes, with nothing on standard error.
struct ReadCase {
    // The members are filled in order from braces, and args stands last so that most cases can
    // leave it out. bytes is the whole expected array in the form that hex_bytes() gives, padding
    // included: const unsigned char t[2] = {3} is "03 00", not "03".
    std::string source;
    std::string bytes;
    std::vector<std::string> args;
};

// The ASSERT inside leaves this function only. After a refused source the rest of the list is
// skipped, but the test that called goes on with its next statement. A wrong byte or a stray
// message is an EXPECT, so the cases after it still run.
void expect_reads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        // The trace names the failing source. It is cut to 200 characters because several sources
        // are generated and run to hundreds of thousands of characters, which would bury the
        // message.
        SCOPED_TRACE(c.source.substr(0, 200));
        const Converted out = convert(c.source, c.args);
        ASSERT_EQ(out.run.status, 0) << shown(out.run);
        // Standard error must be empty, so a source that reads correctly but draws a warning fails
        // here. Sources that are meant to warn are checked in
        // RedefinedMacrosWarnAndHoldFromThereOn instead.
        EXPECT_EQ(out.run.err, "");
        EXPECT_EQ(out.bytes, c.bytes);
    }
}

// Each source refused in one line, status -1, the old output kept.
struct RefusedCase {
    // error begins with a line, as in ":2: ...", when the fault has a place, or with ": " when it
    // concerns the file as a whole, such as a file without arrays. args comes last and may be left
    // out, as in ReadCase.
    std::string source;
    std::string error;  // after "An exception occured: in.c"
    std::vector<std::string> args;
};

// Checks are EXPECTs throughout, so one wrong message does not hide the others in the list. Each
// case gets its own folder, which keeps the output of one from standing in for the old output of
// the next.
void expect_refusals(const std::vector<RefusedCase>& cases) {
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 200));
        TempDir dir;
        write_text(dir / "in.c", c.source);
        // An output from an earlier run is put in place before the tool starts. If the tool opened
        // or emptied out.c before it had read the source to the end, the last check of the loop
        // would find the old text gone.
        write_text(dir / "out.c", "old output\n");
        std::vector<std::string> args = {"--from", "c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"in.c", "out.c"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        // The comparison is for equality, not for a part of the text: a second message, a warning
        // before the refusal or a changed word fails the case. The position is part of it, so
        // adding a line to a source means changing the number in its error.
        EXPECT_EQ(r.err, lines("An exception occured: in.c" + c.error + "\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "old output\n");
    }
}

// Runs the tool on sample files instead of one-line sources, so comments, spacing, directives and
// other declarations around the table are read along with it. Besides the bytes it checks the name
// that the output takes. In splash565.h the same word appears as "00 f8" by default and as "f8 00"
// with --big-endian, which shows that the option swaps the bytes within an element and not the
// elements.
TEST(CReader, TablesInTheirUsualShapes) {
    // name is the pointer expected in the output. It need not be the text given to --array:
    // cursor_image.pixel_data comes out as cursor_image, and a list pasted without a declaration
    // comes out as packed.
    const struct {
        const char* file;
        std::vector<std::string> args;
        const char* name;  // of the output's pointer
        std::string bytes;
    } cases[] = {
        // // comments after the values, no spaces after the commas, #define in a dimension
        {"font5x7.h", {}, "font5x7", "00 00 00 00 00 00 00 5f 00 00 00 07 00 07 00 14 7f 14 7f 14"},
        // RGB565 words, little-endian as on AVR; /* */ between a value and its comma
        {"splash565.h", {"--array", "splash"}, "splash", "00 f8 e0 07 1f 00 ff ff 00 00 10 84 e0 ff 1f f8"},
        {"splash565.h",
         {"--array", "splash", "--big-endian"},
         "splash",
         "f8 00 07 e0 00 1f ff ff 00 00 84 10 ff e0 f8 1f"},
        // signed words, negative ones in two's complement
        {"splash565.h", {"--array", "offsets"}, "offsets", "ff ff d4 fe 00 00 2b 01 00 80 ff 7f"},
        // a 2-D table: short rows and {} padded to the row's size
        {"glyphs.c", {}, "glyphs", "3c 42 42 3c 08 18 00 00 00 00 00 00 7e 40 00 00 ff 81 81 ff"},
        // right-aligned decimal values
        {"sine.h", {}, "sine_table", "00 19 32 4a 62 78 8e a2 b4 c5 d4 e1 ec f4 fa fe"},
        // Arduino's B constants and 0b ones, among functions
        {"arduino.ino", {}, "smiley", "3c 42 a5 81 a5 99 42 3c"},
        // one of several arrays, a typedef's element type, padded rows
        {"icons.h", {"--array", "font8x8"}, "font8x8", "18 3c 00 00 00 00 00 00 7e 00 00 00 00 00 00 00"},
        {"icons.h", {"--array", "icons"}, "icons", "01 02 04"},
        // an array declared inside a function, among its statements
        {"animation.c", {}, "frame", "00 18 3c 18 3c 7e 7e 3c"},
        // an image exported as a structure: its array member, with the string's NUL;
        // the output is named after the structure
        {"image_export.c",
         {"--array", "cursor_image.pixel_data"},
         "cursor_image",
         "ff 00 00 00 ff 00 00 00 ff ff ff ff 00"},
        // the rows of a two-dimensional table, pasted without the declaration
        {"rows.txt", {}, "packed", "00 00 5f 07 00 07 14 7f 14"},
        // a declared size larger than the list: C fills the rest with zeros
        {"boot_header.c",
         {},
         "header",
         "00 ff a5 5a 01" +
             [] {
                 // The file declares 0x200 = 512 bytes and gives five, so 507 zeros have to
                 // follow. The loop runs from 5 to 511 and puts the space in front of each pair,
                 // which joins directly onto the "01" that ends the values given.
                 std::string zeros;
                 for (int i = 5; i < 0x200; ++i) zeros += " 00";
                 return zeros;
             }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The sample is passed under its own name, so the tool sees font5x7.h or arduino.ino on
        // its command line and not the default in.c.
        const Converted out = convert(read_text(tables_dir() / c.file), c.args, c.file);
        ASSERT_EQ(out.run.status, 0) << shown(out.run);
        EXPECT_EQ(out.run.err, "");
        EXPECT_EQ(out.bytes, c.bytes);
        // Looks for the pointer's definition together with the array it points to: for splash that
        // is *splash = splash_. Finding both names in one string shows that the array and the
        // pointer were named from the same source. The whole output is printed on failure, since a
        // missing match says nothing by itself.
        EXPECT_NE(out.source.find(std::string("char __hugeflash *") + c.name + " = " + c.name + "_;"),
                  std::string::npos)
            << out.source;
    }
}

// `text`, `times` times over.
std::string repeated(const std::string& text, int times) {
    // Appends in a loop, so zero times gives an empty text. The cases use it for sources that are
    // too long to write out, up to 100,000 copies of a line.
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The C rules, one construct at a time. Each source defines one array.
TEST(CReader, ReadsDeclarations) {
    // The expected bytes of char a[][16384] = {{1}, {2}}. The first dimension is open and two rows
    // are given, so the array has 2 * 16384 = 32768 bytes, just what __flash may hold. The second
    // row starts at index 16384, whatever the first one leaves unfilled, hence the two places set
    // here.
    std::vector<long long> two_rows(32768, 0);  // all of __flash
    two_rows[0] = 1;
    two_rows[16384] = 2;
    // Each source defines one integer array that can be chosen, or names its choice with --array,
    // and the other declarations are there to be passed over. In const uint8_t a = 5, t[] = {6},
    // *p = 0 only t counts. A typedef can bring a dimension along: with row as uint8_t[2], t[] =
    // {{1}, {2, 3}} is two rows of two bytes and gives 01 00 02 03.
    expect_reads({
        // declarations
        {"static const uint8_t ICACHE_RODATA_ATTR logo[] = {1, 2};", "01 02"},
        {"char a[][16384] = {{1}, {2}};", hex_bytes(two_rows), {"--memory", "flash"}},  // rows up to the limit
        {"__flash const unsigned char t[2] = {3};", "03 00"},
        {"const unsigned char __hugeflash t[] = {3};", "03"},
        {"#define FLASH_STORAGE(d) d\nFLASH_STORAGE(uint8_t table[]) = {4, 5};", "04 05"},
        {"const byte Com::shiftTable8[3] = {1, 2, 4};", "01 02 04"},
        {"const byte Com::shiftTable8[3] = {1, 2, 4};\nconst uint8_t x[] = {1};",
         "01 02 04",
         {"--array", "shiftTable8"}},
        {"const byte Com::shiftTable8[3] = {1, 2, 4};\nconst uint8_t x[] = {1};",
         "01 02 04",
         {"--array", "Com::shiftTable8"}},
        {"extern \"C\" {\nconst uint8_t t[] __attribute__((aligned(2))) = {7};\n}", "07"},
        {"extern \"C\" const uint8_t t[] = {1, 2};", "01 02"},
        {"extern \"C\" {\ntypedef uint16_t px;\nconst px t[] = {1};\n}", "01 00"},  // a block, not a body
        {"void f(void) { again: static const std::uint8_t *p = 0, t[] = {1}; }", "01"},
        {"namespace fonts { alignas(4) constexpr uint8_t t[] = {8}; }", "08"},
        {"typedef unsigned char u8;\ntypedef u8 pixel;\nconst pixel t[] = {0xff};", "ff"},
        {"typedef uint8_t row[2];\nconst row t[] = {{1}, {2, 3}};", "01 00 02 03"},
        {"const uint8_t a = 5, t[] = {6}, *p = 0;", "06"},
        {"struct s { int x; };\nint f(void) { return 1; }\nconst uint8_t t[] = {9};", "09"},
        // a function's statements are not declarations, and end where C ends them
        {"void f(void) { if (on) return; static const uint8_t t[] = {1}; }", "01"},
        // GNU C's functions inside functions, as deep as the reader follows them
        {[] {
             std::string text;
             for (int i = 0; i < 63; ++i) text += "int a, b() {\n";
             return text + "static const uint8_t t[] = {1};\n" + std::string(63, '}');
         }(),
         "01"},
        {"const uint8_t t[] = {1};\nvoid f(void) { if (on) buf[0] = 2; }", "01"},
        {"void f(void) { x[" +
             [] {
                 // Makes an index expression of 40,000 terms, about 80,000 tokens, in a plain
                 // statement. It has to be skipped to its semicolon without counting against the
                 // limits on declarations, or the array after it would be lost.
                 std::string terms;
                 for (int i = 0; i < 40'000; ++i) terms += "0+";
                 return terms;
             }() +
             "0] = 1; static const uint8_t t[] = {1}; }",
         "01"},  // after a statement longer than a declaration is taken
        {"typedef uint16_t w16 __attribute__((aligned(2)));\nconst w16 t[] __asm__(\"tbl\") = {1};", "01 00"},
        {"typedef unsigned int u16, w16;\nconst w16 t[] = {1};", "01 00"},
        // each attribute's words, after a typedef's name too
        {"typedef uint16_t a16 __attribute((aligned(2)));\ntypedef a16 b16 __declspec(align(2));\n"
         "typedef b16 c16 __asm(\"c\");\ntypedef c16 d16 asm(\"d\") __asm__(\"e\") alignas(2) _Alignas(2);\n"
         "const d16 t[] = {1};",
         "01 00"},
        {"[[maybe_unused]] const uint8_t t[] [[gnu::aligned(2)]] = {1, 2};", "01 02"},
        {"typedef void (*handler)(uint8_t);\nconst handler hs[] = {0};\nconst uint8_t t[] = {1};", "01"},
        {"const unsigned char *p = 0, t[] = {1, 2};", "01 02"},
        {"const uint8_t *const p = 0, t[] = {1, 2};", "01 02"},
        {"uint8_t *volatile *const p = 0, t[] = {1, 2};", "01 02"},
        {"const uint8_t &r = x, t[] = {1};", "01"},
        {"const uint8_t (*p)[2] = 0, t[] = {1};", "01", {"--array", "t"}},
        {"const int n = max(1, 2), t[] = {3};", "03 00"},
        {[] {
             // 256 words before the name are the most that a declaration may have, and one more is
             // refused in RefusesDeclarationsWhoseWordsPileUp. The array u after it shows that
             // reading went on at the right place once the long declaration had ended.
             std::string words;
             for (int i = 0; i < 256; ++i) words += "A ";
             return words + "t;\nconst uint8_t u[] = {1};";
         }(),
         "01"},  // the most words before a name
        {"extern \"C\" {\nnamespace {\nextern const uint8_t t[];\nconst uint8_t t[] = {1, 2};\n}\n}", "01 02"},
    });
}

// Every word a compiler for AVR takes for where or how an object is kept, not what it
// holds: beside an unknown type, the type is what the refusal names. Every attribute and
// pragma word's group is left out of the declaration, before it or after its name.
TEST(CReader, KnowsEveryQualifierAndAttributeWord) {
    // Words that may stand among a declaration's specifiers without changing the element type. A
    // word added to the reader belongs in this list as well, since the loop below makes one case
    // for each entry.
    std::vector<std::string> qualifiers = {
        "const",        "volatile",    "static",   "extern",       "register",      "inline",      "__inline",
        "__inline__",   "constexpr",   "mutable",  "thread_local", "_Thread_local", "restrict",    "__restrict",
        "__restrict__", "auto",        "PROGMEM",  "__flash",      "__memx",        "__hugeflash", "__farflash",
        "__nearflash",  "__tinyflash", "__eeprom", "__no_init",    "__root",        "__far",       "__near",
        "__huge",       "__tiny",      "__const",  "__volatile__", "__extension__"};
    // Adds __flash1 to __flash5, which differ only in their number.
    for (int n = 1; n <= 5; ++n) qualifiers.push_back("__flash" + std::to_string(n));
    // These cases are refusals on purpose. my_type is unknown, so the reader has to say what it
    // took for the type. If it did not know the word beside it, that word could end up in the
    // type's name and the message would no longer read "my_type".
    std::vector<RefusedCase> refused;
    for (const std::string& word : qualifiers)
        refused.push_back({"my_type " + word + " t[] = {1, 2};",
                           ":1: unknown element type \"my_type\": give its size with --element-size N"});
    expect_refusals(refused);
    // Each word is tried in front of the declaration and between the array's name and the equals
    // sign. The group in parentheses holds x, which nothing defines, so reading it as an
    // expression would end in a refusal. The bytes come out only when the group is dropped whole.
    std::vector<ReadCase> reads;
    for (const char* word : {"__attribute__", "__attribute", "__declspec", "alignas", "_Alignas", "asm", "__asm",
                             "__asm__", "_Pragma", "__pragma"}) {
        reads.push_back({std::string(word) + "((x)) const uint8_t t[] = {1, 2};", "01 02"});
        reads.push_back({"const uint8_t t[] " + std::string(word) + "((x)) = {1, 2};", "01 02"});
    }
    expect_reads(reads);
}

// Checks how wide each type is and whether it is signed. A value that fits shows the width, since
// int t[] = {1, -2} gives 01 00 fe ff, and a cast of -1 stored in a wider element shows the sign:
// (int8_t)-1 in a long is ff ff ff ff, while (byte)-1 is ff 00 00 00. Plain char counts as
// unsigned in a cast, yet a char array takes both -1 and 255, each as ff.
TEST(CReader, ReadsAvrTypes) {
    // Where the cast is as wide as the element, -1 looks the same signed or unsigned, so the value
    // is shifted first. (prog_uint64_t)-1 >> 63 leaves 1 and (prog_int64_t)-1 >> 63 leaves -1. In
    // the long array, (unsigned long long)-1 >> 40 leaves 24 set bits, ff ff ff 00, which also
    // proves that the cast made 64 bits and not 32.
    expect_reads({
        // AVR's sizes: int 16 bits, long 32, long long 64
        {"const int t[] = {1, -2};", "01 00 fe ff"},
        {"const unsigned t[] = {65535};", "ff ff"},
        {"const short t[] = {-32768};", "00 80"},
        {"const word t[] = {0x1234};", "34 12"},
        {"const long t[] = {0x12345678};", "78 56 34 12"},
        {"const unsigned long long t[] = {1};", "01 00 00 00 00 00 00 00"},
        {"const int64_t t[] = {-2};", "fe ff ff ff ff ff ff ff"},
        {"const bool t[] = {true, false, 1};", "01 00 01"},
        {"const prog_int8_t t[] = {-1, 127};", "ff 7f"},
        {"const prog_int32_t t[] = {-2};", "fe ff ff ff"},
        // the library's type names: size and signedness, as a cast shows them
        {"const long t[] = {(byte)-1, (prog_char)-1, (prog_uchar)-1, (prog_uint8_t)-1, (prog_int8_t)-1, (int8_t)-1,\n"
         "(boolean)-1, (word)-1, (prog_uint16_t)-1, (prog_int16_t)-1};",
         "ff 00 00 00 ff 00 00 00 ff 00 00 00 ff 00 00 00 ff ff ff ff ff ff ff ff 01 00 00 00 ff ff 00 00 ff ff 00 00 "
         "ff ff ff ff"},
        {"const long long t[] = {(uint32_t)-1, (prog_uint32_t)-1, (int32_t)-1, (prog_int32_t)-1,\n"
         "(prog_uint64_t)-1 >> 63, (prog_int64_t)-1 >> 63, (uint64_t)-1 >> 63};",
         "ff ff ff ff 00 00 00 00 ff ff ff ff 00 00 00 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff "
         "01 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff 01 00 00 00 00 00 00 00"},
        // each library type's size and signedness: 2 * size, plus 1 when signed
        {[] {
             // Packs two facts into one byte for each type. For uint8_t it is 1 * 2 + 0 = 02, for
             // int8_t 1 * 2 + 1 = 03, and for prog_int64_t 8 * 2 + 1 = 17, shown as 11.
             // (uint8_t)-1 is 255 and is not below zero once promoted to int, so only the signed
             // types add the 1. The expected text follows the order of the names in the loop.
             std::string values = "const uint8_t t[] = {";
             for (const char* type :
                  {"uint8_t",       "int8_t",       "byte",         "boolean",      "prog_char",     "prog_uchar",
                   "prog_int8_t",   "prog_uint8_t", "uint16_t",     "int16_t",      "word",          "prog_int16_t",
                   "prog_uint16_t", "uint32_t",     "int32_t",      "prog_int32_t", "prog_uint32_t", "uint64_t",
                   "int64_t",       "prog_int64_t", "prog_uint64_t"})
                 values += "sizeof((" + std::string(type) + ")0) * 2 + ((" + type + ")-1 < 0), ";
             return values + "};";
         }(),
         "02 03 02 02 02 02 03 02 04 05 04 05 04 08 09 09 08 10 11 11 10"},
        {"const char t[] = {-1, 255};", "ff ff"},
        // and C's own words, in any order and with qualifiers
        {"const long t[] = {(signed char)-1, (char)-1, (short)-1, (unsigned short)-1, (long int)-1 > 0, (unsigned "
         "long)-1 > 0,\n(long long)-1 >> 40, (unsigned long long)-1 >> 40, (signed)-1, (unsigned)-1, (volatile "
         "unsigned char)-1, (const int8_t)-1};",
         "ff ff ff ff ff 00 00 00 ff ff ff ff ff ff 00 00 00 00 00 00 01 00 00 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
         "ff ff 00 00 ff 00 00 00 ff ff ff ff"},
        {"const std::uint8_t t[] = {1, 2};", "01 02"},
    });
}

// --int-size 4: int and unsigned (and so enum constants, size_t and the arithmetic) of a
// 32-bit host, for files written there; short stays 2 bytes, long 4.
TEST(CReader, ReadsHostInt) {
    // One argument list shared by the cases below. A case that leaves it out is read with the
    // 16-bit int, which the first refusal in this test depends on.
    const std::vector<std::string> host = {"--int-size", "4"};
    // With a 4-byte int, 240 * 320 * 2 + 1 = 153601 = 0x25801 fits and gives 01 58 02 00.
    // (uint16_t)0xffff + 1 is computed as int and reaches 65536, so the comparison gives 1. -1 <
    // 0u still gives 0, because the -1 becomes unsigned. sizeof(sizeof 0) is 4, so the type of
    // sizeof's result widens along with int.
    expect_reads({
        {"const int t[] = {-2, 65536};", "fe ff ff ff 00 00 01 00", host},
        {"const uint32_t t[] = {sizeof(int), sizeof(unsigned), sizeof(short), sizeof(long), 240 * 320 * 2 + 1};",
         "04 00 00 00 04 00 00 00 02 00 00 00 04 00 00 00 01 58 02 00", host},
        {"enum { BIG = 100000, NEXT };\nconst long t[NEXT - BIG] = {BIG};", "a0 86 01 00", host},
        {"const uint8_t t[] = {(uint16_t)0xffff + 1 > 0xffff, -1 < 0u, sizeof(sizeof 0)};", "01 00 04", host},
        {"const short t[] = {-1};", "ff ff", host},
    });
    // An image editor's export, whose size overflows AVR's int.
    const Converted image = convert("unsigned char pixel_data[240 * 320 * 2 + 1] = {1, 2};\n", host);
    // Handled apart from the list because the expected text would be 153,601 bytes long. The
    // status is an ASSERT, since the two checks after it mean nothing on an empty result.
    ASSERT_EQ(image.run.status, 0) << shown(image.run);
    // Two digits for each byte and a space between neighbours: 153,601 * 3 - 1 = 460,802
    // characters. The length stands for the zeros that C fills in after the two values given.
    EXPECT_EQ(image.bytes.size(), 153'601 * 3 - 1);
    EXPECT_EQ(image.bytes.substr(0, 8), "01 02 00");
    // The same declaration without the option: 240 * 320 = 76,800 is already past 32,767, so the
    // refusal names the first product and suggests --int-size 4. With the option given, an
    // overflow such as 2147483647 + 1 is reported without that advice, as there is no wider int to
    // offer.
    expect_refusals({
        {"unsigned char pixel_data[240 * 320 * 2 + 1] = {1, 2};",
         ":1: the value of 240 (0xf0) * 320 (0x140) overflows int; if the file was written for a 32-bit int, give "
         "--int-size 4"},
        {"const int t[] = {2147483647 + 1};", ":1: the value of 2147483647 (0x7fffffff) + 1 overflows int", host},
        {"enum { E = 0x80000000 };\nconst uint8_t t[] = {E};",
         ":2: enum constant \"E\" is 2147483648 (0x80000000), outside the range of int (-2147483648 to "
         "2147483647), which C gives an enum constant",
         host},
    });
}

// Reads single constants and, through wide elements, the type each one has. That type depends on
// the way it is written: on a 16-bit int 0xFFFF is an unsigned int, so 0xFFFF + 1 wraps to 0,
// while the decimal 65535 is a long, so 65535 + 1 is 65536 and gives 00 00 01 00.
TEST(CReader, ReadsConstants) {
    // -0x8000 and -32768 look alike but differ. 0x8000 is unsigned, so its negation stays 32768
    // and gives 00 80 00 00 in a long. 32768 is a long, so the minus makes it negative and gives
    // 00 80 ff ff. 1 << 15 is an int whose sign bit gets set, again 00 80 ff ff. Binary names
    // reach from B0 to eight digits, and the nine digits of B111111111 are refused in
    // RefusesConstantsAndExpressions.
    expect_reads({
        // constants: every base, suffixes, separators, characters and their escapes
        {"const uint8_t t[] = {0x1F, 0X1f, 017, 0b101, 0B11, 15u, 15UL, 15llu, 0};", "1f 1f 0f 05 03 0f 0f 0f 00"},
        {"const uint16_t t[] = {0xFF'FF, 1'000};", "ff ff e8 03"},
        // the largest constant of each base
        {"const uint64_t t[] = {01777777777777777777777, 18446744073709551615u,\n"
         "0b1111111111111111111111111111111111111111111111111111111111111111};",
         "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"},
        {"const uint8_t t[] = {B0, B1, B101, B11111111};", "00 01 05 ff"},
        {"const char t[] = {'A', '\\n', '\\0', '\\x41', '\\101', '\\'', '\\\\', '\\xff', 'z'};",
         "41 0a 00 41 41 27 5c ff 7a"},
        // C's types on AVR: 0x8000 is an unsigned int, 32768 a long
        {"const long t[] = {-0x8000, -32768, 0xFFFF + 1, 65535 + 1, 1 << 15};",
         "00 80 00 00 00 80 ff ff 00 00 00 00 00 00 01 00 00 80 ff ff"},
        {"const long t[] = {-1u, -1, -1L, (long)-1u};", "ff ff 00 00 ff ff ff ff ff ff ff ff ff ff 00 00"},
        {"const long t[] = {'\\xff', -'\\x01'};", "ff 00 00 00 ff ff ff ff"},
    });
}

// Enum constants, as C gives them: each the one before plus 1 unless given, an int,
// usable wherever a constant is; #if does not see them, as in C.
TEST(CReader, ReadsEnumConstants) {
    // In the first case N is 3 and M is 4. RED is -2, so GREEN is -1, BLUE is 3 * 10 + 4 = 34 =
    // 0x22 and LAST is 35 = 0x23. The dimension N + LAST - 30 is 8, exactly the number of values
    // given, so a constant that was off by one would change the length or refuse the list. GREEN +
    // 5 is 4, and the cast of RED to uint8_t gives fe.
    expect_reads({
        {"enum { N = 3, M };\ntypedef enum color { RED = -2, GREEN, BLUE = N * 10 + M, LAST } color_t;\n"
         "enum shade { DARK = sizeof(long), LIGHT = 'a', };\n"
         "const uint8_t t[N + LAST - 30] = {1, M, GREEN + 5, BLUE, LAST, DARK, LIGHT, (uint8_t)RED};",
         "01 04 04 22 23 04 61 fe"},
        // the largest and the smallest int, in a row's size, in sizeof, in a cast; a C++ enum class
        {"enum class Reg : uint8_t { CTRL = 0x7fff, STATUS = -0x7fff - 1 };\nenum { W = 2 };\n"
         "const int16_t t[][W] = {{CTRL, STATUS}, {sizeof(uint8_t[W]), (uint8_t)STATUS}};",
         "ff 7f 00 80 02 00 00 00"},
        // a constant of another header, given with -D
        {"const uint8_t t[] = {SIZE};", "05", {"-D", "SIZE=5"}},
        // conditionals that the file decides; one that an undefined name decides leaves
        // the constants before it as they are
        {"#define BIG\nenum { A,\n#ifdef BIG\nB,\n#endif\nC };\nconst uint8_t t[] = {C};", "02"},
        {"enum { A = 7,\n#ifdef BIG\nB,\n#endif\nC };\nconst uint8_t t[] = {A};", "07"},
        // a value outside int's range counts only where it is used
        {"enum { HUGE = 40000, SMALL = 4 };\nconst uint8_t t[] = {SMALL};", "04"},
    });
}

TEST(CReader, RefusesEnumConstantsThatCRefuses) {
    expect_refusals({
        {"enum { A,\n#ifdef BIG\nB,\n#endif\nC };\nconst uint8_t t[] = {C};",
         ":2: \"BIG\" decides which values \"t\" holds, but the file does not define it: give -D BIG[=VALUE], or -U "
         "BIG to read it as undefined (or preprocess it first, e.g. gcc -E -P)"},
        {"#ifdef BIG\n#define V 3\n#else\n#define V 4\n#endif\nenum { A = V };\nconst uint8_t t[A] = {1};",
         ":1: \"BIG\" decides which values \"t\" holds, but the file does not define it: give -D BIG[=VALUE], or -U "
         "BIG to read it as undefined (or preprocess it first, e.g. gcc -E -P)"},
        {"enum { HUGE = 40000 };\nconst uint16_t t[] = {HUGE};",
         ":2: enum constant \"HUGE\" is 40000 (0x9c40), outside the range of int (-32768 to 32767), which C gives an "
         "enum constant"},
        {"enum { TOP = 0x7fff, OVER };\nconst uint8_t t[] = {OVER};",
         ":2: enum constant \"OVER\" is 32768 (0x8000), outside the range of int (-32768 to 32767), which C gives an "
         "enum constant"},
        {"enum { A = B };\nconst uint8_t t[] = {1};", ":1: " + unresolved("B")},
        {"enum { A = 1 B };", ":1: expected \",\" or \"}\" after the enum constant \"A\", found \"B\""},
        {"enum { 1 };", ":1: expected the name of an enum constant in the enum at line 1, found \"1\""},
        {"enum {\nA,", ":2: unbalanced braces: \"{\" at line 1 is never closed"},
    });
}

// The operands are chosen so that a wrong grouping gives another result. 7 * 3 / 2 is 21 / 2 = 10
// from left to right and would be 7 if the division went first, and 0xF0 & 0x3C ^ 1 is 0x30 ^ 1 =
// 0x31. When an operator changes place in the order, pick numbers here that still tell both
// readings apart.
TEST(CReader, ReadsExpressions) {
    // (int8_t)200 is -56, and shifting it right by one keeps the sign: -28, shown as e4. -7 / 2 is
    // -3 and -7 % 2 is -1, rounded towards zero, hence fd and ff. 3 << 14 = 0xc000 runs into the
    // sign bit and is taken, while 3 << 15 in RefusesConstantsAndExpressions loses a bit and is
    // not. The zero divisors stand only on sides that C does not evaluate, as in 1 || 1 / 0.
    expect_reads({
        // expressions: precedence, casts, unary operators
        {"const uint8_t t[] = {1 + 2 * 3, (1 + 2) * 3, 1 << 2 | 1, 0xF0 & 0x3C ^ 1, 7 / 2, -7 / 2 & 0xff, -7 % 2 & "
         "0xff};",
         "07 09 05 31 03 fd ff"},
        {"const uint8_t t[] = {(uint8_t)0x13f, (uint8_t)-1, ~0 & 0xff, !0, !5, +3, (unsigned char)(0x100 | 2)};",
         "3f ff ff 01 00 03 02"},
        {"const int8_t t[] = {(int8_t)200 >> 1};", "e4"},
        {"const uint8_t t[] = {1 << 2 + 1, 6 ^ 3 & 5, 1 | 6 ^ 3, 2 + 3 << 1, 1+2, 1 << 3 - 1};", "08 07 05 0a 03 04"},
        // each binary operator against the groups just above and below it
        {"const uint8_t t[] = {8 / 2 * 2, 7 * 3 / 2, 1 + 6 / 2, 5 * 3 % 4, 1 + 7 % 4, 7 - 2 * 3, 1 < 1 << 1, 8 >> 1 + "
         "1, 3 > 8 >> 2, 0 == 1 < 0, 2 <= 1 << 1, 1 == 2 <= 1, 3 > 1 << 1, 1 == 2 > 1, 2 >= 1 << 1, 0 == 1 >= 2, 1 "
         "!= 1 < 0, 1 & 2 == 2, 1 & 2 != 0, 0 && 0 | 1, 1 || 0 && 0};",
         "08 0a 04 03 04 01 01 02 01 01 01 00 01 01 01 01 01 01 01 00 01"},
        // unsigned arithmetic wraps; signed division truncates; a shift into the sign bit
        {"const uint16_t t[] = {7u / 2, 7u % 4, 3u * 5, 0xffffu + 1, 1u - 2, 7 % -2, -7 / -2, -16384 << 1, 3 << 14};",
         "03 00 03 00 0f 00 00 00 ff ff 01 00 03 00 00 80 00 c0"},
        {"const int8_t t[] = {-6 / 2, (-6 / 2) < 0, -7 % 2, -3 * 2 < 0};", "fd 01 ff 01"},
        {"const uint8_t t[] = {(bool)2, (_Bool)0x100, (bool)0};", "01 01 00"},
        // signed arithmetic up to int's limits, and no further (see the refusals)
        {"const int t[] = {-2 * 16384, 2 * -16384, (-32767 - 1) % 1, -16384 % -1};", "00 80 00 80 00 00 00 00"},
        {"const uint16_t t[] = {(uint16_t)(-1) >> 4, -1 >> 4};", "ff 0f ff ff"},
        // comparisons, && and || with C's short-circuit, ?: (the operand not taken is not
        // evaluated), each giving an int; the usual arithmetic conversions on AVR's types
        {"const uint8_t t[] = {1 < 2, 2 <= 1, 3 > 2, 3 >= 4, 1 == 1, 1 != 1, 0 && 1 / 0, 1 || 1 / 0, 1 ? 5 : 1 / 0, "
         "0 ? 1 << 20 : 6, 2 && 3, 0 || 0, 1 ? 0 ? 7 : 8 : 9, 3 > 2 > 1, 1 + 2 == 3 && 4 | 1};",
         "01 00 01 00 01 00 00 01 05 06 01 00 08 00 01"},
        {"const long t[] = {-1 < 0u, -1 < 0L, 0 ? 1 : -1u, 1 ? -1 : 0L, 0x8000 > 0 ? 1 : 0};",
         "00 00 00 00 01 00 00 00 ff ff 00 00 ff ff ff ff 01 00 00 00"},
    });
}

// sizeof needs only the type and shape of its operand, so arrays that were not chosen must be
// measured without being read. Where a declaration leaves the first dimension open, the
// initializer's items are counted and rounded up to whole rows: r[][3] = {1, 2, 3, 4} has two rows
// and 6 bytes.
TEST(CReader, ReadsSizeof) {
    // In m[][2][2] the eight items, braced or not, each take one element, since they come in the
    // middle of a row, so m has two parts of four bytes and sizeof gives 08. k[][2][4] = {"a",
    // "b", "c"} fills three rows of four characters, two rows to a part, and the begun second part
    // counts in full: 2 * 8 = 16 = 0x10. sizeof a[1 / 0] is accepted, because the index is not
    // evaluated.
    expect_reads({
        // sizeof of AVR's types, of arrays declared earlier and their parts, of values
        {"const uint8_t a[3][2] = {1};\ntypedef uint16_t pair[2];\nconst uint8_t t[] = {sizeof(int), sizeof(long), "
         "sizeof(long long), sizeof(char), sizeof a, sizeof(a[0]), sizeof a / sizeof a[0], sizeof(uint16_t), "
         "sizeof 1L, sizeof 'a', sizeof(pair), sizeof(unsigned short)};",
         "02 04 08 01 06 02 03 02 04 02 04 02",
         {"--array", "t"}},
        // a cast's own type, before it is promoted, and a value's after
        // the type of each constant: the first of C's list for its base and suffix that holds it
        {"const uint8_t t[] = {sizeof(1LL), sizeof(0xffffffff), sizeof(4294967296), sizeof(0x7fff), sizeof(0xffffu), "
         "sizeof(65536u), sizeof(2147483648), sizeof(0x80000000), sizeof(32767), sizeof(0x10000), sizeof(1ul), "
         "sizeof(0xffffffffffffffff), sizeof(9223372036854775807)};",
         "08 04 08 02 02 04 08 04 02 04 04 08 08"},
        {"const uint8_t t[] = {sizeof((char)1), sizeof(+(char)1), sizeof((uint8_t)300), sizeof((bool)2), "
         "sizeof((long)1), sizeof(1 ? (char)1 : (char)2)};",
         "01 02 01 01 04 02"},
        {"const uint8_t t[] = {sizeof(uint8_t[4]), sizeof(uint16_t[2][3]), sizeof(int[sizeof(long)])};", "04 0c 08"},
        {"const uint8_t t[] = {sizeof(uint8_t[0xffff]) == 0xffff};", "01"},  // the largest
        // a dimension that sizeof evaluates nests on from sizeof, 8 deeper, up to the limit
        {"extern const uint8_t a[" +
             [] {
                 // The nesting limit is 256. One level goes to sizeof, 8 to the step into the
                 // dimension and 247 to the signs, which makes 256 exactly. The second value
                 // spends the same 247 on parentheses. With 248 of either,
                 // RefusesWhatCLeavesUndefinedInSizeof expects a refusal.
                 std::string signs;
                 for (int i = 0; i < 247; ++i) signs += "+ ";
                 return signs;
             }() +
             "1];\nconst uint8_t t[] = {sizeof a, sizeof(uint8_t[" + std::string(247, '(') + "1" +
             std::string(247, ')') + "])};",
         "01 01",
         {"--array", "t"}},
        {"extern const uint8_t a[2][3];\nconst uint8_t t[] = {sizeof a[1 / 0], sizeof a[0][9 % 0]};",
         "03 01",
         {"--array", "t"}},  // sizeof's operand is not evaluated
        {"typedef uint8_t row[2];\nextern const row a[3];\nconst uint8_t t[] = {sizeof a, sizeof a[0], "
         "sizeof(row[3])};",
         "06 02 06",
         {"--array", "t"}},
        {"const uint8_t t[sizeof(uint16_t) + sizeof (long)] __attribute__((section(\".f\"), aligned(2))) = {1};",
         "01 00 00 00 00 00"},
        {"const uint16_t w[2] = {1, 2};\nconst uint8_t t[sizeof w + 1] = {sizeof(w)};",
         "04 00 00 00 00",
         {"--array", "t"}},
        // sizes that name the arrays before them, each twice: every dimension evaluated once
        {[] {
             // a0 is [2][3], and every later array has sizeof a(i-1) / sizeof a(i-1)[0] = 6 / 3 =
             // 2 as its first dimension, so all of them are 6 bytes with rows of 3.
             std::string text = "char a0[2][3];\n";
             // Each dimension names the array before it twice. Evaluated anew at each mention, the
             // work could double with each of the 24 steps, to about 16 million evaluations for
             // a24. Remembering a dimension once it is known keeps it to one for each array.
             for (int i = 1; i < 25; ++i)
                 text += "char a" + std::to_string(i) + "[sizeof a" + std::to_string(i - 1) + " / sizeof a" +
                         std::to_string(i - 1) + "[0]][3];\n";
             return text + "const uint8_t t[] = {sizeof a24, sizeof a24[0]};";
         }(),
         "06 03",
         {"--array", "t"}},
        // an earlier array sized by its initializer, not read: as C counts its elements
        // (strings, braced rows, values that fill rows, braces in the middle of a row)
        {"const uint16_t w[] = {1, 2, 3};\nconst char s[] = \"ab\" \"c\";\nconst char n[][4] = {\"a\", \"bc\", "
         "\"d\"};\n"
         "const uint8_t r[][3] = {1, 2, 3, 4};\nconst uint8_t b[][2] = {{1}, {2}, {3},};\nconst char q[] = {\"xyz\"};\n"
         "const uint8_t m[][2][2] = {1, {2}, 3, 4, 5, {6, 7}, 8, {9}};\nconst char k[][2][4] = {\"a\", \"b\", \"c\"};\n"
         "typedef uint8_t pair[2];\nconst pair p[] = {1, 2, 3};\nconst uint8_t a[] = {sizeof w, sizeof w / sizeof "
         "w[0], "
         "sizeof s, sizeof n, sizeof n[0], sizeof r, sizeof b / sizeof b[0], sizeof q, sizeof m, sizeof k, sizeof p};",
         "06 03 04 0c 04 06 03 04 08 10 04",
         {"--array", "a"}},
        // the array read, sized by its values, has that size for sizeof after it
        {"const uint16_t t[][2] = {{1}, {2}, {3}};\ntypedef uint8_t check[sizeof t == 12 ? 1 : -1];",
         "01 00 00 00 02 00 00 00 03 00 00 00"},
        {"const uint16_t t[][2] = {{1}, {2}, {3}};\ntypedef uint8_t check[sizeof t == 12 ? 1 : -1];",
         "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00",
         {"--element-size", "4"}},
        // an array is known to sizeof with up to 256 tokens in its dimensions (see the refusals)
        {"extern const uint8_t a[" +
             [] {
                 // 128 times "+1" is 256 tokens, the most that are kept for sizeof, and the array
                 // has 128 = 0x80 elements. The refusal cases put a "1" in front, which makes 257
                 // tokens, and there the array is unknown to sizeof.
                 std::string ones;
                 for (int i = 0; i < 128; ++i) ones += "+1";
                 return ones;
             }() +
             "];\nconst uint8_t t[] = {sizeof a};",
         "80",
         {"--array", "t"}},
    });
}

// To reach a member, the initializer is walked in step with the structure's members, so each
// member before the chosen one has to take the right number of values. A member that the list does
// not reach is all zeros, as in b = {2}, where px gives 00 00 00 00.
TEST(CReader, ReadsStructureMembers) {
    // In {5, {6, 7}} the 5 belongs to flags, because the bit-field without a name takes nothing.
    // Giving it a value would shift the braces away from px. The call f(1, 2) is one value in
    // spite of its comma, and it need not be resolved because it fills w and not the member asked
    // for. A pointer to an array, such as rows, also takes just one value.
    expect_reads({
        // an array member of a structure, by its typedef or its tag; one not given is zeros
        {"typedef struct { uint16_t w; uint8_t px[2][2]; } img_t;\nconst img_t a = {1, {{1}, {2, 3}}}, b = {2};",
         "01 00 02 03",
         {"--array", "a.px"}},
        {"typedef struct { uint16_t w; uint8_t px[2][2]; } img_t;\nconst img_t a = {1, {{1}, {2, 3}}}, b = {2};",
         "00 00 00 00",
         {"--array", "b.px"}},
        {"struct s { uint8_t n; struct { int x; } inner; uint16_t v[2]; };\nconst struct s x = {1, {2}, {0x1234}};",
         "34 12 00 00",
         {"--array", "x.v"}},
        {"struct s { uint8_t (*rows)[2]; uint8_t px[2]; };\nconst struct s x = {0, {1, 2}};",
         "01 02",
         {"--array", "x.px"}},
        {"union u { uint8_t b[2]; uint16_t w; };\nconst union u x = {{1, 2}};", "01 02", {"--array", "x.b"}},
        {"struct s { uint8_t a[2], b[3]; };\nconst struct s x = {{1}, {2, 3, 4}};", "02 03 04", {"--array", "x.b"}},
        {"struct s { uint8_t a[2], b[3]; };\nconst struct s x = {{1}, {2, 3, 4}};", "01 00", {"--array", "x.a"}},
        // a bit-field without a name takes no value, one with a name takes one
        {"struct s { uint16_t : 4; uint8_t px[2]; };\nconst struct s v = {{1, 2}};", "01 02", {"--array", "v.px"}},
        {"struct s { unsigned int : 3; uint8_t flags : 4; uint8_t px[2]; };\nconst struct s w = {5, {6, 7}};",
         "06 07",
         {"--array", "w.px"}},
        {"struct s { int w; uint8_t px[2]; };\nconst struct s x = {f(1, 2), {3, 4}};", "03 04", {"--array", "x.px"}},
        {"const struct { uint8_t n; uint8_t px[2]; } logo = {1, {2, 3}};", "02 03", {"--array", "logo.px"}},
    });
}

// Covers what happens to the text before C's grammar sees it. A macro's body is read where it is
// used: with N as 3, TWICE is (3 * 2) and t[N] = {TWICE, ON} gives 06 01 00. In groups that are
// skipped, an apostrophe or a comment opener must not swallow the lines that follow.
TEST(CReader, ReadsMacrosCommentsAndSplices) {
    expect_reads({
        // macros, defined earlier, in values and dimensions; preprocessor lines outside
        {"#define N 3\n#define TWICE (N * 2)\n#define ON 1\nconst uint8_t t[N] = {TWICE, ON};", "06 01 00"},
        {"#if 0\nit's skipped, \"as is\n#error never\n#else\n#endif\n#define X 1\n#undef X\n#define X 2\nconst uint8_t "
         "t[] = {X};",
         "02"},
        {"#define S \"\\\" /*\"\nconst uint8_t t[] = {1};", "01"},
        {"#if 0\nit's /*\n#endif\nconst uint8_t t[] = {1};", "01"},
        {"#define SAME 1\n#ifdef BIG\n#define SAME 1\n#endif\nconst uint8_t t[] = {SAME};", "01"},
        // comments, splices, line ends
        {"const uint8_t t[] = { 1 /* one */ , // two\n 2, /* three\n */ 3 };", "01 02 03"},
        {"const uint8_t t[] = {1 /**/, /*/ 2, */ 3};", "01 03"},
        {"const uint8_t t[] = { 0x\\\n12, 3 };\\\n", "12 03"},
        {"const uint8_t t[] = { 0x\\\r\n12, 3 };", "12 03"},
        {"const uint8_t t[] = {1,\\\n2};\n// the end\\\r", "01 02"},  // a backslash and CR at the end: no splice
        {"/* note */ #define N 2\nconst uint8_t t[N] = {1};", "01 00"},
        {"const uint8_t t[] =\r\n{\r\n0x01,\r\n0x02\r\n};\r\n", "01 02"},
    });
}

// Reading ends exactly at the last byte, with no terminator to rely on. The sources stop in each
// kind of place: after a value, within a comment, behind a quote. Those that start with a comment
// holding a backslash go through the copied text, the others through the file as it is mapped.
TEST(CReader, ReadsUpToTheFilesLastByte) {
    // A text with a splice is read from a copy, and the file's mapping given back at
    // once: the memory the values take next may stand where it was.
    std::string spliced = "// a \\ b\nconst uint8_t t[] = {", spliced_bytes;
    // 300,000 values make the source about 900,000 characters long. That keeps reading going long
    // after the original mapping was given back, so a token still pointing into it would be likely
    // to read something else than a 1.
    for (int i = 0; i < 300'000; ++i) {
        spliced += "1, ";
        spliced_bytes += i == 0 ? "01" : " 01";
    }
    // const uint8_t t[] = {1, 2}; has 27 characters and the pasted list of five values has 29, so
    // the spaces in front fill the file up to 4096 bytes. With a page that is full to its end,
    // there are no zero bytes after the text that would stop a reader running too far. The byte
    // order mark is a literal of its own because a C++ hex escape takes in following hex digits:
    // the c of const or the 7 would become part of \xbf.
    expect_reads({
        // a file of a whole number of pages, which the last value ends
        {std::string(4096 - 27, ' ') + "const uint8_t t[] = {1, 2};", "01 02"},
        {std::string(4096 - 29, ' ') + "0x01, 0x02, 0x03, 0x04, 0x05,", "01 02 03 04 05", {"--element-size", "1"}},
        {"\xef\xbb\xbf"
         "const uint8_t t[] = {1};",
         "01"},
        {"\xef\xbb\xbf"
         "7, 8",
         "07 08"},
        {"/*\xbf*/const uint8_t t[] = {1};", "01"},  // the third byte alone is no mark
        {"\xef\xbb\xbf"
         "7,\\\n8",
         "07 08"},
        // a file that ends in its last token (the backslash in the comment makes a copy
        // of the text, whose end a sanitized build watches)
        {"// a \\ b\n1, B1", "01 01"},
        {"// a \\ b\n'a', 0", "61 00"},
        {"// a \\ b\n1, '\\\\'", "01 5c"},
        {"// a \\ b\n1, 2 //", "01 02"},
        {"// a \\ b\n1, 2 /* end */", "01 02"},
        {spliced + "};", spliced_bytes},
        {"// a \\ b\nconst uint8_t t[] = {1};\n#define N 1 /", "01"},
        {"// a \\ b\nconst uint8_t t[] = {1};\n#define S 1 // \"a\\", "01"},
    });
}

// Values are placed as C places them when braces are partly left out. In t[2][3] = {1, {2}, 3, {4,
// 5}} the {2} comes in the middle of the first row and is the single element t[0][1]. The {4, 5}
// comes where a new row begins and is the whole second row, giving 01 02 03 04 05 00.
TEST(CReader, ReadsBraces) {
    // In t[][2][2] = {{1, 2, 3}, {{4}, {5}}} the first part is filled straight through and padded
    // to 01 02 03 00, and the second has a braced row for each value, 04 00 05 00. The limits are
    // touched from the inside: 67 braces around a value and 256 parentheses are taken, and one
    // more of either is refused in RefusesConstantsAndExpressions.
    expect_reads({
        // braces: brace elision, nested rows, braces around one element, empty rows
        {"const uint8_t t[2][3] = {1, 2, 3, 4};", "01 02 03 04 00 00"},
        {"const uint8_t t[2][3] = {1, {2}, 3, {4, 5}};", "01 02 03 04 05 00"},
        {"const uint8_t t[][2][2] = {{1, 2, 3}, {{4}, {5}}};", "01 02 03 00 04 00 05 00"},
        {"const uint8_t t[][3] = {{1}, {}, {2, 3,},};", "01 00 00 00 00 00 02 03 00"},
        {"const uint8_t t[][3] = {1, 2, 3, 4};", "01 02 03 04 00 00"},  // a last row begun is a whole row
        {"const uint8_t t[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1] = {1};", "01"},
        {"const uint8_t t[3] = {{1}, {{2}}};", "01 02 00"},
        {"const uint8_t t[3] = {{1,}, {{2},}};", "01 02 00"},
        {"const uint8_t t[] = " + std::string(67, '{') + "1" + std::string(67, '}') + ";", "01"},  // the most taken
        {"const uint8_t t[] = {" + std::string(256, '(') + "1" + std::string(256, ')') + "};", "01"},
        {[] {
             // Two values, each nested to the limit of 256. The first is sizeof applied 256 times:
             // whatever is inside, the outermost gives the size of an unsigned int, 2.
             std::string deep = "const uint8_t t[] = {";
             for (int i = 0; i < 256; ++i) deep += "sizeof ";
             deep += "1, ";
             // The second value opens 256 conditionals that all take their first operand, with the
             // 2 at the centre, and the loop after it closes them with " : 1". The result is 2,
             // and a branch taken wrongly anywhere would give 1. Starting again from zero also
             // shows that the depth used by the first value was given back.
             for (int i = 0; i < 256; ++i) deep += "1 ? ";
             deep += "2";
             for (int i = 0; i < 256; ++i) deep += " : 1";
             return deep + "};";
         }(),
         "02 02"},
    });
}

// A string brings its closing NUL when the size is open, gives it up when the array is exactly
// full, as "abc" in t[3], and is padded with zeros when there is room. Neighbouring strings are
// joined first, so "ab" "c" ends in one NUL and not two.
TEST(CReader, ReadsStrings) {
    // "\1014" is two characters, because the escape stops after the three digits 101 = 0x41 and
    // leaves the 4 as 0x34. In t[2][2][3] = {"ab", "c", {"d"}} the two bare strings take the two
    // rows of the first part. The brace then opens the second part, so "d" fills its first row and
    // the remaining three bytes are zeros.
    expect_reads({
        // strings for char arrays
        {"const char t[] = \"abc\";", "61 62 63 00"},
        {"const char t[] = u8\"ab\";", "61 62 00"},
        {"const char t[3] = \"abc\";", "61 62 63"},
        {"const char t[6] = \"ab\" \"c\";", "61 62 63 00 00 00"},
        {"const char t[] = {\"a\\tb\\x21\"};", "61 09 62 21 00"},
        {"const char t[] = \"\\1014\";", "41 34 00"},  // an octal escape takes three digits at most
        {"const char t[] = {'\\7', '\\17', '\\177', '\\77'};", "07 0f 7f 3f"},
        {"const char t[] = \"\\a\\b\\f\\v\\e\\?\\\"\\r\\t\";", "07 08 0c 0b 1b 3f 22 0d 09 00"},
        {"const char t[2][2][3] = {\"ab\", \"c\", {\"d\"}};", "61 62 00 63 00 00 64 00 00 00 00 00"},
        {"const char t[][4] = {\"ab\", \"cde\", {'f'}};", "61 62 00 00 63 64 65 00 66 00 00 00"},
    });
}

// Without a declaration there is no type, so each value is one byte unless --element-size gives
// another width: 0x1234, -1 with size 2 is 34 12 ff ff. The first token has to show that this is a
// list, which is why the sources start with so many different ones: a sign, a parenthesis, a
// brace, a quote, a B constant or a bool word.
TEST(CReader, ReadsPastedLists) {
    // Rows of equal length are simply put one after the other, with or without braces around them
    // all. The option also rules over a declared type: uint16_t t[] = {0x1234} with --element-size
    // 4 is written as 34 12 00 00. For _smCharType it supplies the size that the file does not
    // give.
    expect_reads({
        // pasted lists, with no declaration
        {"0x3f, 0x40,\n0x41", "3f 40 41"},
        {"{ 0x3f, 0x40, };", "3f 40"},
        {"\"ab\" \"c\"", "61 62 63 00"},
        {"!0, 2", "01 02"},
        {"B101, true", "05 01"},
        {"B1, 2", "01 02"},
        {"false, 1", "00 01"},
        {"(1), 2", "01 02"},
        {"~0 & 3", "03"},
        {"-1, +1", "ff 01"},
        {"// pasted\n1, 2, 'a', B11, (3 + 4)\n", "01 02 61 03 07"},
        {"0x1234, -1", "34 12 ff ff", {"--element-size", "2"}},
        {"{1, 2}, {3, 4}", "01 02 03 04"},
        {"{1, 2},\n", "01 02"},
        // rows in one pair of outer braces, as pasted from "= " to ";"
        {"{\n  {1, 2},\n  {3, 4},\n};\n", "01 02 03 04"},
        {"{ {0x1234, 1}, {2, 3} }", "34 12 01 00 02 00 03 00", {"--element-size", "2"}},
        {"{{'a'}}", "61"},
        {"{0x1234, 1}, {2, 3},", "34 12 01 00 02 00 03 00", {"--element-size", "2"}},
        {"0x1234, 1", "12 34 00 01", {"--element-size", "2", "--big-endian"}},
        {"const uint16_t t[] = {0x1234};", "34 12 00 00", {"--element-size", "4"}},
        {"const _smCharType t[] = {0x1234};", "34 12", {"--element-size", "2"}},
    });
}

// The quick way through runs of constants must give the same bytes as the full reader, so the runs
// here are broken in the places where it has to hand over. 012 is octal and gives 0a, 0x12u has a
// suffix, and 0x12 + 1 only turns out to be an expression after its first constant and must come
// out as 13, not as 12 with something left over.
TEST(CReader, ReadsRunsOfPlainConstants) {
    expect_reads({
        // the fast path for runs of plain constants gives way where the shape changes
        {"const uint8_t t[] = {0x1, 0x12, 9, 10, 255, 0x12u, 012, 0x12 + 1, 0x1 , 7};",
         "01 12 09 0a ff 12 0a 13 01 07"},
        {"const uint8_t t[2][2] = {{0x1, 0x2}, {0x3, 0x4}};", "01 02 03 04"},
        {"const uint8_t t[] = {1,   0x12,  0x3, 5, 6, 7, 8, 9, 10};", "01 12 03 05 06 07 08 09 0a"},
        // and is for bytes alone: wider and bool elements take each value the careful way
        {"const unsigned int t[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};",
         "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0a 00 0b 00 0c 00"},
        {"const _Bool t[] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};", "01 00 01 01 00 00 01 00 01 01"},
    });
}

// What --from c refuses, in one line, leaving the old output: one TEST per kind of fault.
TEST(CReader, RefusesWhatTheFileDoesNotHold) {
    // A std::string copy, because a case joins it to a literal with +, which two plain character
    // pointers do not allow.
    const std::string preprocess = preprocess_first_text;
    // A fault of the file as a whole has no line, as in ": 3 arrays: a, b, c", and one tied to a
    // declaration has the line of that declaration. An array of pointers is mentioned in passing
    // while nothing asks for it, but named as the fault with its line once --array names it. An
    // array that is defined twice is refused even though both definitions could be read, because
    // nothing says which one is compiled.
    expect_refusals({
        // what the file holds, or does not
        {"int f(void) { return 0; }", ": no array of integers with an initializer in the file"},
        {"const char *const names[] = {\"a\"};",
         ": no array of integers with an initializer in the file (names hold other elements)"},
        {"const uint8_t a[] = {1};\nconst uint8_t b[] = {2};\nconst uint8_t c[] = {3};",
         ": 3 arrays: a, b, c; choose one with --array NAME"},
        {"const uint8_t a[] = {1};", ": no array \"b\" in the file; it defines a", {"--array", "b"}},
        {"const char *names[] = {\"a\"};\nconst uint8_t a[] = {1};",
         ":1: array \"names\" holds pointers, not integers",
         {"--array", "names"}},
        {"struct p { int x; };\nconst struct p ps[] = {{1}};",
         ":2: array \"ps\" is an array of structures, of type \"struct p\", not of integers; --array NAME.MEMBER "
         "takes a member of one structure",
         {"--array", "ps"}},
        {"const float f[] = {1};", ":1: array \"f\" holds floating values (float), not integers", {"--array", "f"}},
        {"const _smCharType font[] = {1};",
         ":1: unknown element type \"_smCharType\": give its size with --element-size N"},
        {"#define ROM(d) d\nconst _smCharType ROM(font[]) = {1};",
         ":2: unknown element type \"_smCharType\": give its size with --element-size N"},
        {"_smCharType static __tinyflash extern __huge __flash3 const font[] = {1};",
         ":1: unknown element type \"_smCharType\": give its size with --element-size N"},
        // a typedef of a function names it, not its parameter; one of a const pointer to one names the pointer
        {"typedef void handler(uint8_t level);\nconst level t[] = {1};",
         ":2: unknown element type \"level\": give its size with --element-size N"},
        {"typedef void (*const handler)(void);\nconst handler t[] = {0, 0};",
         ": no array of integers with an initializer in the file (t hold other elements)"},
        {"const void t[] = {1};", ": no array of integers with an initializer in the file (t hold other elements)"},
        {"::t[] = {1};", ": no array of integers with an initializer in the file (::t hold other elements)"},
        {"a::t[] = {1};", ": no array of integers with an initializer in the file (a::t hold other elements)"},
        // neither an array in a macro that nothing defines (it has no type) nor a pointer to an array
        {"ROM(t[]) = {1};\nconst uint8_t (*p)[2] = 0;\nconst uint8_t u[] = {2};",
         ": no array \"v\" in the file; it defines u",
         {"--array", "v"}},
        {"const uint8_t t[] = {1};\nconst uint8_t t[] = {2};",
         ":2: \"t\" is defined again (first at line 1), as in the branches of an #if: " + preprocess},
    });
}

// The refusals here name what has to be given from outside. The advice for an unknown macro counts
// the arguments of its use: G(1) asks for 'G(x)=...', G() for 'G()=...', and G(1, (2, 3), 4) for
// 'G(a,b,c)=...', since the comma inside the inner parentheses separates nothing.
TEST(CReader, RefusesThePreprocessorInsideTheInitializer) {
    const std::string preprocess = preprocess_first_text;
    expect_refusals({
        // the preprocessor inside the initializer
        {"const uint8_t t[] = {\n#include \"rest.inc\"\n};",
         ":2: #include inside the initializer of \"t\": its values depend on "
         "what the compiler is given; " +
             preprocess},
        {"#define F(x) (x)\nconst uint8_t t[] = {F};",
         ":2: function-like macro \"F\" without its arguments among the values"},
        {"const uint8_t t[] = {1, UNKNOWN};", ":1: " + unresolved("UNKNOWN")},
        {"const uint8_t t[] = {G(1)};",
         ":1: function-like macro \"G\" is defined nowhere in the file: give -D 'G(x)=...', or " + preprocess},
        // as many parameters as the use has arguments
        {"const uint8_t t[] = {G(1, (2, 3), 4)};",
         ":1: function-like macro \"G\" is defined nowhere in the file: give -D 'G(a,b,c)=...', or " + preprocess},
        {"const uint8_t t[] = {G()};",
         ":1: function-like macro \"G\" is defined nowhere in the file: give -D 'G()=...', or " + preprocess},
        {"const uint8_t SEGMENT_VARIABLE(t[], uint8_t, SEG_CODE) = {1};",
         ":1: function-like macro \"SEGMENT_VARIABLE\" is defined nowhere in the file: give -D "
         "'SEGMENT_VARIABLE(a,b,c)=...', or " +
             preprocess},
        {"const uint8_t FLASH(shiftTable8)[] = {1};",
         ":1: function-like macro \"FLASH\" is defined nowhere in the file: give -D 'FLASH(x)=...', or " + preprocess},
        {"const uint8_t __attribute__((section(\".f\"))) FLASH(t)[] = {1};",
         ":1: function-like macro \"FLASH\" is defined nowhere in the file: give -D 'FLASH(x)=...', or " + preprocess},
        {"const uint8_t t[] SECTION(\".f\") = {1};",
         ":1: function-like macro \"SECTION\" is defined nowhere in the file: give -D 'SECTION(x)=...', or " +
             preprocess},
        {"const uint8_t t[\n1 +\n] = {1};", ":2: the file ends where a value is expected"},
        {"FLASH_STORAGE(uint8_t t[]) = {1};\nconst uint8_t u[] = {2};",
         ":1: function-like macro \"FLASH_STORAGE\" is defined nowhere in the file: give -D "
         "'FLASH_STORAGE(x)=...', or " +
             preprocess,
         {"--array", "t"}},
        {"const uint8_t t[N] = {1};", ":1: " + unresolved("N")},
        // the line counts the lines joined by splices, after a byte order mark too
        {"\xef\xbb\xbf"
         "const uint8_t t[] = {1,\\\n 2, \\\r\n\n x};",
         ":4: " + unresolved("x")},
    });
}

// The other half of ReadsSizeof and of the short-circuit cases: an operand that is evaluated is
// checked in full. 1 ? 1 << 16 : 0 is refused because the shift is on the branch taken. Sizes are
// limited by a 16-bit size_t, so uint8_t[256][256] with 65,536 bytes is one byte too many, where
// 0xffff elements still pass.
TEST(CReader, RefusesWhatCLeavesUndefinedInSizeof) {
    const std::string preprocess = preprocess_first_text;
    // An array whose dimension is its own sizeof would be evaluated without end. It stops at the
    // nesting limit and gets the same message as an expression that is too deep. 0xffff * 0xffff
    // words are more than 8 billion bytes, past what the message counts exactly, so it says more
    // than 4,294,967,295. An unused array with a dimension of 0 is harmless until sizeof takes it,
    // and the line is that of the sizeof.
    expect_refusals({
        // C's operators and sizeof: where C evaluates, what it leaves undefined is refused
        {"const uint8_t t[] = {0 || 1 / 0};", ":1: division by zero"},
        {"const uint8_t t[] = {1 ? 1 << 16 : 0};", ":1: shift by 16 (0x10) is outside 0 to 15 for int"},
        {"const uint8_t t[] = {1 ? 2};", ":1: expected \":\" after \"?\", found \"}\""},
        {"const uint8_t t[] = {" +
             [] {
                 // 100,000 open conditionals are far past the limit. Since the refusal has to come
                 // at level 257, the depth of the reader's own calls stays bounded and a long
                 // source cannot exhaust the stack.
                 std::string deep;
                 for (int i = 0; i < 100'000; ++i) deep += "1 ? ";
                 return deep;
             }() +
             "1};",
         ":1: expression nested more than 256 deep"},
        {"const uint8_t t[] = {sizeof(float)};", ":1: sizeof(float): the reader knows the sizes of integer types only"},
        {"const uint8_t t[] = {sizeof(uint8_t[0x10000])};",
         ":1: sizeof of an array type: a dimension of 1 to 65535 in \"[]\""},
        {"const uint8_t t[] = {sizeof(uint8_t[0])};",
         ":1: sizeof of an array type: a dimension of 1 to 65535 in \"[]\""},
        {"const uint8_t t[] = {sizeof(uint8_t[256][256])};",
         ":1: sizeof gives 65,536 bytes, more than AVR's size_t (unsigned int) holds"},
        {"extern const uint8_t a[sizeof a];\nconst uint8_t t[] = {sizeof a};",
         ":1: expression nested more than 256 deep",
         {"--array", "t"}},
        {"extern const uint8_t a[" +
             [] {
                 std::string signs;
                 for (int i = 0; i < 248; ++i) signs += "+ ";
                 return signs;
             }() +
             "1];\nconst uint8_t t[] = {sizeof a};",
         ":1: expression nested more than 256 deep",
         {"--array", "t"}},
        {"const uint8_t t[] = {sizeof(uint8_t[" + std::string(248, '(') + "1" + std::string(248, ')') + "])};",
         ":1: expression nested more than 256 deep"},
        {"const uint16_t w = 1;\nconst uint8_t t[] = {sizeof w};", ":2: " + unresolved("w")},
        {"extern const uint8_t a[1" +
             [] {
                 // The "1" in front and 128 times "+1" make 257 tokens, one more than are kept for
                 // sizeof. The array is then treated as a name that nothing gives, with the line
                 // of its use.
                 std::string ones;
                 for (int i = 0; i < 128; ++i) ones += "+1";
                 return ones;
             }() +
             "];\nconst uint8_t t[] = {sizeof a};",
         ":2: " + unresolved("a"),
         {"--array", "t"}},
        // an earlier array that designators size, or an undefined name
        {"const uint8_t a[] = {[1] = 2};\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof \"a\": its size comes from an initializer that the reader did not read; give the size in its "
         "declaration",
         {"--array", "t"}},
        {"const uint8_t a[] = {1,\n#ifdef X\n2,\n#endif\n};\nconst uint8_t t[] = {sizeof a};",
         ":6: sizeof \"a\": its size comes from an initializer that the reader did not read; give the size in its "
         "declaration",
         {"--array", "t"}},
        {"const uint8_t a[2][2] = {1};\nconst uint8_t t[] = {sizeof a[0][0][0]};",
         ":2: \"a\" has 2 dimensions, not more",
         {"--array", "t"}},
        // an array declared without an initializer: its dimensions are checked where sizeof takes them
        {"extern const uint8_t a[0];\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof \"a\": a dimension is 0",
         {"--array", "t"}},
        {"extern const uint8_t a[0x10000];\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof \"a\": a dimension is 65536 (0x10000)",
         {"--array", "t"}},
        {"const uint8_t a[300][300] = {1};\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof gives 90,000 bytes, more than AVR's size_t (unsigned int) holds",
         {"--array", "t"}},
        {"extern const uint8_t a[256][256][2];\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof gives 131,072 bytes, more than AVR's size_t (unsigned int) holds",
         {"--array", "t"}},
        {"const uint8_t t[] = {sizeof(uint8_t[256][256][2])};",
         ":1: sizeof gives 131,072 bytes, more than AVR's size_t (unsigned int) holds"},
        {"extern const uint16_t a[0xffff][0xffff];\nconst uint8_t t[] = {sizeof a};",
         ":2: sizeof gives more than 4,294,967,295 bytes, more than AVR's size_t (unsigned int) holds",
         {"--array", "t"}},
    });
}

// Naming a structure alone is not enough, and the refusal lists its integer arrays ready to paste
// after --array. Values are matched to members by their order, so whatever breaks the order is
// refused: a designator before or at the chosen member, or an array member whose values are not in
// braces, where the reader could not tell how many of 1, 2, 3 belong to it.
TEST(CReader, RefusesStructuresBeyondTheMemberForm) {
    // In uint16_t t[][0x400000] a row has 4,194,304 * 2 = 8,388,608 bytes. Two rows reach the
    // limit of 16,777,216 exactly, so it is the third one that is refused. As the first dimension
    // is open, this shows only while the values are read, and the message says "holds" where a
    // declared size says "declares".
    expect_refusals({
        // structures: the member form, and what it does not take
        {"struct img { unsigned w; uint8_t px[2]; uint8_t alpha[2]; };\nconst struct img logo = {1, {2, 3}};",
         ":2: \"logo\" is a structure: choose one of its arrays of integers with --array logo.px, --array "
         "logo.alpha",
         {"--array", "logo"}},
        {"struct img { unsigned w; uint8_t px[2]; };\nconst struct img logo = {1, {2, 3}};",
         ":2: \"logo\" has no member \"pixels\"",
         {"--array", "logo.pixels"}},
        {"struct img { unsigned w; uint8_t px[2]; };\nconst struct img logo = {1, {2, 3}};",
         ":2: member \"logo.w\" is not an array",
         {"--array", "logo.w"}},
        {"struct p { int x; };\nconst struct p v = {1};",
         ":2: \"v\" is a structure: it holds no arrays of integers",
         {"--array", "v"}},
        {"struct s { float f[2]; };\nconst struct s x = {{1, 2}};",
         ":2: member \"x.f\" holds floating values (float), not integers",
         {"--array", "x.f"}},
        {"struct s { GFX g[2]; };\nconst struct s x = {{1, 2}};",
         ":2: unknown element type \"GFX\": give its size with --element-size N",
         {"--array", "x.g"}},
        {"struct img { uint8_t w; uint8_t px[2]; };\nconst struct img logo = {.w = 1, .px = {2}};",
         ":2: designated initializer in \"logo\": the reader takes the values in order",
         {"--array", "logo.px"}},
        {"struct img { uint8_t w; uint8_t px[2]; };\nconst struct img logo = {1, .px = {2}};",
         ":2: designated initializer in \"logo\": the reader takes the values in order",
         {"--array", "logo.px"}},
        {"const uint16_t t[][0x400000] = {{1}, {2}, {3}};",
         ":1: \"t\" holds more than 16,777,216 bytes: hexroll takes an array of at most 16 MiB (16,777,216 bytes) from "
         "a declaration"},
        {"struct s { uint8_t big[40000]; };\nconst struct s x = {};",
         ":2: \"x.big\" declares 40,000 bytes: __flash holds at most 32,768 bytes",
         {"--array", "x.big", "--memory", "flash"}},
        {"struct s { uint8_t a[2]; };\nconst struct s x = {{1, 2} 3};",
         ":2: expected \",\" or \"}\" after the initializer of \"x.a\", found \"3\"",
         {"--array", "x.a"}},
        {"struct img { uint8_t px[2]; };\nconst struct img logo = {{1, 2}};",
         ": no array \"nope\" in the file; it defines no arrays of integers; its structures hold logo.px: choose one "
         "with --array NAME.MEMBER",
         {"--array", "nope"}},
        {"struct img { void (*draw)(void); uint8_t px[2]; };\nconst struct img logo = {0, {2, 3}};",
         ":2: member \"logo.draw\" is not an array",
         {"--array", "logo.draw"}},
        {"struct img { uint8_t a[2]; uint8_t px[2]; };\nconst struct img logo = {1, 2, 3};",
         ":2: the values of member \"a\" of \"logo\" are not in braces: the reader takes each array member's values "
         "in braces",
         {"--array", "logo.px"}},
        {"struct img { unsigned w; uint8_t px[2]; };\nconst struct img logo = {1, {2, 3}};",
         ": no array of integers with an initializer in the file; its structures hold logo.px: choose one with "
         "--array NAME.MEMBER"},
        {"const GFXglyph glyphs[1][1] = {{{0, 8}}};",
         ":1: unknown element type \"GFXglyph\": give its size with --element-size N"},
        {"const GFXglyph glyphs[] = {{0, 8, 8}, {8, 8, 8}};",
         ":1: array \"glyphs\" of \"GFXglyph\" is an array of structures, as its braced elements show, not of "
         "integers"},
        {"const GFXglyph glyphs[] = {{0, 8, 8}};",
         ":1: array \"glyphs\" of \"GFXglyph\" is an array of structures, not one structure; --array NAME.MEMBER "
         "takes a member of one structure",
         {"--array", "glyphs.width"}},
        {"const uint8_t t[] = {1};",
         ":1: array \"t\" holds integers, not structures: choose it with --array t",
         {"--array", "t.px"}},
        {"const uint8_t Com::t[] = {1};",
         ":1: array \"Com::t\" holds integers, not structures: choose it with --array Com::t",
         {"--array", "t.px"}},
    });
}

TEST(CReader, RefusesPastedRowsOfDifferentLengths) {
    expect_refusals({
        // pasted rows of different lengths: the padding is unknown
        {"{1, 2},\n{3},\n{4, 5}",
         ":2: row 2 of the list holds 1 value, row 1 holds 2 values: with rows of different lengths the padding "
         "is unknown; give the declaration with it"},
        {"{1, 2}, 3", ":1: expected a row \"{\" after the list's rows, found \"3\""},
        {"{1},\n{2, 3}",
         ":1: row 1 of the list holds 1 value, row 2 holds 2 values: with rows of different lengths the padding "
         "is unknown; give the declaration with it"},
        {"{1, 2} 3", ":1: unexpected \"3\" after the list's values"},
        // the same within outer braces
        {"{\n{1, 2},\n{3},\n{4, 5}\n}",
         ":3: row 2 of the list holds 1 value, row 1 holds 2 values: with rows of different lengths the padding "
         "is unknown; give the declaration with it"},
        {"{ {1, 2}, 3 }", ":1: expected a row \"{\" after the list's rows, found \"3\""},
        {"{ {1, 2} {3, 4} }", ":1: expected \",\" or \"}\" after a row of the list, found \"{\""},
        {"{ {1, 2},\n{3, 4}", ":2: unbalanced braces: \"{\" at line 1 is never closed"},
        {"{ {1, {2}} }",
         ":1: nested braces in a list without its declaration: the size of its rows is unknown; give the declaration "
         "with it"},
        {"{ {1, 2} }, {3, 4}", ":1: unexpected \",\" after the list's values"},
    });
}

// Text from the file goes into messages that must stay on one line and printable, so bytes outside
// printable ASCII appear as \x and two digits. The same holds for the name given with --array,
// where an escape character is shown as \x1b and does not reach the terminal. A name of 1025
// characters is cut to its first 40 and three dots.
TEST(CReader, RefusesNamesShownEscapedAndBounded) {
    // Names with such bytes are accepted as names in the source and become a fault only when the
    // output has to be named after them, which -n avoids.
    expect_refusals({
        // names are shown escaped and bounded, and listed up to a few dozen
        {"const uint8_t t\xc3\xa9[] = {1};",
         ":1: cannot name the array \"t\\xc3\\xa9\": a name is a C identifier (letters, digits and _, not "
         "starting with a digit); name it with -n NAME"},
        {"const uint8_t " + std::string(1025, 'n') + "[] = {1};",
         ":1: the name \"" + std::string(40, 'n') +
             "...\" has 1025 characters: the reader takes names of at most "
             "1,024"},
        {[] {
             // 40 arrays named a0 to a39 and one more with a byte that needs an escape make 41.
             std::string many;
             for (int i = 0; i < 40; ++i) many += "const uint8_t a" + std::to_string(i) + "[] = {1};\n";
             return many + "const uint8_t b\x9b[] = {1};\n";
         }(),
         [] {
             // The first 32 names are listed, in the order of the file, and 41 - 32 = 9 are left
             // to the count. The first name gets no comma in front, so the loop treats i = 0
             // apart.
             std::string names = ": 41 arrays: ";
             for (int i = 0; i < 32; ++i) names += (i == 0 ? "a" : ", a") + std::to_string(i);
             return names + " ... and 9 more; choose one with --array NAME";
         }()},
        {"const uint8_t a[] = {1};\nconst uint8_t b\x9b[] = {2};",
         ": no array \"c\\x1b]0\" in the file; it defines a, b\\x9b",
         {"--array", "c\x1b]0"}},
    });
}

// Mistakes in single tokens, each on the line where the token begins. A token inside a message is
// quoted with its own quotes and backslashes escaped, so '\q' in the source is shown with two
// backslashes, and the C++ literals here need four. Such text is also cut at 40 characters.
TEST(CReader, RefusesLexicalErrors) {
    const std::string preprocess = preprocess_first_text;
    // Several sources end in the middle of something: 0x without digits, a lone <, a comment with
    // its star but no slash, a string after a backslash. The reader has to notice the end before
    // it looks at the next character. Files of one or two bytes do the same for the test of the
    // byte order marks, being shorter than what they are compared with.
    expect_refusals({
        // lexical errors
        {"const uint8_t t[] = {1, /* 2,\n3};", ":1: unterminated comment: \"/*\" without \"*/\""},
        {"const char t[] = \"abc;\n", ":1: unterminated string literal: no closing \" on its line"},
        {"const char t[] = \"ab\ncd\";", ":1: unterminated string literal: no closing \" on its line"},
        {"const char t[] = {'a};\n", ":1: unterminated character constant: no closing ' on its line"},
        {"// a \\ b\n1, 2'", ":2: unterminated character constant: no closing ' on its line"},  // at the copy's end
        {"const uint8_t t[] = {'ab'};", ":1: multi-character constant \"'ab'\": its value is the compiler's choice"},
        {"const uint8_t t[] = {''};", ":1: empty character constant ''"},
        {"const uint8_t t[] = {'\\x100'};", ":1: escape sequence out of range of a char in \"'\\\\x100'\""},
        {"const uint8_t t[] = {'\\q'};", ":1: unknown escape sequence \\q in \"'\\\\q'\""},
        // a control character after the backslash is shown escaped, so the message stays one line
        {"const char s[] = \"ab\\\r\";", ":1: unknown escape sequence \\\\x0d in \"\\\"ab\\\\\\x0d\\\"\""},
        {"const uint8_t t[] = {L'a'};", ":1: wide character constant \"L'a'\": the reader takes plain ones"},
        {"const uint8_t t[] = {U'a'};", ":1: wide character constant \"U'a'\": the reader takes plain ones"},
        {"const char t[] = L\"ab\";", ":1: wide string literal \"L\\\"ab\\\"\": the reader takes plain ones"},
        {"const char t[] = u\"ab\";", ":1: wide string literal \"u\\\"ab\\\"\": the reader takes plain ones"},
        // bytes outside ASCII are letters of names, DEL is none; a token is shown up to 40 characters
        {"const uint8_t t\x80[] = {1};",
         ":1: cannot name the array \"t\\x80\": a name is a C identifier (letters, digits and _, not starting with a "
         "digit); name it with -n NAME"},
        {"const uint8_t t[] = {1, \x7f};", ":1: expected a value, found \"\\x7f\""},
        {"const uint8_t t[] = {1 " + std::string(40, '7') + "};",
         ":1: expected \",\" or \"}\" after a value of \"t\", found \"" + std::string(40, '7') + "\""},
        {"const uint16_t t[] = {\"~ \x1f\x7f\"};",
         ":1: string literal \"\\\"~ \\x1f\\x7f\\\"\" for \"t\", whose elements are uint16_t: a string initializes a "
         "char array"},
        // two-character punctuators are one token, and a "#" within a line is no directive
        {"const uint8_t t[] = {1 -> 2};", ":1: expected \",\" or \"}\" after a value of \"t\", found \"->\""},
        {"const uint8_t t[] = {!= 2};", ":1: expected a value, found \"!=\""},
        {"const uint8_t t[] = {<= 2};", ":1: expected a value, found \"<=\""},
        {"const uint8_t t[] = {>= 2};", ":1: expected a value, found \">=\""},
        {"const uint8_t t[] = {1 # 2};", ":1: expected \",\" or \"}\" after a value of \"t\", found \"#\""},
        // line numbers after spliced lines, a byte order mark, a directive's comment over lines
        {"const uint8_t t[] = {1,\\\n2,\\\n x};", ":3: " + unresolved("x")},
        {"const uint8_t t[] = {1,\\\n x, 2,\\\n 3};", ":2: " + unresolved("x")},
        {"\xef\xbb\xbf"
         "const uint8_t t[] = {1,\\\nx};",
         ":2: " + unresolved("x")},
        {"#define X /* a\n b */ 3\nconst uint8_t t[] = {X, y};", ":3: " + unresolved("y")},
        // a file that ends in the middle of a token or comment (see the hand cases)
        {"// a \\ b\n1, 0x", ":2: invalid integer constant \"0x\""},
        {"// a \\ b\n1, 2 <", ":2: the file ends where a value is expected"},
        {"1, 2 <=", ":1: the file ends where a value is expected"},
        {"// a \\ b\n1, 2 /* 3 *", ":2: unterminated comment: \"/*\" without \"*/\""},
        {"const uint8_t t[] = {1};\n#define X /*", ":2: unterminated comment: \"/*\" without \"*/\""},
        {"// a \\ b\n1, .", ":2: designated initializer in \"the list\": the reader takes the values in order"},
        {"// a \\ b\nconst char t[] = \"a\\", ":2: unterminated string literal: no closing \" on its line"},
        {"\xff\xfe"
         "c\0o\0",
         ":1: the file is UTF-16 text: save it as plain text (ASCII or UTF-8)"},
        {std::string("\xfe\xff\0c\0o", 6), ":1: the file is UTF-16 text: save it as plain text (ASCII or UTF-8)"},
        // files shorter than those marks
        {"\xff", ": no array of integers with an initializer in the file"},
        {"\xef\xbb", ": no array of integers with an initializer in the file"},
        {"\xef\xbb\xbf", ": no array of integers with an initializer in the file"},
    });
}

TEST(CReader, RefusesUnbalancedBraces) {
    // a run of plain constants, read by the fast lane until the shape changes
    const std::string run = "const uint8_t t[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, ";
    // The common start of the messages about what follows a value. The case adds only the token
    // found, in quotes, such as a closing bracket of the wrong kind.
    const std::string after = ":1: expected \",\" or \"}\" after a value of \"t\", found ";
    // The 16 plain constants in front put the quick reader at work before the fault comes. What it
    // leaves over has to be judged by the full rules, with the same message as in a short list. In
    // {17}; the brace closes the group around the 17 and the list itself is still open, so the
    // semicolon is what is reported. For a brace that is never closed, the line is the end of the
    // file and the text names the line of the opening one.
    expect_refusals({
        // every bracket unclosed or mismatched after the run, and operators where a value is expected
        {run + "(17, 18};", ":1: expected \")\", found \",\""},
        {run + "((17)};", ":1: expected \")\", found \"}\""},
        {run + "(17]};", ":1: expected \")\", found \"]\""},
        {run + "17)};", after + "\")\""},
        {run + "17]};", after + "\"]\""},
        {run + "{17};", after + "\";\""},
        {run + "17}};", ":1: expected \";\" after the initializer of \"t\", found \"}\""},
        {run + "++17};", ":1: expected a value, found \"++\""},
        {run + "--17};", ":1: expected a value, found \"--\""},
        {run + "17 ->x};", after + "\"->\""},
        {run + "17 ++};", after + "\"++\""},
        // braces
        {"const uint8_t t[] = {1, 2;", ":1: expected \",\" or \"}\" after a value of \"t\", found \";\""},
        {"const uint8_t t[] = {1, 2,\n", ":2: unbalanced braces: \"{\" at line 1 is never closed"},
        {"void f(void) {\n", ":2: unbalanced braces: \"{\" at line 1 is never closed"},
        {"extern \"C\" {\nconst uint8_t t[] = {1};\n", ":3: unbalanced braces: \"{\" at line 1 is never closed"},
        {"}\nconst uint8_t t[] = {1};", ":1: unbalanced braces: \"}\" without \"{\""},
        {"0x01, 0x02 };", ":1: unbalanced braces: \"}\" without \"{\""},
    });
}

// Checks counts, ranges and sizes against the declared type. A value that does not fit is shown in
// decimal, and from 10 upwards in hexadecimal too: 9 stands alone, 10 (0xa) does not. Negative
// ones appear in decimal only, as in value -129.
TEST(CReader, RefusesSizesAndValuesThatCRefuses) {
    const std::string preprocess = preprocess_first_text;
    expect_refusals({
        // C's rules on sizes and values
        {"const uint8_t t[2] = {1, 2, 3};", ":1: more values than the 2 elements of \"t\""},
        {"const uint8_t t[][2] = {{1, 2, 3}};", ":1: more values than the 2 elements of a row of \"t\""},
        {"const uint8_t t[2] = {1, 2, {3}};", ":1: more values than the 2 elements of \"t\""},
        {"const uint8_t a::b::t[2] = {1, 2, 3};", ":1: more values than the 2 elements of \"a::b::t\""},
        {"const uint8_t t[2] = {{1, 2}};", ":1: more than one value in the braces around an element of \"t\""},
        {"const uint8_t t[2] = {1, {}};",
         ":1: empty braces around an element of \"t\": C takes {} for a row, not a value"},
        {"const char t[2] = \"abc\";", ":1: string of 3 characters for 2 elements of \"t\""},
        {"const uint16_t t[] = {\"ab\"};",
         ":1: string literal \"\\\"ab\\\"\" for \"t\", whose elements are uint16_t: a "
         "string initializes a char array"},
        {"const uint8_t t[] = {0x123};", ":1: value 291 (0x123) does not fit uint8_t in \"t\""},
        {"const int8_t t[] = {-129};", ":1: value -129 does not fit int8_t in \"t\""},
        {"const bool t[] = {2};", ":1: value 2 does not fit bool in \"t\""},
        {"const bool t[] = {9};", ":1: value 9 does not fit bool in \"t\""},
        {"const bool t[] = {10};", ":1: value 10 (0xa) does not fit bool in \"t\""},
        {"const bool t[] = {\"a\"};",
         ":1: string literal \"\\\"a\\\"\" for \"t\", whose elements are bool: a string initializes a char array"},
        // the fast path for runs of plain byte values keeps every rule of the careful one
        {"const bool t[] = {1, 1, 2, 1, 1, 1, 1, 1, 1, 1};", ":1: value 2 does not fit bool in \"t\""},
        {"const uint8_t t[] = {1, 08, 2, 3, 4, 5, 6};", ":1: invalid digit in octal constant \"08\""},
        {"const uint8_t t[] = {1, 4294967296, 2, 3, 4, 5};",
         ":1: value 4294967296 (0x100000000) does not fit uint8_t in \"t\""},
        {"const uint8_t t[3] = {1, 2 , 3 , 4, 5, 6, 7, 8};", ":1: more values than the 3 elements of \"t\""},
        {"const uint8_t t[] = {1, , 2, 3, 4, 5, 6, 7, 8};", ":1: expected a value, found \",\""},
        {"const uint8_t t[] = {1,\n2,\n3,\n4,\n5,\n6,\n7,\n8\n,\n9,\nx};", ":11: " + unresolved("x")},
        {"const int t[] = {\n0x10000};", ":2: value 65536 (0x10000) does not fit int in \"t\""},
        {"const uint8_t t[] = {0x1234};",
         ":1: value 4660 (0x1234) does not fit 1-byte elements in \"t\"",
         {"--element-size", "1"}},
        {"0x100", ":1: value 256 (0x100) does not fit 1-byte elements in \"the list\""},
        {"\"ab\", 1", ":1: more values than the string's characters in \"the list\""},
        {"const uint8_t t[0] = {};", ":1: a dimension of \"t\" is 0: an array holds 1 to 16777216 elements"},
        {"const uint8_t t[0x1000001] = {1};",
         ":1: a dimension of \"t\" is 16777217 (0x1000001): an array holds 1 to 16777216 elements"},
        {"const uint8_t t[2 3] = {1};", ":1: unexpected \"3\" in a dimension of \"t\""},
        {"const uint8_t t[] = {1} 2;", ":1: expected \";\" after the initializer of \"t\", found \"2\""},
        {"const uint8_t t[65536] = {1};",
         ":1: \"t\" declares 65,536 bytes: __farflash holds at most 65,535 bytes",
         {"--memory", "farflash"}},
        {"const uint8_t t[][0x8000][0x10001] = {1};",
         ":1: \"t\" declares 2,147,516,416 bytes: hexroll takes an array of at most 16 MiB (16,777,216 bytes) from a "
         "declaration"},
        {"const uint8_t t[0x10000][0x10000] = {1};",
         ":1: \"t\" declares 4,294,967,296 bytes: hexroll takes an array of at most 16 MiB (16,777,216 bytes) from a "
         "declaration"},
        {"const uint8_t t[0x10000][0x10001] = {1};",
         ":1: \"t\" declares more than 4,294,967,296 elements: hexroll takes an array of at most 16 MiB (16,777,216 "
         "bytes) from a declaration"},
        {"const uint8_t t[0x1000000][0x1000000] = {1};",
         ":1: \"t\" declares more than 4,294,967,296 elements: hexroll takes an array of at most 16 MiB (16,777,216 "
         "bytes) from a declaration"},
        {"const uint8_t t[0x1000][0x1000][2] = {1};",
         ":1: \"t\" declares 33,554,432 bytes: hexroll takes an array of at most 16 MiB (16,777,216 bytes) from a "
         "declaration"},
        {"const uint8_t t[][0x1000][0x1001] = {1};",
         ":1: \"t\" declares 16,781,312 bytes: hexroll takes an array of at most 16 MiB (16,777,216 bytes) from a "
         "declaration"},
        {"const uint8_t t[2][] = {1};", ":1: \"t\" has an inner dimension without a size"},
        {[] {
             // Seventeen dimensions of one element each. ReadsBraces reads sixteen, so the pair
             // marks the limit, and the array's size of one byte rules out any other reason for
             // the refusal.
             std::string many = "const uint8_t t";
             for (int i = 0; i < 17; ++i) many += "[1]";
             return many + " = {1};";
         }(),
         ":1: \"t\" has more than 16 dimensions"},
        {"const uint8_t t[] = {[3] = 0x10};",
         ":1: designated initializer in \"t\": the reader takes the values in order"},
        {"const uint8_t t[] = 5;", ":1: the initializer of \"t\" is not a braced list: found \"5\""},
        {"const char t[2][3] = \"ab\";", ":1: the initializer of \"t\" is not a braced list: found \"\\\"ab\\\"\""},
        {"{1, {2, 3}}",
         ":1: nested braces in a list without its declaration: the size of its rows is unknown; give the "
         "declaration with it"},
    });
}

TEST(CReader, RefusesConstantsAndExpressions) {
    const std::string preprocess = preprocess_first_text;
    // The advice that follows an overflow of int. The cases for long and long long leave it off,
    // since a wider int would not help there.
    const std::string wider = "; if the file was written for a 32-bit int, give --int-size 4";
    // The overflows lie close to the edge where they can. -3 * 10923 is -32769, one below the
    // smallest int, and 32767 + 1 is one above the largest. -32768 / -1 would be 32768, and the
    // remainder by -1 is refused along with it. 0x1e+1 is a single number to the preprocessor and
    // is therefore invalid, not 0x1e plus 1. 100,000 parentheses, tildes or braces check that the
    // depth limit answers before the stack runs out.
    expect_refusals({
        // constants and expressions
        {"const uint8_t t[] = {1.5};", ":1: floating constant \"1.5\": the elements are integers"},
        {"const uint8_t t[] = {1e3};", ":1: floating constant \"1e3\": the elements are integers"},
        {"const uint8_t t[] = {1e+5};", ":1: floating constant \"1e+5\": the elements are integers"},
        {"const uint8_t t[] = {0x1e+1};", ":1: invalid integer constant \"0x1e+1\""},  // one number, as in C
        {"const uint8_t t[] = {.5};", ":1: floating constant \".5\": the elements are integers"},
        {"const uint8_t t[] = {0x1p3};", ":1: floating constant \"0x1p3\": the elements are integers"},
        {"const uint8_t t[] = {1E-5};", ":1: floating constant \"1E-5\": the elements are integers"},
        {"const uint8_t t[] = {0x1P-3};", ":1: floating constant \"0x1P-3\": the elements are integers"},
        {"const uint8_t t[] = {08};", ":1: invalid digit in octal constant \"08\""},
        {"const uint8_t t[] = {019};", ":1: invalid digit in octal constant \"019\""},
        {"const uint8_t t[] = {0x};", ":1: invalid integer constant \"0x\""},
        {"const uint8_t t[] = {12abc};", ":1: invalid integer constant \"12abc\""},
        {"const uint8_t t[] = {1lL};", ":1: invalid integer constant \"1lL\""},
        {"const uint8_t t[] = {1uu};", ":1: invalid integer constant \"1uu\""},
        {"const uint8_t t[] = {1lll};", ":1: invalid integer constant \"1lll\""},
        {"const uint8_t t[] = {B111111111};", ":1: " + unresolved("B111111111")},
        {"const uint8_t t[] = {B2};", ":1: " + unresolved("B2")},
        {"const uint64_t t[] = {18446744073709551615};",
         ":1: integer constant \"18446744073709551615\" is too large for long long: write it with a u suffix"},
        {"const uint64_t t[] = {0x10000000000000000};",
         ":1: integer constant \"0x10000000000000000\" is too large for any integer type"},
        {"const uint64_t t[] = {02000000000000000000000};",
         ":1: integer constant \"02000000000000000000000\" is too large for any integer type"},
        {"const uint64_t t[] = {18446744073709551616u};",
         ":1: integer constant \"18446744073709551616u\" is too large for any integer type"},
        {"const uint64_t t[] = {0b11111111111111111111111111111111111111111111111111111111111111111};",
         ":1: integer constant \"0b11111111111111111111111111111111111111...\" is too large for any integer type"},
        {"const uint8_t t[] = {32767 + 1};", ":1: the value of 32767 (0x7fff) + 1 overflows int" + wider},
        {"const uint8_t t[] = {-32767 - 2};", ":1: the value of -32767 - 2 overflows int" + wider},
        {"const long t[] = {-(-2147483647L - 1)};", ":1: the value of -(-2147483648) overflows long"},
        {"const uint8_t t[] = {200 * 200};", ":1: the value of 200 (0xc8) * 200 (0xc8) overflows int" + wider},
        {"const long t[] = {-3 * 10923};", ":1: the value of -3 * 10923 (0x2aab) overflows int" + wider},
        {"const long long t[] = {4294967296 * 4294967297};",
         ":1: the value of 4294967296 (0x100000000) * 4294967297 (0x100000001) overflows long long"},
        {"const int t[] = {(-32767 - 1) % -1};", ":1: the value of -32768 % -1 overflows int" + wider},
        {"const int t[] = {(-32767 - 1) / -1};", ":1: the value of -32768 / -1 overflows int" + wider},
        {"const uint8_t t[] = {1 / 0};", ":1: division by zero"},
        {"const uint8_t t[] = {1 % (2 - 2)};", ":1: division by zero"},
        {"const uint8_t t[] = {1 << 16};", ":1: shift by 16 (0x10) is outside 0 to 15 for int"},
        {"const uint8_t t[] = {1 >> -1};", ":1: shift by -1 is outside 0 to 15 for int"},
        {"const long t[] = {3 << 15};", ":1: the value of 3 << 15 overflows int" + wider},
        {"const uint8_t t[] = {(-20000 << 1) & 0};", ":1: the value of -20000 << 1 overflows int" + wider},
        {"const uint8_t t[] = {(float)1};", ":1: cast to float: a value of the table must be an integer"},
        {"const uint8_t t[] = {(char *)1};", ":1: cast to a pointer: a value of the table must be an integer"},
        {"const uint8_t t[] = {(uint8_t[2])1};", ":1: cast to an array type: a value of the table must be an integer"},
        {"enum E { A };\nconst uint8_t t[] = {(enum E)1};",
         ":2: cast to enum E: a value of the table must be an integer"},
        {"const uint8_t t[] = {(1};", ":1: expected \")\", found \"}\""},
        {"const uint8_t t[] = {" + std::string(257, '(') + "1" + std::string(257, ')') + "};",
         ":1: expression nested more than 256 deep"},
        {"const uint8_t t[] = {" + std::string(100'000, '(') + "1};", ":1: expression nested more than 256 deep"},
        {"const uint8_t t[] = {" + std::string(100'000, '~') + "1};", ":1: expression nested more than 256 deep"},
        {"const uint8_t t[] = " + std::string(68, '{') + "1" + std::string(68, '}') + ";",
         ":1: braces around an element of \"t\" nested more than 64 deep"},
        {"const uint8_t t[] = {" + std::string(100'000, '{') + "1};",
         ":1: braces around an element of \"t\" nested more than 64 deep"},
        {"const char t[][2] = {'a', \"b\"};", ":1: string literal \"\\\"b\\\"\" where a value is expected"},
    });
}

// The preprocessor as a compiler runs it: conditionals evaluated, function-like
// macros expanded, -D and -U before the first line, and the shapes real files have.
TEST(CReader, PreprocessesConditionals) {
    // A name that the file does not define must be settled with -D or -U only when it changes the
    // array. With NARROW as the condition of the element type, -D gives 01 02 and -U gives 01 00
    // 02 00. A name that the file defines somewhere, or one that only wraps other code, needs
    // neither. A macro's body is read at its use: W stands for V, and once V is 6 the table holds
    // 06, although W was defined while V was 5.
    expect_reads({
        // conditionals, in and around declarations and the initializer
        {"#ifdef NARROW\ntypedef uint8_t px;\n#else\ntypedef uint16_t px;\n#endif\nconst px t[] = {1, 2};",
         "01 02",
         {"-D", "NARROW"}},
        {"#ifdef NARROW\ntypedef uint8_t px;\n#else\ntypedef uint16_t px;\n#endif\nconst px t[] = {1, 2};",
         "01 00 02 00",
         {"-U", "NARROW"}},
        // a default the file gives, read as the compiler reads it where no quoted #include may define it first
        {"#include \"config.h\"\n#ifndef ROWS\n#define ROWS 2\n#endif\nconst uint8_t t[ROWS] = {1};",
         "01 00 00 00",
         {"-D", "ROWS=4"}},
        {"#include \"config.h\"\n#ifndef ROWS\n#define ROWS 2\n#endif\nconst uint8_t t[ROWS] = {1};",
         "01 00",
         {"-U", "ROWS"}},
        {"#ifndef ROWS\n#define ROWS 2\n#endif\n#include \"config.h\"\nconst uint8_t t[ROWS] = {1};", "01 00"},
        {"#include <config.h>\n#ifndef ROWS\n#define ROWS 2\n#endif\nconst uint8_t t[ROWS] = {1};", "01 00"},
        {"const uint8_t t[] = {\n1,\n#ifdef BIG\n2,\n#endif\n3};", "01 02 03", {"-DBIG"}},
        {"1,\n#ifdef BIG\n0x02,\n#endif\n3", "01 03", {"-U", "BIG"}},
        {"#define L 2\nconst uint8_t t[] = {\n#if L == 1\n1\n#elif L == 2\n2\n#else\n3\n#endif\n};", "02"},
        {"const uint8_t t[] = {\n#if 0\n1,\n#if 1\n2,\n#endif\n#elif defined L || !defined(M) && 1\n3,\n#endif\n4};",
         "03 04",
         {"-U", "L", "-UM"}},
        {"#define A 1\nconst uint8_t t[] = {\n#ifdef B\n1\n#elifdef A\n2\n#endif\n};", "02", {"-U", "B"}},
        {"#define A 1\nconst uint8_t t[] = {\n#ifndef A\n1\n#elifndef B\n2\n#endif\n};", "02", {"-U", "B"}},
        {"#define N\nconst uint8_t t[] = {\n#if defined(N) && defined N && !defined(M)\n1,\n#endif\n2};",
         "01 02",
         {"-U", "M"}},
        // what a group skips, or a branch after the one taken, is not evaluated
        {"#if 1\n#elif 1 / 0\n#endif\n#if 0\n#if 1 / 0\n#elif 1 / 0\n#endif\n#elif 1\nconst uint8_t t[] = {1};\n#endif",
         "01"},
        // names the file defines anywhere: an include guard, a default under #ifndef
        {"#ifndef FONT_H\n#define FONT_H\n#ifndef GLYPHS\n#define GLYPHS 3\n#endif\nconst uint8_t t[GLYPHS] = "
         "{1};\n#endif",
         "01 00 00"},
        {"#ifndef GLYPHS\n#define GLYPHS 3\n#endif\nconst uint8_t t[GLYPHS] = {1};", "01 00", {"-DGLYPHS=2"}},
        {"const uint8_t t[] = {\n#ifdef LATER\n1,\n#endif\n2};\n#if 0\nit's\n#endif\n#define LATER 1\n", "02"},
        {"#define N 1\n#undef N\nconst uint8_t t[] = {\n#ifdef N\n1,\n#endif\n2};", "02"},
        {"#if 0\n#define N 1\n#endif\nconst uint8_t t[] = {\n#ifdef N\n1,\n#endif\n2};", "02"},
        {"#ifdef BIG\n#define N 4\n#endif\n#define N 2\nconst uint8_t t[] = {N};", "02"},
        {"#define V 5\n#define W V\nconst uint8_t a[] = {W};\n#undef V\n#define V 6\nconst uint8_t t[] = {W};",
         "06",
         {"--array", "t"}},
        // conditionals that decide nothing about the array
        {"#ifdef __cplusplus\nextern \"C\" {\n#endif\nconst uint8_t t[] = {1};\n#ifdef __cplusplus\n}\n#endif", "01"},
        {"#ifdef __AVR__\n#include <avr/pgmspace.h>\n#else\n#define PROGMEM\n#endif\n"
         "const uint8_t PROGMEM t[] = {1};\nconst uint8_t u[] PROGMEM = {2};",
         "01",
         {"--array", "t"}},
        {"#ifdef __AVR__\n#define PROGMEM __attribute__((__progmem__))\n#else\n#define PROGMEM\n#endif\n"
         "const uint8_t PROGMEM t[] = {1};",
         "01"},
        {"#define V 1\n#ifdef BIG\n#define V 1\n#endif\nconst uint8_t t[] = {V};", "01"},
        {"#define N 3\n#ifdef BIG\n#error N is too small\n#endif\nconst uint8_t t[] = {N};", "03"},
        {"#define V 7\n#ifndef BIG\nconst uint8_t a[] = {V};\n#endif\nconst uint8_t t[] = {V};",
         "07",
         {"--array", "t"}},
        // a skipped group is not read as C: an apostrophe there is only a character
        {"#ifdef BIG\n#define NOTE don't\nit's\n#endif\nconst uint8_t t[] = {1};", "01"},
        {"#if LV_VERSION_CHECK(8, 0, 0)\nstatic const lv_font_dsc_t dsc = {\n#else\nstatic lv_font_dsc_t dsc = "
         "{\n#endif\n"
         "  .bitmap = t,\n};\nstatic const uint8_t t[] = {5};",
         "05"},
    });
}

// #if has its own arithmetic, in 64 bits and apart from AVR's int. Most cases are one long
// condition joined by &&, so each part has to hold for the first value to appear. When such a case
// fails, the parts have to be tried one by one to find the wrong one.
TEST(CReader, EvaluatesIfAsACompilerDoes) {
    // Each term is a conditional in parentheses that gives 1, so the sum is 300. The expression
    // has thousands of tokens but hardly any depth, which shows that the nesting limit counts open
    // levels and is given back after each term.
    std::string long_sum;  // long, but not deep
    for (int i = 0; i < 300; ++i) long_sum += "(0 ? 0 : 1) + ";
    // 0x100 - 0xFFFF is 256 - 65535 = -65279 here and so below zero. With AVR's unsigned int it
    // would wrap to 257, and the 1 would be missing. 1 << 1 + 1 is 4 because the sum goes first.
    // An undefined name counts as 0 even with arguments after it, so F((1)) + 1 is 1 under -U F.
    // 255 parentheses are taken, and 256 are refused in RefusesMacrosThatCRefusesAndRunawayOnes.
    expect_reads({
        // #if in intmax_t and uintmax_t, short-circuit, ?:, character constants
        {"const uint8_t t[] = {\n#if 0x7fffffffffffffff > 0 && -1 > 0u && (0 && 1 / 0) == 0 && 'A' == "
         "65\n1\n#endif\n};",
         "01"},
        {"const uint8_t t[] = {\n#if (2 > 1 ? 3 : 1 / 0) == 3 && (1 || 1 % 0) && ~0 == -1 && (-8 >> 1) == "
         "-4\n1\n#endif\n};",
         "01"},
        // in #if an integer is an intmax_t whatever AVR's int holds: 0x8000 to 0xFFFF are
        // signed there, a u suffix or a value past INTMAX_MAX makes a uintmax_t
        {"const uint8_t t[] = {\n#if 0x100 - 0xFFFF < 0\n1,\n#endif\n2};", "01 02"},
        {"const uint8_t t[] = {\n#if -0x8000 < 0 && 0x7fff + 1 == 32768 && 40000 * 40000 == 1600000000 && "
         "(0xFFFF << 16) > 0 && 0x10000 - 0xFFFFFFFF < 0 && 0x100 - 0xFFFFu > 0 && 0xFFFFL - 0x10000 < 0 && "
         "0x8000000000000000 - 1 > 0 && '\\xff' - 256 < 0 && (0 ? 0x8000 : -1) < 0\n1,\n#endif\n2};",
         "01 02"},
        // #if's precedence (== below <, * above +) and intmax_t's edges
        {"const uint8_t t[] = {\n#if 2 == 2 < 3 || 1 + 2 * 3 != 7\n1,\n#endif\n2};", "02"},
        {"const uint8_t t[] = {\n#if (1 || 0 && 0) == 1 && (0 && 0 | 1) == 0 && (1 | 1 ^ 1) == 1 && (1 ^ 1 & 0) == 1 "
         "&& (2 & 2 == 2) == 0 && (2 & 3 != 3) == 0 && (1 != 2 < 3) == 0 && (1 == 2 > 1) == 1 && (2 == 1 <= 2) == 0 "
         "&& (2 == 2 >= 1) == 0 && (1 < 1 << 1) == 1 && (3 > 1 << 1) == 1 && (2 <= 1 << 1) == 1 && (2 >= 1 << 2) == 0 "
         "&& (1 < 4 >> 1) == 1 && (1 << 1 + 1) == 4 && (16 >> 1 + 1) == 4 && (1 << 3 - 1) == 4 && 8 - 4 / 2 == 6 && "
         "7 - 5 % 3 == 5 && 8 / 2 * 2 == 8 && 2 * 3 / 2 == 3 && 2 * 3 % 4 == 2 && 8 - 2 - 1 == 5 && "
         "(1 ? 2 : 0 ? 3 : 4) == 2\n1,\n#endif\n2};",
         "01 02"},
        {"const uint8_t t[] = {\n#if (0x3fffffffffffffff << 1) == 0x7ffffffffffffffe && -0x8000000000000000 == "
         "0x8000000000000000\n1,\n#endif\n2};",
         "01 02"},
        {"const uint8_t t[] = {\n#if (0 << 63) == 0 && (-1 << 0) == -1 && (0 >> 1) == 0 && (-1 >> 63) == -1 && "
         "(0xffffffffffffffff >> 60) == 15 && -0x4000000000000000 * 2 == -0x7fffffffffffffff - 1 && "
         "0x7ffffffffffffffe - -1 == 0x7fffffffffffffff && -7 / 2 == -3 && -7 % 2 == -1 && 7u / 2 == 3 && "
         "7u % 4 == 3 && (1 ? 2 : 3u) - 3 > 0 && (0 ? 1 / 0 : 2) == 2 && !(1u > 1) && 1u <= 1 && !(1u < 1) && "
         "1u >= 1 && !(-1 > -1) && -1 >= -1 && -1 <= -1 && !(-1 < -1) && F((1)) + 1 == 1 && 1u + 2 == 3 && "
         "5u - 7 == 0xfffffffffffffffe && 3u * 5 == 15 && 0x100000000 + 0x100000000 == 0x200000000 && "
         "-0x7fffffffffffffff + -1 < 0 && "
         "!0u - 2 < 0 && (1u && 1) - 2 < 0 && (0 || 1u) - 2 < 0 && (1u == 1) - 2 < 0 && (1u < 2u) - 2 < 0 && "
         "~0u > 0 && ~0 < 0 && -1u > 0 && +1u - 2 > 0 && 1u << 63 > 0 && (0x8000000000000000 >> 63) - 2 > 0 && "
         "-2 * 3 < 0 && 2 * -3 == -6 && (6 ^ 3) == 5 && (6 & 3) == 2 && (6 | 3) == 7\n1,\n#endif\n2};",
         "01 02",
         {"-U", "F"}},
        {"const uint8_t t[] = {\n#if " + long_sum + "0 == 300\n1,\n#endif\n2};", "01 02"},
        {"const uint8_t t[] = {\n#if " + std::string(255, '(') + "1" + std::string(255, ')') + "\n1,\n#endif\n2};",
         "01 02"},
        // what short-circuit skips is not evaluated: a zero divisor, a shift past the width
        {"const uint8_t t[] = {\n#if (0 && 1 << 64) || (1 || 1 >> -1) && (1 ? 1 : 1 / 0)\n1,\n#endif\n2};", "01 02"},
        // #else and #elif nested in a skipped group belong to it: none is taken, none evaluated
        {"const uint8_t t[] = {\n#if 0\n#if 1\n3,\n#elif 1 / 0\n4,\n#else\n5,\n#endif\n#ifdef N\n#else\n6,\n#endif\n"
         "#else\n1,\n#endif\n2};",
         "01 02"},
        {"const uint8_t t[] = {\n#ifdef N\n#if 0\n#elif 1\n3,\n#else\n4,\n#endif\n#elif 1\n1,\n#endif\n2};",
         "01 02",
         {"-UN"}},
        // "defined" that a macro makes is the operator, its name not expanded
        {"#define HAS_BIG defined(BIG)\n#define HAS(x) defined x\nconst uint8_t t[] = {\n#if HAS_BIG\n1,\n#endif\n"
         "#if HAS(SMALL) || !HAS(N)\n2,\n#endif\n3};",
         "01 02 03",
         {"-DBIG=0", "-USMALL", "-UN"}},
        // a "defined" that a macro gives, used twice: its name is not lost the second time
        {"#define HAS defined(BIG) || 1\n#if HAS\n#endif\nconst uint8_t t[] = {\n#if HAS\n1,\n#endif\n2};",
         "01 02",
         {"-U", "BIG"}},
    });
}

// C's short-circuit decides what an undefined name may change: the side of || and &&
// that the other decides, and the branch of ?: not taken, need no -D or -U.
TEST(CReader, ReadsConditionalsThatOneSideDecides) {
    const std::string file =
        "const uint8_t t[] = {\n#if defined(A) || defined(B)\n1,\n#endif\n#if X && Y\n2,\n"
        "#endif\n#if !X ? 3 : Y\n3,\n#endif\n4};";
    // With A defined and X = 0, the first condition holds without B, X && Y is false without Y,
    // and !X ? 3 : Y is 3. That gives 01 03 04 with nothing known about B or Y. With X = 1 and Y =
    // 1 the last condition takes Y, which is 1, and all four values appear.
    expect_reads({
        {file, "01 03 04", {"-D", "A", "-D", "X=0"}},
        {file, "01 03 04", {"-D", "B", "-D", "X=0"}},  // the right side decides by itself
        {file, "01 02 03 04", {"-D", "A", "-D", "X=1", "-D", "Y=1"}},
        {"#define HAS(x) defined(x)\nconst uint8_t t[] = {\n#if !HAS(NONE) && 0 || 1\n1,\n#endif\n2};", "01 02"},
    });
    // Here the line is a parameter, because the cases differ in which of the file's conditions
    // stays open. The text must match what the tool says for a single undefined name, down to the
    // parenthesis at the end.
    const auto decides = [](const std::string& name, int line) {
        return ":" + std::to_string(line) + ": \"" + name + "\" decides which values \"t\" holds, but the file does " +
               "not define it: give -D " + name + "[=VALUE], or -U " + name +
               " to read it as undefined (or preprocess it first, e.g. gcc -E -P)";
    };
    expect_refusals({
        {file, decides("A", 2), {"-D", "X=0"}},
        {file, decides("Y", 5), {"-D", "A", "-D", "X=1"}},
        {file, decides("X", 5), {"-D", "A", "-D", "Y=1"}},
        {"const uint8_t t[] = {\n#if 1 && (N || 0)\n1,\n#endif\n2};", decides("N", 2)},
    });
}

// Options are applied in the order given, before the file's first line: -D N followed by -U N
// leaves N undefined. A -D without a value stands for 1, and one with parameters defines a macro
// that can be called, so F(a,b)=a+b turns F(1, 2) into 3.
TEST(CReader, TakesDAndUAsACompilerDoes) {
    expect_reads({
        // -D and -U as a compiler takes them
        {"const uint8_t t[] = {N, F(1, 2)};", "04 03", {"-DN=4", "-D", "F(a,b)=a+b"}},
        {"const uint8_t t[] = {N};", "01", {"-D", "N"}},
        {"const uint8_t t[] = {\n#ifdef N\n1,\n#endif\n2};", "02", {"-D", "N", "-U", "N"}},
    });
    // A -D that C refuses is named as the line it stands for.
    const struct {
        // The text after -D and the reason expected for it. The loop puts the define into the
        // expected message unchanged, so entries should hold only characters that the tool shows
        // without an escape.
        std::string define;
        std::string err;  // after "An exception occured: -D \"DEFINE\":1: "
    } refused_defines[] = {
        {"P(a)=## a", "#define \"P\": \"##\" cannot stand at either end of its replacement"},
        {"F(__VA_OPT__,...)=# __VA_OPT__ (x)", "#define \"F\": a parameter cannot be named __VA_OPT__"},
        {"F(a,a)=a", "#define \"F\": parameter \"a\" is named twice"},
        {"F(...)=__VA_OPT__(", "#define \"F\": __VA_OPT__( without \")\""},
        {"defined=1", "#define \"defined\": a macro cannot be named defined"},
        {"__VA_ARGS__=1", "#define \"__VA_ARGS__\": a macro cannot be named __VA_ARGS__"},
    };
    for (const auto& row : refused_defines) {
        const Converted out = convert("const char *t[] = {F(1, 2)};\nconst uint8_t u[] = {P(1)};", {"-D", row.define});
        EXPECT_EQ(out.run.status, failed);
        EXPECT_EQ(out.run.err, lines("An exception occured: -D \"" + row.define + "\":1: " + row.err + "\n"));
    }
}

TEST(CReader, ExpandsFunctionLikeMacros) {
    // 129 calls inside each other are the deepest that can be read, as the outermost arguments
    // count from zero against the limit of 128. One more, 130, is refused in
    // RefusesMacrosThatCRefusesAndRunawayOnes.
    std::string nested_calls;  // as deep as arguments may nest
    for (int i = 0; i < 129; ++i) nested_calls += "F(";
    // An argument next to ## is pasted as written: CAT(N, 1) makes N1 and so 7, where expanding N
    // first would give 51. Elsewhere it is expanded before it is put in, so CALL(PAIR) hands two
    // arguments to SECOND and gives 2. In L(1, 0) the optional part makes 11 and the second paste
    // 112 = 0x70, while L(3) has no optional part and gives 2. C3(1, 2 + 3, 4) pastes only at the
    // ends, 12 + 34 = 46 = 0x2e.
    expect_reads({
        // function-like macros: around declarators and types, among the values
        {"#define FLASH(x) x\nconst uint8_t FLASH(shiftTable8)[] = {1};", "01"},
        {"const uint8_t FLASH(shiftTable8)[] = {1};", "01", {"-D", "FLASH(x)=x"}},
        {"FLASH_STORAGE(uint8_t t[]) = {1};\nconst uint8_t u[] = {2};", "02", {"--array", "u"}},
        {"#define CONSTTABLE_STORAGE(t) const t\nCONSTTABLE_STORAGE(int8_t) x[] = {-1};", "ff"},
        {"#define t(x) x\nconst uint8_t t[] = {1, 2};", "01 02"},
        {"#define Z() 5\n#define F(x) 1 x\nconst uint8_t t[] = {Z(), F()};", "05 01"},
        // parameters looked up by name: in any order, one a part of another's name
        {"#define F(b, a, ab, ba, ...) ba, ab, a, b, __VA_ARGS__\nconst uint8_t t[] = {F(1, 2, 3, 4, 5)};",
         "04 03 02 01 05"},
        {"#define F(x) (x + 1)\n#define G F\nconst uint8_t t[] = {G(1), G(2)};", "02 03"},
        {"#define EMPTY\nconst uint8_t t[] = {EMPTY 1, 2 EMPTY};", "01 02"},
        {"#define SEGMENT_VARIABLE(name, vartype, seg) vartype seg name\n#define U8 unsigned char\n"
         "SEGMENT_VARIABLE(font[][2], U8, SEG_CODE) = {{1, 2}};",
         "01 02"},
        {"#define bits2bytes(a, b, c, d, e, f, g, h) ((a << 7) | (b << 6) | (c << 5) | (d << 4) | (e << 3) | (f << 2) "
         "| "
         "(g << 1) | h)\nconst uint8_t t[] = {bits2bytes(1, 0, 1, 0, 0, 0, 0, 1)};",
         "a1"},
        // #, ##, __VA_ARGS__, __VA_OPT__, rescanning, no expansion inside itself
        {"#define S(x) #x\nconst char t[] = S( a  \"b\" );", "61 20 22 62 22 00"},
        {"#define S(x) #x\nconst char t[] = S(a+b  '\"' -c '\\\\');",
         "61 2b 62 20 27 22 27 20 2d 63 20 27 5c 5c 27 00"},
        {"#define J(a, b) #b #a\nconst char t[] = J(x, y);", "79 78 00"},
        {"#define PAIR 1, 2\n#define SECOND(a, b) b\n#define CALL(x) SECOND(x)\nconst uint8_t t[] = {CALL(PAIR)};",
         "02"},
        {"#define N 5\n#define N1 7\n#define CAT(a, b) a ## b\nconst uint8_t t[] = {CAT(N, 1)};", "07"},
        {"#define L(a, ...) __VA_OPT__(a ## 1) ## 2\nconst uint8_t t[] = {L(1, 0), L(3)};", "70 02"},
        {"#define CAT(a, b) a ## b\n#define HEX(d) CAT(0x, d)\nconst uint8_t t[] = {HEX(1f), CAT(, 7), CAT(8, )};",
         "1f 07 08"},
        {"#define L(a, ...) a __VA_OPT__(,) __VA_ARGS__\nconst uint8_t t[] = {L(1), L(2, 3, 4)};", "01 02 03 04"},
        {"#define L(...) __VA_OPT__(1,) __VA_OPT__(2,) 3\nconst uint8_t t[] = {L(x), L()};", "01 02 03 03"},
        {"#define F(...) __VA_OPT__((1) +) __VA_OPT__(1 +) 2\nconst uint8_t t[] = {F(x), F()};", "04 02"},
        {"#define F(...) #__VA_ARGS__\nconst char t[] = F(2, 3);", "32 2c 20 33 00"},
        {"#define G(x, ...) x ## __VA_ARGS__\nconst uint8_t t[] = {G(1), G(1, 2), G(, 3)};", "01 0c 03"},
        {"#define f(x) x + 1\n#define g f\n#define h(x) g(x)\nconst uint8_t t[] = {h(h(2))};", "04"},
        {"#define AB 5\n#define J(a, b) a ## b\nconst uint8_t t[] = {J(A, B), J(0x, 12)};", "05 12"},
        {"#define V 0x ## 1f\nconst uint8_t t[] = {V, V};", "1f 1f"},
        {"#define U(s) u8 ## s\nconst char t[] = U(\"ab\");", "61 62 00"},
        // a chain of ##, made whole before it is read, up to an operand of more than one token
        {"#define C3(a, b, c) a ## b ## c\n#define xyz 7\nconst uint8_t t[] = {C3(x, y, z), C3(0x, 1, f), C3(1, 2 + 3, "
         "4), "
         "C3(, , 5)};",
         "07 1f 2e 05"},
        {"#define F(x) x\nconst uint8_t t[] = {" + nested_calls + "1" + std::string(129, ')') + "};", "01"},
        {macro_chain(65535), "01"},
        {"#define foo foo + 1\n#define bar(x) x\nconst uint8_t t[] = {\n#if bar(foo) == 1\n1,\n#endif\n2};", "01 02"},
        // a macro that gives its argument, around each value: spaces, lines, macros,
        // expressions, # and ## bodies, a redefinition among the values
        {"#define V(x) x\n#define N 3\nconst uint8_t t[] = {V(1), V(0x2f), V( 4 ) , V\t(5),\nV(\n6), V(N), "
         "V(V(7)), V(8) + 1, V(010), V(9u), V(10) /* c */, 11, V(0XfF), V((12)), V(13)};",
         "01 2f 04 05 06 03 07 09 08 09 0a 0b ff 0c 0d"},
        {"#define P(x) (x)\n#define W(x) x ## 1\nconst int8_t t[] = {P(1), W(2), P(0xff), W(0x), P(0x80), P(4), 5, 6};",
         "01 15 ff 01 80 04 05 06"},
        {"#define V(x) x\nconst uint8_t t[] = {V(1), V(2), V(3),\n#undef V\n#define V(x) x + 1\nV(4), V(5), V(6), "
         "V(7)};",
         "01 02 03 05 06 07 08"},
        {"#define V(x) x\nconst uint8_t t[] = {V(0x01), V(0x02), V(0x3f) + 1, V(0x04), V(0x05), V(0x06), 7};",
         "01 02 40 04 05 06 07"},
        {"#define V(x) (x) + 1\nconst uint8_t t[] = {V(0x05), V(0x06), V(7), 8, 9, 10, 11};", "06 07 08 08 09 0a 0b"},
        {"#define AA(x) x\n#define AB(x) x + 1\nconst uint8_t t[] = {AA(0x01), AA(0x02), AB(0x05), AA(0x04), AA(0x05), "
         "AA(0x06), 7};",
         "01 02 06 04 05 06 07"},
        {"#define V(x) x\nconst uint8_t t[] = {V(1), V(\n#define N 4\nN), V(\n#define V(x) x\n3), V\n#undef V\n"
         "#define V(x) x + 1\n(4)};",
         "01 04 03 05"},
    });
}

TEST(CReader, GivesEachMacroUseABudgetOfItsOwn) {
    // 200,000 uses of a macro that gives 1+0. Counted as one expansion they would be too many, and
    // the case passes only when the count starts again for each use.
    std::string many_calls;
    for (int i = 0; i < 200000; ++i) many_calls += "F(1),";
    // Each Bk is two copies of the one before it, joined by a plus sign: B1 is 1+1 and B2 is
    // 1+1+1+1. B18 ends up as 262,144 ones with 262,143 plus signs between them, 524,287 tokens,
    // about half of the 1,048,576 that a use may make.
    std::string sums = "#define B0 1\n";  // B18 is 2^18 ones: near the bound of a use
    for (int k = 1; k <= 18; ++k)
        sums += "#define B" + std::to_string(k) + " B" + std::to_string(k - 1) + "+B" + std::to_string(k - 1) + "\n";
    // In the second case B18 is used three times, twice in a and once in the #if, which together
    // would pass the limit for one use. The array a is defined but not chosen, so its sum, too
    // large for an int, is not worked out. The #if does work it out, in 64 bits.
    expect_reads({
        // each use's budget starts afresh: 200,000 uses, more than one use may make
        {"#define F(x) x+0\nconst uint8_t t[] = {" + many_calls + "};", hex_bytes(std::vector<long long>(200000, 1))},
        // and so has each use in a conditional
        {sums + "const uint8_t a[] = {B18 - B18 + 1};\nconst uint8_t t[] = {\n#if B18 > 0\n1,\n#endif\n2};",
         "01 02",
         {"--array", "t"}},
    });
}

// A redefinition is followed and not refused, because compilers follow it too. The comparison is
// of tokens, not of text: other spacing or a comment in the body makes no difference, but F(a) a
// and F(b) b differ although they do the same. Each row is run twice, the second time with
// --strict added.
TEST(CReader, RedefinedMacrosWarnAndHoldFromThereOn) {
    // A definition again, different, of what -D or the file defined holds from there on,
    // as with compilers, with a warning naming both; --strict refuses it. The same
    // tokens again change nothing. A -D value ends at a line end, with a warning too.
    const struct {
        // err is the complete text expected on standard error, and an empty one says that the
        // redefinition goes unmentioned. It also decides what the run with --strict has to return.
        std::string source;
        std::vector<std::string> args;
        std::string bytes;
        std::string err;
    } redefinitions[] = {
        {"#define N 5\nconst uint8_t t[] = {N};",
         {"-D", "N=4"},
         "05",
         "in.c:1: warning: macro \"N\" of -D \"N=4\" is defined again by the file; the file's definition holds from "
         "here on\n"},
        {"#define N (1)\nconst uint8_t t[] = {N,\n#define N (2)\nN};",
         {},
         "01 02",
         "in.c:3: warning: macro \"N\" of line 1 is defined again, differently; this definition holds from here on\n"},
        {"#define F(a) a\n#define F(b) b\nconst uint8_t t[] = {F(1)};",
         {},
         "01",
         "in.c:2: warning: macro \"F\" of line 1 is defined again, differently; this definition holds from here on\n"},
        {"#define N (1)\n#define  N  ( 1 )  /* again */\n#define F(a) a+1\n#define F( a ) a + 1\n"
         "const uint8_t t[] = {N, F(1)};",
         {},
         "01 02",
         ""},
        {"#define N 4\nconst uint8_t t[] = {N};", {"-DN=4"}, "04", ""},
        // emptied for good: the branches that name it again decide nothing
        {"#define E short\n#define E\n#ifdef W\n#define F E\n#else\n#define F E\n#endif\nconst uint8_t F t[] = {1};",
         {},
         "01",
         "in.c:2: warning: macro \"E\" of line 1 is defined again, differently; this definition holds from here on\n"},
        {"#define N 1 + 1\n#define N 1 + 2\nconst uint8_t t[] = {N};",
         {},
         "03",
         "in.c:2: warning: macro \"N\" of line 1 is defined again, differently; this definition holds from here on\n"},
        {"const uint8_t t[] = {A, F(2)};",
         {"-D", "A=1\n+1", "-D", "F(x)=x\n+1\n"},
         "01 02",
         "in.c: warning: the value of -D \"A=1\\x0a+1\" ends at its line end, as compilers end it: read as -D \"A=1\" "
         "(and 1 more)\n"},
    };
    // With N as (1), then used, then redefined as (2) and used again, the bytes are 01 02: the
    // first use keeps the old body. A refused run leaves the bytes empty, so the first check
    // covers the status as well.
    for (const auto& row : redefinitions) {
        const Converted warned = convert(row.source, row.args);
        EXPECT_EQ(warned.bytes, row.bytes) << row.source;
        EXPECT_EQ(warned.run.err, lines(row.err)) << row.source;
        std::vector<std::string> strict = row.args;
        strict.emplace_back("--strict");
        // Whatever warns must fail with --strict, and what does not warn must pass. Deriving the
        // status from err keeps a row from contradicting itself.
        EXPECT_EQ(convert(row.source, strict).run.status, row.err.empty() ? 0 : failed) << row.source;
    }
}

// What the file depends on and does not say, and what C itself refuses: one line,
// the old output kept.
TEST(CReader, RefusesWhatAnUndefinedNameDecides) {
    const auto decides = [](const std::string& name, const std::string& array) {
        // Takes the array's name as well, because the cases use several, and "the list" where
        // there is no declaration. It gives no line, so a case writes the number in front.
        return "\"" + name + "\" decides which values \"" + array +
               "\" holds, but the file does not define it: give -D " + name + "[=VALUE], or -U " + name +
               " to read it as undefined (or preprocess it first, e.g. gcc -E -P)";
    };
    // The text for a file in which too many undefined names were met to keep them apart. The last
    // piece is made a std::string so that + can join it to the literals before it.
    const std::string too_many =
        "here the conditionals reach 32767 names that the file does not define, too many to tell which one decides "
        "which values \"t\" holds: " +
        std::string(preprocess_first_text);
    // N1 ... N(count - 1) decide nothing, N(count) the values of t.
    const auto undecided_names = [](int count) {
        std::string text;
        for (int i = 1; i < count; ++i) text += "#ifdef N" + std::to_string(i) + "\n#endif\n";
        return text + "const uint8_t t[] = {\n#ifdef N" + std::to_string(count) + "\n1,\n#endif\n2};";
    };
    expect_refusals({
        // an undefined name decides the values, the type, a dimension, the list
        {"#ifdef BIG\nconst uint8_t t[] = {1};\n#else\nconst uint8_t t[] = {2};\n#endif", ":1: " + decides("BIG", "t")},
        // a default after a quoted #include, whose header may define the name first
        {"#include \"config.h\"\n#ifndef ROWS\n#define ROWS 2\n#endif\nconst uint8_t t[ROWS] = {1};",
         ":2: \"ROWS\" decides which values \"t\" holds, and the header \"config.h\" that the file includes before it "
         "may define it: give -D ROWS[=VALUE], or -U ROWS to read it as undefined (or preprocess it first, e.g. gcc -E "
         "-P)"},
        {"const uint8_t t[] = {\n1,\n#ifdef BIG\n2,\n#endif\n};", ":3: " + decides("BIG", "t")},
        // in a member skipped on the way to the chosen one, which is then not given
        {"struct s { uint8_t a[2]; uint8_t b[2]; };\nconst struct s v = {{1,\n#ifdef X\n2\n#endif\n}};",
         ":3: " + decides("X", "v.b"),
         {"--array", "v.b"}},
        {"const uint8_t t[] = {\n#if LEVEL > 2\n1,\n#endif\n2};", ":2: " + decides("LEVEL", "t")},
        {"#ifdef BIG\n#define N 4\n#endif\nconst unsigned char t[] = {1, 2, N};", ":1: " + decides("BIG", "t")},
        {"const uint8_t t[] = {\n#if 0\n1,\n#elif BIG\n2,\n#endif\n3};", ":4: " + decides("BIG", "t")},
        // a macro that gives its argument, redefined under an undefined name, around the values
        {"#define V(x) x\n#ifdef BIG\n#undef V\n#define V(x) x + 1\n#endif\nconst uint8_t t[] = {0, V(1), V(2), V(3), "
         "V(4), V(5), V(6), 7};\n",
         ":2: " + decides("BIG", "t")},
        // through an argument that is expanded, then stringized: "U" or "5"
        {"#ifdef BIG\n#define U 5\n#endif\n#define S(x) #x\n#define T(x) S(x)\nconst char s[] = T(U);",
         ":1: " + decides("BIG", "s")},
        {"#ifdef FIRST\n#endif\n#ifdef BIG\n#define N 4\n#endif\nconst uint8_t t[] = {N};",
         ":3: " + decides("BIG", "t")},
        {"#ifndef BIG\n#define M 1\n#endif\nconst uint8_t t[] = {\n#ifdef M\n1,\n#endif\n2};",
         ":1: " + decides("BIG", "t")},
        {"#define N 3\n#ifdef BIG\n#undef N\n#endif\nconst uint8_t t[] = {N};", ":2: " + decides("BIG", "t")},
        {"#define N 3\n#ifndef BIG\n#undef N\n#endif\nconst uint8_t t[] = {N};", ":2: " + decides("BIG", "t")},
        {"#define V 1\n#ifdef BIG\n#define V 2\n#endif\nconst uint8_t t[] = {V};", ":2: " + decides("BIG", "t")},
        {"#define V 1 + 1\n#ifdef BIG\n#define V 1 + 2\n#endif\nconst uint8_t t[] = {V};",
         ":2: " + decides("BIG", "t")},
        {"#define V W\nconst uint8_t a[] = {V};\n#ifdef BIG\n#define W 2\n#endif\nconst uint8_t t[] = {V};",
         ":3: " + decides("BIG", "t"),
         {"--array", "t"}},
        {"#define N 4\n#ifndef BIG\n#define M N\n#endif\nconst uint8_t a[] = {N};\nconst uint8_t t[] = {M};",
         ":2: " + decides("BIG", "t"),
         {"--array", "t"}},
        {"#ifdef BIG\n#define N 4\n#else\n#define N 2\n#endif\nconst uint8_t t[N] = {1};",
         ":1: " + decides("BIG", "t")},
        {"#ifdef NARROW\ntypedef uint8_t px;\n#else\ntypedef uint16_t px;\n#endif\nconst px img[] = {1, 2};",
         ":1: " + decides("NARROW", "img")},
        {"#ifdef WIDE\n#define T short\n#else\n#define T\n#endif\nconst unsigned T t[] = {1};",
         ":1: " + decides("WIDE", "t")},
        {"#ifdef WIDE\n#define T int16_t\n#else\n#define T\n#endif\nconst unsigned char T t[] = {1};",
         ":1: " + decides("WIDE", "t")},
        {"#define T\n#ifdef WIDE\n#define T int16_t\n#endif\nconst uint8_t T t[] = {1};",
         ":2: " + decides("WIDE", "t")},
        {"const uint8_t t[4\n#ifdef BIG\n+ 1\n#endif\n] = {1};", ":2: " + decides("BIG", "t")},
        {"#ifdef A\n#endif\nconst uint8_t t[]\n#ifdef BIG\n__attribute__((aligned(2)))\n#endif\n= {1};",
         ":4: " + decides("BIG", "t")},
        {"#ifdef BIG\n#define EXTRA 1 +\n#else\n#define EXTRA\n#endif\nconst uint8_t t[EXTRA 2] = {1};",
         ":1: " + decides("BIG", "t")},
        {"#if defined(BIG)\n#define N 3\n#endif\n#if N > 2\n#define M 1\n#endif\nconst uint8_t t[] = {M};",
         ":1: " + decides("BIG", "t")},
        {"1,\n#ifdef BIG\n0x02,\n#endif\n3", ":2: " + decides("BIG", "the list")},
        {"#ifdef BIG\n1,\n#endif\n3", ":1: " + decides("BIG", "the list")},
        // as many undefined names as a refusal can tell apart, and one more
        {undecided_names(32766), ":65532: " + decides("N32766", "t")},
        {undecided_names(32767), ":65534: " + too_many},
        {undecided_names(32768), ":65533: " + too_many},  // the line of the first name past the others
        {"#ifndef BIG\n#define V(x) x\n#endif\nconst uint8_t t[] = {0, V(1), V(2), V(3), V(4), V(5)};",
         ":1: " + decides("BIG", "t")},
        {"#define HAS(x) defined(x)\nconst uint8_t t[] = {\n#if HAS(BIG)\n1,\n#endif\n2};",
         ":3: " + decides("BIG", "t")},
        {"#define HAS(x) defined(x)\n#if HAS(BIG)\n#endif", ":2: \"defined\" without a name in #if", {"-DBIG"}},
    });
}

// The README's C section: what is read without a -D, and what its -D makes readable.
TEST(CReader, ReadsWhatTheReadmeSays) {
    // An unknown word such as U8X8_PROGMEM after the array's name is passed over while the type
    // beside it is known. A macro that hides the whole declaration has to be given with it:
    // GLCDFONTDECL(x)=const uint8_t x[] turns GLCDFONTDECL(font) into the missing type, name and
    // brackets. These cases should change only together with the README.
    expect_reads({
        {"const byte t[] U8X8_PROGMEM = {1, B101};", "01 05"},
        {"static const unsigned char __attribute__((progmem)) t[] = {1};", "01"},
        {"typedef unsigned char u8;\nenum { N = 2 };\nconst u8 w[] = {1, 2, 3};\nconst u8 t[N] PROGMEM = {sizeof w, "
         "1};",
         "03 01",
         {"--array", "t"}},
        {"FLASH_STORAGE(uint8_t table[]) = {1, 2};", "01 02", {"-D", "FLASH_STORAGE(x)=x"}},
        {"GLCDFONTDECL(font) = {1, 2};", "01 02", {"-D", "GLCDFONTDECL(x)=const uint8_t x[]"}},
    });
}

// Refusals that give every fix at once: all the undefined names that decide the
// chosen array, the choice of array before them, and what hides an array or its type.
TEST(CReader, RefusesWithEveryFixAtOnce) {
    // The start of the message when three names are open. Two of the cases share it, with the same
    // names in a different order.
    const std::string three = "3 names that the file does not define decide which values \"a\" holds: ";
    // The end of the message for A, B and C in this order. The names are repeated because each
    // needs an option of its own, and -U is explained once for all of them. A case with another
    // order has to write it out.
    const std::string fixes =
        "; give -D A[=VALUE] or -U A, -D B[=VALUE] or -U B, -D C[=VALUE] or -U C (-U reads a "
        "name as undefined), or preprocess it first, e.g. gcc -E -P";
    // three names decide "a", and the file holds another array
    const std::string two_arrays =
        "const uint8_t a[] = {\n#ifdef A\n1,\n#endif\n#if B > 1\n2,\n#endif\n#ifdef C\n3,\n#endif\n#ifdef A\n4,\n"
        "#endif\n};\nconst uint8_t b[] = {5};\n";
    std::string six = "const uint8_t t[] = {\n";
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) six += "#ifdef " + std::string(name) + "\n1,\n#endif\n";
    expect_refusals({
        {two_arrays, ": 2 arrays: a, b; choose one with --array NAME"},
        {two_arrays, ":2: " + three + "\"A\" (line 2), \"B\" (line 5), \"C\" (line 8)" + fixes, {"--array", "a"}},
        // a name in the declaration, one in the values, and one an error after it may come from
        {"#ifdef A\n#define N 3\n#endif\nconst uint8_t a[] = {\n#ifdef B\n1,\n#endif\n#ifdef C\n256,\n#endif\nN};",
         ":5: " + three + "\"B\" (line 5), \"C\" (line 8), \"A\" (line 1)" +
             "; give -D B[=VALUE] or -U B, -D C[=VALUE] or -U C, -D A[=VALUE] or -U A (-U reads a name as undefined), "
             "or preprocess it first, e.g. gcc -E -P"},
        {six + "};",
         ":2: 6 names that the file does not define decide which values \"t\" holds: \"A\" (line 2), \"B\" (line 5), "
         "\"C\" (line 8), \"D\" (line 11) and 2 more; give -D A[=VALUE] or -U A, -D B[=VALUE] or -U B, -D C[=VALUE] "
         "or -U C, -D D[=VALUE] or -U D and as much for the others (-U reads a name as undefined), or preprocess it "
         "first, e.g. gcc -E -P"},
        {"#include \"config.h\"\n#ifndef A\n#define A 1\n#endif\nconst uint8_t t[A] = {\n#ifdef B\n1,\n#endif\n};",
         ":2: 2 names that the file does not define decide which values \"t\" holds: \"A\" (line 2, which "
         "\"config.h\" may define), \"B\" (line 6); give -D A[=VALUE] or -U A, -D B[=VALUE] or -U B (-U reads a "
         "name as undefined), or preprocess it first, e.g. gcc -E -P"},
        // a name that leaves the chosen array out, or the only one
        {"#ifdef X\nconst uint8_t t[] = {1};\n#endif\nconst uint8_t u[] = {2};",
         ":1: \"X\" decides whether \"t\" exists, but the file does not define it: give -D X[=VALUE] (or preprocess "
         "it first, e.g. gcc -E -P)",
         {"--array", "t"}},
        {"#if LEVEL > 2\n#else\n#endif\n#if !defined(X)\nconst int n = 1;\n#else\nconst uint8_t font[2][3] = {{1}};\n"
         "#endif\n",
         ":4: \"X\" decides whether \"font\" exists, but the file does not define it: give -D X[=VALUE] (or "
         "preprocess it first, e.g. gcc -E -P)"},
        // a macro around the declarator hides its type; an attribute beside an unknown type
        {"GLCDFONTDECL(font) = {1, 2};",
         ":1: \"GLCDFONTDECL\" around the declaration hides the array's element type, and the file does not define "
         "it: give -D 'GLCDFONTDECL(x)=const uint8_t x[]' with the declaration it stands for, or " +
             std::string(preprocess_first_text)},
        {"FONT(small, 8) = {1, 2};",
         ":1: \"FONT\" around the declaration hides the array's element type, and the file does not define it: give "
         "-D 'FONT(a,b)=...' with the declaration it stands for, or " +
             std::string(preprocess_first_text),
         {"--array", "small"}},
        {"const i32 FL_PROGMEM t[] = {1, 2};", ":1: unknown element type \"i32\": give its size with --element-size N"},
        {"const FL_PROGMEM i32 t[] = {1, 2};", ":1: unknown element type \"i32\": give its size with --element-size N"},
        // binary data
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0\x01\0\0\0'x",
                     25),
         ": binary data, not C source: read it with -b"},
    });
}

TEST(CReader, RefusesErrorsAndUnbalancedConditionals) {
    expect_refusals({
        // #error in a taken branch, unbalanced conditionals
        {"#if 1\n#error no table here\n#endif\nconst uint8_t t[] = {1};", ":2: #error \"no table here\""},
        {"#ifdef BIG\n#error give -DBIG\n#endif\nconst uint8_t t[] = {1};", ":2: #error \"give -DBIG\"", {"-DBIG"}},
        {"#error \t\n", ":1: #error \"\""},
        {"#error  " + std::string(201, 'x'), ":1: #error \"" + std::string(200, 'x') + "...\""},
        {"const uint8_t t[] = {1};\n#endif", ":2: #endif without #if"},
        {"#ifdef X\nconst uint8_t t[] = {1};\n", ":1: #ifdef without #endif"},
        {"#if 1\n#else\n#else\n#endif", ":3: #else after #else (of the #if at line 1)"},
        {"#elif 1\n", ":1: #elif without #if"},
        {"#if\n#endif", ":1: #if or #elif without an expression"},
        {"#if 1 +\n#endif", ":1: #if ends where a value is expected"},
        {"#if 1 / 0\n#endif", ":1: division by zero in #if"},
        {"#if F(1\n#endif", ":1: \"(\" without \")\" in #if"},
        {"#if (1\n#endif", ":1: expected \")\" in #if"},
        {"#if 1 ? 2\n#endif", ":1: \"?\" without \":\" in #if"},
        {"#if 1 2\n#endif", ":1: unexpected \"2\" in #if"},
        {"#if 0x7fffffffffffffff + 1\n#endif", ":1: the value of 9223372036854775807 + 1 overflows intmax_t in #if"},
        {"#if 0x4000000000000000 * 2\n#endif", ":1: the value of 4611686018427387904 * 2 overflows intmax_t in #if"},
        {"#if -0x7fffffffffffffff - 2\n#endif", ":1: the value of -9223372036854775807 - 2 overflows intmax_t in #if"},
        {"#if 0x7fffffffffffffff - -1\n#endif", ":1: the value of 9223372036854775807 - -1 overflows intmax_t in #if"},
        {"#if -0x7fffffffffffffff + -2\n#endif",
         ":1: the value of -9223372036854775807 + -2 overflows intmax_t in #if"},
        {"#if (-0x7fffffffffffffff - 1) / -1\n#endif",
         ":1: the value of -9223372036854775808 / -1 overflows intmax_t in #if"},
        {"#if (-0x7fffffffffffffff - 1) % -1\n#endif",
         ":1: the value of -9223372036854775808 % -1 overflows intmax_t in #if"},
        {"#if -(-0x7fffffffffffffff - 1)\n#endif",
         ":1: the value of -(-9223372036854775808) overflows intmax_t in #if"},
        {"#if 1 << 63\n#endif", ":1: the value of 1 << 63 overflows intmax_t in #if"},
        {"#if 1 >> -1\n#endif", ":1: shift by -1 is outside 0 to 63 in #if"},
        {"#if 1 << 0xffffffffffffffff\n#endif", ":1: shift by 18446744073709551615 is outside 0 to 63 in #if"},
        {"#if 1 << 64u\n#endif", ":1: shift by 64 is outside 0 to 63 in #if"},
        {"#if 0\n#elif 1 % 0\n#endif", ":2: division by zero in #elif"},
        // a zero divisor wherever the value is taken, and shifts past the width or by a negative count
        {"#if 0 / 0\n#endif", ":1: division by zero in #if"},
        {"#if (1 - 1) % (2 - 2)\n#endif", ":1: division by zero in #if"},
        {"#if 1 / 0 + 1\n#endif", ":1: division by zero in #if"},
        {"#if 2 * (3 / 0)\n#endif", ":1: division by zero in #if"},
        {"#if -(1 % 0)\n#endif", ":1: division by zero in #if"},
        {"#if (1 ? 4 / 0 : 0)\n#endif", ":1: division by zero in #if"},
        {"#if (0 ? 0 : 4 % 0)\n#endif", ":1: division by zero in #if"},
        {"#if (0 || 1 % 0)\n#endif", ":1: division by zero in #if"},
        {"#if (1 && 1 / 0)\n#endif", ":1: division by zero in #if"},
        {"#if 1 >> 64\n#endif", ":1: shift by 64 is outside 0 to 63 in #if"},
        {"#if -1 >> 64\n#endif", ":1: shift by 64 is outside 0 to 63 in #if"},
        {"#if 1u << 100\n#endif", ":1: shift by 100 is outside 0 to 63 in #if"},
        {"#if 1 << -1\n#endif", ":1: shift by -1 is outside 0 to 63 in #if"},
        {"#if 1u >> -64\n#endif", ":1: shift by -64 is outside 0 to 63 in #if"},
        // a skipped group's conditionals still nest: #elif after #else is refused there too
        {"#if 0\n#if 1\n#else\n#elif 1\n#endif\n#endif", ":4: #elif after #else (of the #if at line 2)"},
    });
}

TEST(CReader, RefusesMacrosThatCRefusesAndRunawayOnes) {
    std::string doubling = "#define A0 1\n";
    for (int k = 1; k <= 40; ++k)
        doubling +=
            "#define A" + std::to_string(k) + " A" + std::to_string(k - 1) + ",A" + std::to_string(k - 1) + "\n";
    doubling += "const char a[] = {A40};";
    // Each use within bounds, all of them together not: linear in the file's size.
    std::string many_uses =
        doubling.substr(0, doubling.find("#define A18")) + "const char a[] = {A1};\nconst char b[] = {";
    // The definitions are cut off before A18, so the largest left is A17 with 131,072 values and
    // as many commas less one, 262,143 tokens. One use is within its limit, but 10,000 of them are
    // not. The bound expected in the messages is 4,194,304 tokens plus 16 for each byte of the
    // source: this source has 40,367 bytes, which gives 4,840,176. Changing its text changes that
    // number.
    for (int i = 0; i < 10000; ++i) many_uses += "A17,";
    many_uses += "};";
    // A run of uses of a macro that gives its argument counts, use by use, what the
    // expansion counts: the one past the bound is refused on its own line.
    const auto passing_uses = [&](const std::string& body, int fillers) {
        return doubling.substr(0, doubling.find("#define A18")) + "#define V(x) " + body + "\nconst char a[] = {" +
               repeated("A17,", 35) + repeated("A10,", fillers) + "};\nconst char t[] = {\n" +
               repeated("V(0x01),\n", 100000) + "};";
    };
    expect_refusals({
        // macros C refuses, and runaway ones
        {"#define F(a, b) a\nconst uint8_t t[] = {F(1)};", ":2: macro \"F\" takes 2 arguments, given 1"},
        {"#define P(a, b) (a)\nconst uint8_t t[] = {P(0x01, 2), P(0x02, 3),\nP(0x03), P(0x04, 5), P(0x05, 6), 7};",
         ":3: macro \"P\" takes 2 arguments, given 1"},
        {"#define V(x) x\nconst uint8_t t[] = {V(0x01), V 12), V(0x03), 4, 5, 6, 7};",
         ":2: function-like macro \"V\" without its arguments among the values"},
        {"#define V(x) x\nconst uint8_t t[] = {V(1), V(2),\nV(3), V(4),\nV(\n300), V(5), V(6)};",
         ":4: value 300 (0x12c) does not fit uint8_t in \"t\""},
        {"#define V(x) (x)\nconst uint8_t t[] = {V(1),\nV(300)\n, 2};",
         ":3: value 300 (0x12c) does not fit uint8_t in \"t\""},
        {"const uint8_t t[][1] = {{\n(300)\n}};", ":2: value 300 (0x12c) does not fit uint8_t in \"t\""},
        {"#define F(a) a\nconst uint8_t t[] = {F(1, 2};",
         ":2: the arguments of macro \"F\" are never closed: no \")\""},
        // the macro itself changed among its arguments (another one may be)
        {"#define V(x) x\nconst uint8_t t[] = {V(1), V(\n#undef V\n2), 3};",
         ":3: #undef \"V\": the macro changes while a use of it reads its arguments, which C leaves undefined; " +
             std::string(preprocess_first_text)},
        {"#define V(x) x\nconst uint8_t t[] = {V(1), V(\n#define V(x) x + 1\n2), 3};",
         ":3: #define \"V\": the macro changes while a use of it reads its arguments, which C leaves undefined; " +
             std::string(preprocess_first_text)},
        {"#define P(a, b) a ## b\nconst uint8_t t[] = {P(1, +)};",
         ":2: pasting \"1\" and \"+\" does not give a valid token"},
        {"#define C3(a, b, c) a ## b ## c\nconst uint8_t t[] = {C3(+, +, +)};",
         ":2: pasting \"++\" and \"+\" does not give a valid token"},
        {"#define C3(a, b, c) a ## b ## c\nconst uint8_t t[] = {C3(1, x, +)};",
         ":2: pasting \"1x\" and \"+\" does not give a valid token"},
        {"#define P(a) ## a\n", ":1: #define \"P\": \"##\" cannot stand at either end of its replacement"},
        {"#define S(a) #b\n", ":1: #define \"S\": \"#\" without a parameter"},
        {"#define S(a) #a #\n", ":1: #define \"S\": \"#\" without a parameter"},
        {"#define P(a) a ##\n", ":1: #define \"P\": \"##\" cannot stand at either end of its replacement"},
        {"#define F(...) __VA_OPT__ x\n", ":1: #define \"F\": __VA_OPT__ without \"(\""},
        // "##" at either end of __VA_OPT__ has nothing to paste on that side, as at the body's ends
        {"#define F(a, ...) __VA_OPT__(## a)\nconst uint8_t t[] = {F(1, 2)};",
         ":1: #define \"F\": \"##\" cannot stand at either end of __VA_OPT__"},
        {"#define F(a, ...) __VA_OPT__(a ##)\nconst uint8_t t[] = {F(1, 2)};",
         ":1: #define \"F\": \"##\" cannot stand at either end of __VA_OPT__"},
        {"#define F(...) x __VA_OPT__(##)\n", ":1: #define \"F\": \"##\" cannot stand at either end of __VA_OPT__"},
        // parameters without their commas
        {"#define F(a b) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        {"#define F(a, b c) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        {"#define F(a,) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        {"#define F(, a) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        // an #undef between the name and its "(": the name is no macro by then
        {"#define F(x) x + 1\nconst uint8_t t[] = {F\n#undef F\n(1)};",
         ":2: function-like macro \"F\" is defined nowhere in the file: give -D 'F(x)=...', or " +
             std::string(preprocess_first_text)},
        {"#define F(...) x __VA_OPT__\n", ":1: #define \"F\": __VA_OPT__ without \"(\""},
        {"#define F(..., a) a\n", ":1: #define \"F\": \"...\" must end the parameters"},
        {"#define F(a b) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        {"#define F(a,) a\n", ":1: #define \"F\": its parameters are not a list of names"},
        {"#define 1 x\n", ":1: #define without a name"},
        {"#ifdef 1\n#endif\n", ":1: #ifdef without a name"},
        {"#if defined(X\n#endif\n", ":1: \"defined\" without a name in #if"},
        {"#if defined 1\n#endif\n", ":1: \"defined\" without a name in #if"},
        {"#define P # ## x\nconst uint8_t t[] = {P};", ":1: pasting \"#\" and \"x\" does not give a valid token"},
        {"#define P(a, b) a ## b\nconst uint8_t t[] = {P(/, *) 1};",
         ":2: pasting \"/\" and \"*\" does not give a valid token"},
        {"#define P(a, b) a ## b\nconst uint8_t t[] = {P(/, /) 1};",
         ":2: pasting \"/\" and \"/\" does not give a valid token"},
        {"#define H # ## #\nconst uint8_t t[] = {H};", ":2: expected a value, found \"##\""},
        {"#define F(a) a\nconst uint8_t t[] = {F(1, 2)};", ":2: macro \"F\" takes 1 argument, given 2"},
        {"#define W(c) L ## c\nconst unsigned t[] = {W('a')};",
         ":2: wide character constant \"L'a'\": the reader takes plain ones"},
        {"#define N 300\nconst uint16_t a[] = {N};\nconst uint8_t t[] = {\nN};",
         ":4: value 300 (0x12c) does not fit uint8_t in \"t\"",
         {"--array", "t"}},
        {"#define x (4 + y)\n#define y (2 * x)\nconst uint8_t t[] = {x};",
         ":3: macro \"x\" refers to itself: " + std::string(preprocess_first_text)},
        {doubling, ":42: macro \"A40\" expands to more than 1048576 tokens"},
        {many_uses, ":20: the file's macros expand to more than 4840176 tokens, at macro \"A17\""},
        {passing_uses("x", 14),
         ":98151: the file's macros expand to more than 18603536 tokens, at macro \"V\"",
         {"--array", "t"}},
        {passing_uses("(x)", 0),
         ":42138: the file's macros expand to more than 18602672 tokens, at macro \"V\"",
         {"--array", "t"}},
        {"#define F(x) x\nconst uint8_t t[] = {" +
             [] {
                 // 200 calls are well past the 129 that can be read, and the next case uses 130 to
                 // mark the edge. The parentheses are closed correctly, so the depth is the only
                 // thing to object to.
                 std::string nested;
                 for (int i = 0; i < 200; ++i) nested += "F(";
                 return nested + "1" + std::string(200, ')');
             }() +
             "};",
         ":2: macro arguments nested more than 128 deep"},
        {"#define F(x) x\nconst uint8_t t[] = {" + repeated("F(", 130) + "1" + std::string(130, ')') + "};",
         ":2: macro arguments nested more than 128 deep"},
        {macro_chain(65536), ":65538: macro \"A65536\" nests expansions more than 65536 deep"},
        {"#define P(a) a ## a\n#define Q(a) P(a)\nconst char t[] = {" + repeated("Q(", 60) + "1" +
             std::string(60, ')') + "};",
         ":3: macro \"Q\" makes tokens of more than 16777216 bytes in all"},
        {"#define S(x) #x\n#define D(x) S(x x)\nconst char t[] = " + repeated("D(", 13) + "a" + std::string(13, ')') +
             ";",
         ":1: macro \"D\" makes tokens of more than 16777216 bytes in all"},
        {"#if " + repeated("1 ? ", 1000) + "1" + repeated(" : 1", 1000) + "\n#endif",
         ":1: expression nested more than 256 deep in #if"},
        {"#if " + std::string(256, '(') + "1" + std::string(256, ')') + "\n#endif",
         ":1: expression nested more than 256 deep in #if"},
        {"#define F(...) __VA_OPT__(__VA_OPT__())\n", ":1: #define \"F\": __VA_OPT__ inside __VA_OPT__"},
        // found by review: "#" before a parameter named __VA_OPT__ took it for the __VA_OPT__ of the body
        {"#define F(__VA_OPT__, ...) # __VA_OPT__ (x)\nconst char *t[] = {F(1, 2)};\nconst char u[] = {1};",
         ":1: #define \"F\": a parameter cannot be named __VA_OPT__"},
        {"#define F(a, __VA_ARGS__) a\n", ":1: #define \"F\": a parameter cannot be named __VA_ARGS__"},
        // and what compilers refuse in a definition
        {"#define F(a, b, a) a\n", ":1: #define \"F\": parameter \"a\" is named twice"},
        {"#define F(x, ...) __VA_OPT__(x\n", ":1: #define \"F\": __VA_OPT__( without \")\""},
        {"#define F(...) __VA_OPT__((x)\n", ":1: #define \"F\": __VA_OPT__( without \")\""},
        {"#define defined 1\n", ":1: #define \"defined\": a macro cannot be named defined"},
        {"#define __VA_ARGS__ 1\n", ":1: #define \"__VA_ARGS__\": a macro cannot be named __VA_ARGS__"},
    });
}

TEST(CReader, RefusesDeclarationsWhoseWordsPileUp) {
    std::string names_17 = "#define M0 x\n";  // M17 is 131,072 names x
    for (int k = 1; k <= 17; ++k)
        names_17 +=
            "#define M" + std::to_string(k) + " M" + std::to_string(k - 1) + ",M" + std::to_string(k - 1) + "\n";
    expect_refusals({
        // found by fuzzing: a CR in a #if line, a declaration whose words pile up
        {"#if\rndef T_H\n#endif", ":1: unexpected \"T_H\" in #if"},
        {repeated("A ", 300) + "t;", ":1: a declaration with more than 256 words before its first name"},
        {repeated("A ", 257) + "t;", ":1: a declaration with more than 256 words before its first name"},
        // declarations and function bodies inside each other overflowed the stack
        {repeated("int a, b() {\n", 12'000),
         ":65: declarations inside function bodies nested more than 64 deep: not C that the reader can follow"},
        {"#define A0 int a, b() {\n" +
             [] {
                 // The same nesting made by macros: 13 doublings of a body's opening give 2^13 =
                 // 8,192 of them in one use. As the tokens come from one place, the refusal has
                 // the line of the use, 1 + 13 + 1 = 15, and not a line inside the definitions.
                 std::string text;
                 for (int k = 1; k <= 13; ++k)
                     text += "#define A" + std::to_string(k) + " A" + std::to_string(k - 1) + " A" +
                             std::to_string(k - 1) + "\n";
                 return text;
             }() +
             "A13\n",
         ":15: declarations inside function bodies nested more than 64 deep: not C that the reader can follow"},
        // and a structure's members: each further one took all of its words again
        {"struct s { uint8_t" + repeated(" const", 300) + " a, b; };",
         ":1: a declaration with more than 256 words before its first name"},
        {names_17 + "struct s { uint8_t M17; };",
         ":19: a structure of more than 65,536 members: not C that the reader can follow"},
        {names_17 + "uint8_t M17;",
         ":19: a declaration of more than 65,536 declarators: not C that the reader can follow"},
        // found by fuzzing: fewer of them, each with many shared words, took as long
        {repeated("A ", 200) + "t" + repeated(", u", 6000) + ";",
         ":1: a declaration whose declarators take more than 1,048,576 words in all, with the words they share: "
         "not C that the reader can follow"},
        {"struct s { uint8_t" + repeated(" const", 200) + " a" + repeated(", b", 6000) + "; };",
         ":1: a structure whose members take more than 1,048,576 words in all, with the words they share: "
         "not C that the reader can follow"},
    });
}

TEST(CReader, NamesTheOutputAfterTheArray) {
    // Two rows use this table, once with the name taken from the array and once with -n. The scope
    // in front is dropped, since Com::font5x7 is no C identifier.
    const std::string table = "const uint8_t Com::font5x7[] = {1};";
    // pointer is the name the output must use, and an empty one marks a row that has to be
    // refused. err is then only the beginning of the message, because the loop checks the advice
    // at its end separately.
    const struct {
        std::string source;
        std::vector<std::string> args;
        std::string pointer;  // "" when refused
        std::string err;
    } cases[] = {
        {table, {}, "font5x7", ""},
        {table, {"-n", "glyphs"}, "glyphs", ""},
        {"const uint8_t t_[] = {1};\nconst uint8_t *p = t_;", {}, "p", ""},  // as in hexroll's own output
        {"const uint8_t t_[] = {1};\nconst uint8_t *p = t_ + 1;", {}, "t_", ""},
        {"const uint8_t t_[] = {1};\nconst uint8_t *q = 0;\nconst uint8_t n = t_;", {}, "t_", ""},
        {"const uint8_t " + std::string(1024, 'n') + "[] = {1};", {}, std::string(1024, 'n'), ""},  // the longest
        {"0x01, 0x02", {}, "packed", ""},
        {"const uint8_t _Reserved[] = {1};",
         {},
         "",
         "An exception occured: in.c: cannot name the array \"_Reserved\": "},
        {"const uint8_t _Reserved[] = {1};", {"-n", "ok"}, "ok", ""},
    };
    // The array takes the name of a pointer that is initialized with exactly that array: *p = t_
    // gives p. With t_ + 1 the pointer is aimed elsewhere, and n = t_ is no pointer, so both keep
    // t_. The output then adds its own underscore, which makes the array t__.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 200));
        const Converted out = convert(c.source, c.args);
        if (c.pointer.empty()) {
            EXPECT_EQ(out.run.status, failed);
            // rfind with position 0 can match only at the start, so this asks whether the message
            // begins with the expected text, without searching the rest.
            EXPECT_EQ(out.run.err.rfind(c.err, 0), 0u) << out.run.err;
            EXPECT_NE(out.run.err.find("; name it with -n NAME"), std::string::npos) << out.run.err;
            // A refused row has no output, and the checks below would fail on the empty text.
            continue;
        }
        ASSERT_EQ(out.run.status, 0) << shown(out.run);
        // Both places are checked because they are written apart: the array's definition has the
        // name with an underscore, and the pointer has the plain name and must point to that
        // array.
        EXPECT_NE(out.source.find("char " + c.pointer + "_ [] = {"), std::string::npos) << out.source;
        EXPECT_NE(out.source.find("*" + c.pointer + " = " + c.pointer + "_;"), std::string::npos) << out.source;
    }
}

// hexroll's own output read back gives the same file: the array takes the pointer's name.
TEST(CReader, ReadsItsOwnOutputBack) {
    // The first run reads a plain listing and writes C, and the second reads that C. Comparing the
    // two outputs as text covers the name, the layout and the values together.
    TempDir dir;
    write_text(dir / "in.txt", "0x01, 0x02, 0x03\n");
    // Once with the default name and once with a name that itself ends in an underscore. For logo_
    // the array is logo__, so cutting off underscores instead of following the pointer could lead
    // back to the wrong name.
    for (const std::vector<std::string>& name : {std::vector<std::string>{}, {"-n", "logo_"}}) {
        SCOPED_TRACE(testing::PrintToString(name));
        std::vector<std::string> args = name;
        args.insert(args.end(), {"in.txt", "first.c"});
        ASSERT_EQ(run_tool(dir.path, args).status, 0);
        // No -n is given here, so the name can come only from the file. Taking the array's own
        // name would write packed_ and packed__ the second time, and the files would differ.
        const Result again = run_tool(dir.path, {"--from", "c", "first.c", "again.c"});
        ASSERT_EQ(again.status, 0) << shown(again);
        EXPECT_EQ(read_text(dir / "again.c"), read_text(dir / "first.c"));
    }
}

// Every other option works as with a listing: the header, standard input and output, --strict.
TEST(CReader, WorksWithTheOtherOptions) {
    // One folder for the run with files. The later runs use standard input and output and need it
    // only as the place to work in.
    TempDir dir;
    write_text(dir / "font.h", "const uint8_t font[3] = {1, 2};\n");
    // --strict is included because this source draws no warning, so it must change nothing. The
    // array is declared with three elements and given two, and both the size reported and the
    // bytes written have to be three.
    const Result r = run_tool(dir.path, {"--from", "c", "--strict", "--header", "font_data.h", "font.h", "font.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 3 bytes.\n"));
    EXPECT_NE(read_text(dir / "font_data.h").find("font"), std::string::npos);
    EXPECT_EQ(hex_bytes(decode_values(read_text(dir / "font.c"))), "01 02 00");

    // The same options object is used for the next runs, with only its input replaced, so a
    // setting added here would hold for all of them.
    Options piped;
    piped.input = "const uint8_t t[] = {7, 8};\n";
    // The two dashes stand for standard input and output. The C text then arrives in out, and no
    // file is written that could be read back.
    const Result from_stdin = run_tool(dir.path, {"--from", "c", "-", "-"}, piped);
    ASSERT_EQ(from_stdin.status, 0) << shown(from_stdin);
    EXPECT_EQ(hex_bytes(decode_values(from_stdin.out)), "07 08");
    EXPECT_NE(from_stdin.out.find("*t = t_;"), std::string::npos);

    // over several reads
    std::string table = "const uint8_t t[] = {";
    // 50,000 values of six characters make more than 300,000 bytes, so the input cannot be
    // expected to arrive in one piece. The values alternate between 1 and 2, so that a value lost
    // or doubled where two pieces meet shifts the pattern from there on.
    for (int i = 0; i < 50'000; ++i) table += i % 2 == 0 ? "0x01, " : "0x02, ";
    piped.input = table + "};\n";
    const Result long_stdin = run_tool(dir.path, {"--from", "c", "-", "-"}, piped);
    ASSERT_EQ(long_stdin.status, 0) << shown(long_stdin);
    const std::vector<long long> values = decode_values(long_stdin.out);
    // The count comes first and has to hold before the values are compared, since the loop runs
    // over what was received and would be content with a table that is too short.
    ASSERT_EQ(values.size(), 50'000u);
    // An ASSERT ends the test at the first wrong value and prints its index, where an EXPECT could
    // print thousands of lines after a single shift.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i % 2 == 0 ? 1 : 2) << i;

    piped.input = "const uint8_t t[] = {7, x};\n";
    const Result stdin_error = run_tool(dir.path, {"--from", "c", "-", "-"}, piped);
    EXPECT_EQ(stdin_error.status, failed);
    // In messages the input is called <stdin> where a file's name would stand, and the line number
    // follows as usual. Only the start is compared, because the advice after it is the same as for
    // a file and is covered by unresolved().
    EXPECT_EQ(stdin_error.err.rfind("An exception occured: <stdin>:1: cannot resolve \"x\"", 0), 0u) << stdin_error.err;
}

}  // namespace

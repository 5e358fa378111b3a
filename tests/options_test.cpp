// The options: the compatibility rule, names, the header, binary input, "-" for the
// standard streams, help and version; and two blobs linked into one C program.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>

#include "model.hpp"
#include "tool.hpp"

namespace {

// The source for `values` under the array name `name`, as the model writes it.
std::string named_source(const std::vector<int>& values, const std::string& name) {
    // The generic text comes from model_write, which names the array packed_ and the pointer
    // packed; two substitutions then put the wanted name in. For "font", "packed_ []" becomes
    // "font_ []" and "*packed = packed_;" becomes "*font = font_;". The brackets and the asterisk
    // are escaped because the patterns are regular expressions. The name goes into the replacement
    // text, where a $ would be special, so it should be a plain identifier.
    std::string source = model_write(values, nl());
    source = std::regex_replace(source, std::regex("packed_ \\[\\]"), name + "_ []");
    return std::regex_replace(source, std::regex("\\*packed = packed_;"), "*" + name + " = " + name + "_;");
}

// The rows that succeed must give the same bytes as the stored nine.c, however the options are
// spelt or placed; the rows that fail pin the whole message and the absence of an output file.
TEST(Options, CompatibilityAndRefusals) {
    // Passed through lines() so that the expected source has the host's line ends, as the tool's
    // output does.
    const std::string nine = lines(read_text(golden_dir() / "nine.c"));
    // Some rows differ by a single character. "-npacked" sets the name, but "-n=foo" is an unknown
    // option, because the = form belongs to the long options. In "in.txt -- -n out.c" the -n comes
    // after --, so it counts as a file name and the message says 3 names. The rows naming packed
    // must equal the ones without -n, which holds packed as the default name.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;     // "\n" for the host's line end
        std::string output;  // what out.c holds afterwards ("" for none)
    } cases[] = {
        {{"in.txt", "out.c"}, 0, "", nine},
        {{"--", "in.txt", "out.c"}, 0, "", nine},
        {{"--", "-in.txt", "out.c"}, 0, "", ""},  // converts the file named -in.txt (to out.c, checked below)
        {{"-n", "packed", "in.txt", "out.c"}, 0, "", nine},
        {{"--name=packed", "in.txt", "out.c"}, 0, "", nine},
        {{"in.txt", "out.c", "-n", "packed"}, 0, "", nine},  // options may follow the names
        {{"in.txt", "-npacked", "out.c"}, 0, "", nine},
        {{"in.txt"}, failed, "hexroll: expected INFILE and OUTFILE, got 1 name\n" + usage_end, ""},
        {{"in.txt", "out.c", "extra"}, failed, "hexroll: expected INFILE and OUTFILE, got 3 names\n" + usage_end, ""},
        {{"-b", "in.txt"}, failed, "hexroll: expected INFILE and OUTFILE, got 1 name\n" + usage_end, ""},
        {{"in.txt", "--", "-n", "out.c"},
         failed,
         "hexroll: expected INFILE and OUTFILE, got 3 names\n" + usage_end,
         ""},
        {{"-x", "in.txt", "out.c"}, failed, "hexroll: unknown option \"-x\"\n" + usage_end, ""},
        {{"-bx", "in.txt", "out.c"}, failed, "hexroll: unknown option \"-bx\"\n" + usage_end, ""},
        {{"--names", "font", "in.txt", "out.c"},
         failed,
         "hexroll: unknown option \"--names\"\nhexroll: did you mean --name?\n" + usage_end,
         ""},
        {{"-n=foo", "in.txt", "out.c"}, failed, "hexroll: unknown option \"-n=foo\"\n" + usage_end, ""},
        {{"-n=", "in.txt", "out.c"}, failed, "hexroll: unknown option \"-n=\"\n" + usage_end, ""},
        {{"--xyzzy=1", "in.txt", "out.c"}, failed, "hexroll: unknown option \"--xyzzy=1\"\n" + usage_end, ""},
        {{"--strict=yes", "in.txt", "out.c"}, failed, "hexroll: option --strict takes no value\n" + usage_end, ""},
        {{"-n"}, failed, "hexroll: option -n needs a value\n" + usage_end, ""},
        {{"--header"}, failed, "hexroll: option --header needs a value\n" + usage_end, ""},
        {{"in.txt", "out.c", "--from"}, failed, "hexroll: option --from needs a value\n" + usage_end, ""},
        {{"-f", "hex", "in.txt", "out.c"},
         failed,
         "hexroll: unknown format \"hex\" for --from: choose listing, binary, c, ihex, srec or plain\n" + usage_end,
         ""},
        {{"--array", "font", "in.txt", "out.c"}, failed, "hexroll: --array goes with --from c\n" + usage_end, ""},
        {{"--big-endian", "in.txt", "out.c"}, failed, "hexroll: --big-endian goes with --from c\n" + usage_end, ""},
        {{"--int-size", "4", "in.txt", "out.c"}, failed, "hexroll: --int-size goes with --from c\n" + usage_end, ""},
        // two formats: the later one would silently win
        {{"--from", "c", "-b", "in.txt", "out.c"},
         failed,
         "hexroll: two input formats given, c and binary: give one\n" + usage_end,
         ""},
        {{"--from", "ihex", "--from", "srec", "in.txt", "out.c"},
         failed,
         "hexroll: two input formats given, ihex and srec: give one\n" + usage_end,
         ""},
        {{"-b", "--from=listing", "in.txt", "out.c"},
         failed,
         "hexroll: two input formats given, binary and listing: give one\n" + usage_end,
         ""},
        {{"-DBIG", "in.txt", "out.c"}, failed, "hexroll: --define goes with --from c\n" + usage_end, ""},
        {{"-U", "BIG", "-f", "binary", "in.txt", "out.c"},
         failed,
         "hexroll: --undefine goes with --from c\n" + usage_end,
         ""},
        {{"-fc", "-D", "1X", "in.txt", "out.c"},
         failed,
         "hexroll: -D takes NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, not \"1X\"\n" + usage_end,
         ""},
        {{"-fc", "-D", "F(a,b", "in.txt", "out.c"},
         failed,
         "hexroll: -D takes NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, not \"F(a,b\"\n" + usage_end,
         ""},
        {{"-fc", "-D", "F(-)", "in.txt", "out.c"},
         failed,
         "hexroll: -D takes NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, not \"F(-)\"\n" + usage_end,
         ""},
        {{"-fc", "-D", "N+1", "in.txt", "out.c"},
         failed,
         "hexroll: -D takes NAME, NAME=VALUE or NAME(PARAMETERS)=VALUE, not \"N+1\"\n" + usage_end,
         ""},
        {{"-fc", "-UN=1", "in.txt", "out.c"},
         failed,
         "hexroll: -U takes a macro's NAME, not \"N=1\"\n" + usage_end,
         ""},
        {{"-fc", "--element-size", "3", "in.txt", "out.c"},
         failed,
         "hexroll: --element-size takes 1, 2, 4 or 8, not \"3\"\n" + usage_end,
         ""},
        {{"-fc", "--int-size", "8", "in.txt", "out.c"},
         failed,
         "hexroll: --int-size takes 2 or 4, not \"8\"\n" + usage_end,
         ""},
        {{"--fill", "0", "in.txt", "out.c"},
         failed,
         "hexroll: --fill goes with --from ihex or --from srec, or with --pad-to\n" + usage_end,
         ""},
        {{"-f", "ihex", "--fill=256", "in.txt", "out.c"},
         failed,
         "hexroll: --fill takes a byte, 0 to 255 (0xff, 0377), not \"256\"\n" + usage_end,
         ""},
        {{"--memory", "eeprom", "in.txt", "out.c"},
         failed,
         "hexroll: --memory takes flash, farflash or hugeflash, not \"eeprom\"\n" + usage_end,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A new folder for each row, so an out.c written by an earlier row cannot satisfy or spoil
        // the checks of a later one.
        TempDir dir;
        fs::copy_file(golden_dir() / "nine.hex", dir / "in.txt");
        // The second copy is for the row that passes "-in.txt" after --. It has the same content,
        // so that row too must produce nine.c.
        fs::copy_file(dir / "in.txt", dir / "-in.txt");
        const Result r = run_tool(dir.path, c.args);
        EXPECT_EQ(r.status, c.status) << shown(r);
        // The full error text is compared, not a part of it, so an extra warning on a successful
        // run fails as well.
        EXPECT_EQ(r.err, lines(c.err));
        // The expected status picks the checks. On success the size line is on standard output and
        // out.c holds the nine bytes; on a refusal standard output stays empty and out.c must not
        // have been created, even empty.
        if (c.status == 0) {
            EXPECT_EQ(r.out, lines("Size: 9 bytes.\n"));
            EXPECT_EQ(read_text(dir / "out.c"), nine);
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(dir / "out.c"));
        }
    }
}

// The usual slips: the first line says what was wrong as for any usage error, and the
// lines before the usage line say what happened.
TEST(Options, SlipsAreAnswered) {
    // How near a word is decides the hint. "--namxx" becomes name by changing one x and dropping
    // the other, two edits in a word of five letters, so it is answered; "--naxx" also needs two
    // but has four letters, so it is not. "--nmae" has four letters too and is answered, so
    // swapped neighbours must count as less than two edits. "--udefine" is one edit from define
    // and one from undefine, and a tie gives no hint.
    const struct {
        std::vector<std::string> args;
        std::string err;  // the lines before the usage line
    } slips[] = {
        // A long option with one dash, which bundled short flags would misread (-f rom).
        {{"-from", "c", "in.txt", "out.c"}, "hexroll: \"-from\": long options take two dashes: --from\n"},
        {{"-name=font", "in.txt", "out.c"}, "hexroll: \"-name=font\": long options take two dashes: --name=font\n"},
        {{"in.txt", "out.c", "-header", "h"}, "hexroll: \"-header\": long options take two dashes: --header\n"},
        // The option a misspelt one comes nearest, when one clearly does.
        {{"--nmae", "font", "in.txt", "out.c"}, "hexroll: unknown option \"--nmae\"\nhexroll: did you mean --name?\n"},
        {{"--stirct", "in.txt", "out.c"}, "hexroll: unknown option \"--stirct\"\nhexroll: did you mean --strict?\n"},
        {{"--elementsize=2", "in.txt", "out.c"},
         "hexroll: unknown option \"--elementsize=2\"\nhexroll: did you mean --element-size?\n"},
        {{"--big", "in.txt", "out.c"}, "hexroll: unknown option \"--big\"\nhexroll: did you mean --big-endian?\n"},
        {{"--me", "flash", "in.txt", "out.c"}, "hexroll: unknown option \"--me\"\n"},  // too short to tell
        {{"--colour", "in.txt", "out.c"}, "hexroll: unknown option \"--colour\"\n"},
        // Two edits are near enough for a word of five letters, not for one of four; a
        // word that begins one option is taken for it, even when another is an edit away.
        {{"--namxx", "in.txt", "out.c"}, "hexroll: unknown option \"--namxx\"\nhexroll: did you mean --name?\n"},
        {{"--naxx", "in.txt", "out.c"}, "hexroll: unknown option \"--naxx\"\n"},
        {{"--arary", "in.txt", "out.c"}, "hexroll: unknown option \"--arary\"\nhexroll: did you mean --array?\n"},
        {{"--udefine", "in.txt", "out.c"}, "hexroll: unknown option \"--udefine\"\n"},  // define or undefine
        {{"--crc-", "in.txt", "out.c"}, "hexroll: unknown option \"--crc-\"\nhexroll: did you mean --crc-append?\n"},
        // A name an option took as its value.
        {{"-n", "font.hex", "font.c"},
         "hexroll: expected INFILE and OUTFILE, got 1 name\n"
         "hexroll: \"font.hex\" is the value of -n, not INFILE or OUTFILE\n"},
        {{"font.hex", "--header", "font.c"},
         "hexroll: expected INFILE and OUTFILE, got 1 name\n"
         "hexroll: \"font.c\" is the value of --header, not INFILE or OUTFILE\n"},
        {{"-n", "font", "font.hex"}, "hexroll: expected INFILE and OUTFILE, got 1 name\n"},
        // A file name that starts with a dash.
        {{"-odd-name.hex", "out.c"},
         "hexroll: unknown option \"-odd-name.hex\"\n"
         "hexroll: if \"-odd-name.hex\" is a file, put -- before the names (-- ends the options)\n"},
        {{"in.txt", "--old/font.c"},
         "hexroll: unknown option \"--old/font.c\"\n"
         "hexroll: if \"--old/font.c\" is a file, put -- before the names (-- ends the options)\n"},
        // A control character stays out of the message.
        {{"--na\x1b[2Jme", "in.txt", "out.c"}, "hexroll: unknown option \"--na\\x1b[2Jme\"\n"},
    };
    for (const auto& slip : slips) {
        SCOPED_TRACE(testing::PrintToString(slip.args));
        TempDir dir;
        // The input exists and is valid, so in the rows that name it the refusal can only come
        // from the arguments.
        write_text(dir / "in.txt", "0x01\n");
        const Result r = run_tool(dir.path, slip.args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        // The rows hold just the part before the usage line; usage_end is added here for all of
        // them.
        EXPECT_EQ(r.err, lines(slip.err + usage_end));
        // The folder must still hold the input alone: neither an output nor a header such as the
        // "h" of the "-header" row may appear.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
    }
}

// Inside a build, hexroll_add_blob runs hexroll with HEXROLL_HINTS=cmake, and the
// messages name the options as the keywords the user writes there.
TEST(Options, HintsInsideABuildNameTheKeywords) {
    // Two kinds of failure are covered. Mistakes in the arguments start with "hexroll:" and end
    // with the usage line; problems found in the input start with "An exception occured:" and have
    // no usage line. Both must use the keyword spelling, so FILL rather than --fill, although the
    // arguments themselves are still given as ordinary options.
    const struct {
        std::vector<std::string> args;
        std::string input, err;
    } cases[] = {
        {{"--strict", "in.txt", "out.c"},
         "126,\n",
         "An exception occured: in.txt:1: token \"126,\" has no 0x prefix: its first two characters are skipped, "
         "giving 0x06 (this looks like C source: read it with FROM c)\n"},
        {{"--fill", "0", "in.txt", "out.c"},
         "0x01\n",
         "hexroll: FILL goes with FROM ihex or FROM srec, or with PAD_TO\n" + usage_end},
        {{"-f", "c", "--element-size", "3", "in.txt", "out.c"},
         "{1}\n",
         "hexroll: ELEMENT_SIZE takes 1, 2, 4 or 8, not \"3\"\n" + usage_end},
        {{"-f", "c", "in.txt", "out.c"},
         "char a[] = {1}; char b[] = {2};\n",
         "An exception occured: in.txt: 2 arrays: a, b; choose one with ARRAY NAME\n"},
        {{"in.txt", "out.c"},
         std::string(64, '\x01'),
         "An exception occured: in.txt: this is binary data, not a hex listing: read it with FROM binary (or FROM "
         "listing to read it as a listing anyway)\n"},
        {{"-f", "c", "in.txt", "out.c"},
         "const char f[] = {\n#ifdef BIG\n1,\n#endif\n2};\n",
         "An exception occured: in.txt:2: \"BIG\" decides which values \"f\" holds, but the file does not define it: "
         "give DEFINE BIG[=VALUE], or UNDEFINE BIG to read it as undefined (or preprocess it first, e.g. gcc -E -P)\n"},
        {{"-b", "--range", "2:1", "in.txt", "out.c"},
         "x",
         "hexroll: RANGE 2:1 keeps nothing: START must be below END, which it does not include\n" + usage_end},
        {{"-b", "--pad-to", "3", "in.txt", "out.c"},
         "x",
         "hexroll: PAD_TO takes a power of two from 1 to 65536 (256, 0x800), not \"3\"\n" + usage_end},
        {{"-b", "--memory", "flash", "in.txt", "out.c"},
         std::string(40'000, '\0'),
         "An exception occured: in.txt: packed: 40,000 bytes do not fit __flash (at most 32,768): use MEMORY "
         "farflash or hugeflash\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        TempDir dir;
        // Each row brings its own input, since several messages depend on the content: 64 bytes of
        // value 1 are taken for binary data, and 40,000 bytes exceed the 32,768 that __flash can
        // hold.
        write_text(dir / "in.txt", c.input);
        // The variable is set for this run only through the run options; the arguments are the
        // same as on a plain command line.
        const Result r = run_tool(dir.path, c.args, {.env = {"HEXROLL_HINTS=cmake"}});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines(c.err));
        EXPECT_FALSE(fs::exists(dir / "out.c"));
    }
}

// Accepted names are run through a whole conversion. Refused ones are checked for the exact
// reason, because a name can break more than one rule and the message gives one.
TEST(Options, ArrayNamesAreCIdentifiersThatAreNotKeywords) {
    // The names sit at the edges of the rules: first and last letters, digits 0 and 9, and
    // underscores. "_" and "_1" are allowed because only a second underscore or a capital letter
    // after the first makes a name reserved. The loop variable is a std::string so that it can go
    // straight into the argument list.
    for (const std::string name :
         {"font", "_splash", "Glyphs8x8", "x", "zeta", "Z80", "font9", "font_2", "_", "_1", "a0", "Az9"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_text(dir / "in.txt", "0x01, 0x02\n");
        const Result r = run_tool(dir.path, {"--name", name, "in.txt", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "out.c"), named_source({1, 2}, name));
    }
    // The four reasons start with the quotation mark that closes the name, because the expected
    // message is put together as the opening text, the name, then the reason.
    const std::string identifier = "\": a name is a C identifier (letters, digits and _, not starting with a digit)";
    const std::string keyword = "\": it is a keyword of C";
    const std::string cpp = "\": it is a keyword of C++, and headers are included from C++ too";
    const std::string reserved = "\": names starting with __ or _ and a capital letter are reserved to the compiler";
    struct Refused {
        std::string name, why;
    };
    // The list also fixes which reason wins when several apply. "_Bool" is a word of C itself but
    // is reported as reserved, since it starts with an underscore and a capital. The one-character
    // neighbours come from ASCII: @ and [ stand on either side of A to Z, ` and { on either side
    // of a to z, / and : on either side of 0 to 9.
    std::vector<Refused> refused = {
        {"9lives", identifier},
        {"my-font", identifier},
        {"", identifier},
        {"font.c", identifier},
        {"f\xc3\xb6nt", identifier},
        // the characters just outside the letters and the digits
        {"@a", identifier},
        {"[a", identifier},
        {"`a", identifier},
        {"{a", identifier},
        {"a/", identifier},
        {"a:", identifier},
        {"int", keyword},
        {"while", keyword},
        {"auto", keyword},
        {"restrict", keyword},
        {"inline", keyword},
        {"bool", keyword},
        {"true", keyword},
        {"nullptr", keyword},
        {"typeof", keyword},
        {"class", cpp},
        {"new", cpp},
        {"this", cpp},
        {"template", cpp},
        {"_Bool", reserved},
        {"__hugeflash", reserved},
        {"__flash", reserved},
        {"_Font", reserved},
        {"_A1", reserved},
        {"_Z", reserved},
        {"__", reserved},
    };
    // every keyword of C through C23 (and asm) and every one C++ adds: a header is included from both
    for (const char* word :
         {"alignas",       "alignof",  "auto",     "bool",         "break",  "case",    "char",   "const",
          "constexpr",     "continue", "default",  "do",           "double", "else",    "enum",   "extern",
          "false",         "float",    "for",      "goto",         "if",     "inline",  "int",    "long",
          "nullptr",       "register", "restrict", "return",       "short",  "signed",  "sizeof", "static",
          "static_assert", "struct",   "switch",   "thread_local", "true",   "typedef", "typeof", "typeof_unqual",
          "union",         "unsigned", "void",     "volatile",     "while",  "asm"})
        refused.push_back({word, keyword});
    // Only words that C lacks belong here. One that both languages have, such as "bool" or
    // "static_assert", is in the list above and must be reported as a keyword of C.
    for (const char* word : {"and",       "and_eq",       "bitand",   "bitor",     "catch",    "char8_t",
                             "char16_t",  "char32_t",     "class",    "compl",     "concept",  "consteval",
                             "constinit", "const_cast",   "co_await", "co_return", "co_yield", "decltype",
                             "delete",    "dynamic_cast", "explicit", "export",    "friend",   "mutable",
                             "namespace", "new",          "noexcept", "not",       "not_eq",   "operator",
                             "or",        "or_eq",        "private",  "protected", "public",   "reinterpret_cast",
                             "requires",  "static_cast",  "template", "this",      "throw",    "try",
                             "typeid",    "typename",     "using",    "virtual",   "wchar_t",  "xor",
                             "xor_eq"})
        refused.push_back({word, cpp});
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // No missing.txt is ever made, so a tool that opened its input before checking the name
        // would report the file instead, and the comparison of the message below would fail.
        const Result r = run_tool(dir.path, {"-n", c.name, "missing.txt", "out.c"});  // refused before reading
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, lines("hexroll: cannot name the array \"" + c.name + c.why + "\n"));
        // An empty folder shows that the refusal came before the output was created.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
}

// Covers what the header says, and when it is written: after a conversion that works, and without
// harming the source when the header itself cannot be created.
TEST(Options, HeaderDeclaresTheArrayAndItsSize) {
    TempDir dir;
    write_text(dir / "in.txt", "0x18, 0x3c, 0x66\n");
    const Result r = run_tool(dir.path, {"-n", "font", "--header", "font.h", "in.txt", "font.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 3 bytes.\n"));
    // The include guard keeps the name as it was given, while the size macro has it in capitals:
    // font gives HEXROLL_font_H but FONT_SIZE. The array is declared with the macro as its bound,
    // so the number 3 is stated once in code.
    EXPECT_EQ(read_text(dir / "font.h"), lines("/* Array size: 3 bytes. */\n"
                                               "#ifndef HEXROLL_font_H\n"
                                               "#define HEXROLL_font_H\n"
                                               "\n"
                                               "#define FONT_SIZE 3\n"
                                               "\n"
                                               "extern char __hugeflash font_ [FONT_SIZE];\n"
                                               "extern char __hugeflash *font;\n"
                                               "\n"
                                               "#endif\n"));
    EXPECT_EQ(read_text(dir / "font.c"), named_source({0x18, 0x3c, 0x66}, "font"));

    // Only a conversion that succeeds writes the header.
    write_text(dir / "bad.txt", "0x01 0xzz\n");
    // The first token of bad.txt is valid and the second is not, so the conversion fails after it
    // has begun; the header must still not appear.
    const Result bad = run_tool(dir.path, {"--header", "bad.h", "bad.txt", "bad.c"});
    EXPECT_EQ(bad.status, failed);
    EXPECT_FALSE(fs::exists(dir / "bad.h"));
    // A header that cannot be written leaves the source as it was, or absent.
    for (const bool exists : {false, true}) {
        // The pass without a file has to come first. The second pass leaves x.c in the folder, and
        // in the other order the check that it is absent would fail.
        if (exists) write_text(dir / "x.c", "old source\n");
        const Result no_folder = run_tool(dir.path, {"--header", "no-such-folder/x.h", "in.txt", "x.c"});
        EXPECT_EQ(no_folder.status, failed);
        // The reason after the colon comes from the system and differs between hosts, so it is
        // matched as some text on one line; the rest of the message is fixed.
        EXPECT_TRUE(std::regex_match(
            no_folder.err,
            std::regex("An exception occured: cannot create output \"no-such-folder/x\\.h\": [^\r\n]+" + nl())))
            << no_folder.err;
        if (exists)
            EXPECT_EQ(read_text(dir / "x.c"), "old source\n");
        else
            EXPECT_FALSE(fs::exists(dir / "x.c"));
    }

    // The size counts every value, the wide ones too.
    write_text(dir / "wide.txt", "0x-1 0x01\n");
    // An ASSERT, because there is no header to read if the run fails. The two tokens, 0x-1 and
    // 0x01, must give a size of 2.
    ASSERT_EQ(run_tool(dir.path, {"--header", "wide.h", "wide.txt", "wide.c"}).status, 0);
    EXPECT_NE(read_text(dir / "wide.h").find(lines("#define PACKED_SIZE 2\n")), std::string::npos)
        << read_text(dir / "wide.h");
}

// The header as the tool writes it for `count` values under `name`, whose size macro
// is `macro`.
std::string header_text(const std::string& name, const std::string& macro, int count) {
    // The macro is a parameter instead of being derived from the name here, so a test states the
    // capitals itself: header_text("zeta", "ZETA_SIZE", 3) cannot repeat a mistake the tool makes
    // in turning zeta into capitals.
    const std::string size = std::to_string(count);
    return lines("/* Array size: " + size + " bytes. */\n#ifndef HEXROLL_" + name + "_H\n#define HEXROLL_" + name +
                 "_H\n\n#define " + macro + " " + size + "\n\nextern char __hugeflash " + name + "_ [" + macro +
                 "];\nextern char __hugeflash *" + name + ";\n\n#endif\n");
}

// A header whose name only looks like the output's (the same name in another folder)
// is a file of its own; NAME_SIZE is the name in capitals, z included; "-" for both
// puts the header after the source, also where standard output is a file.
TEST(Options, HeaderBesideTheOutput) {
    TempDir dir;
    write_text(dir / "in.txt", "0x18, 0x3c, 0x66\n");
    // The tool is not expected to make folders, so the one for the header has to be there before
    // the run.
    fs::create_directory(dir / "sub");
    const Result r = run_tool(dir.path, {"-n", "zeta", "--header", "sub/out.c", "in.txt", "out.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), named_source({0x18, 0x3c, 0x66}, "zeta"));
    // Both files are called out.c. If they were compared by their last part only, this header
    // would be refused as being the output.
    EXPECT_EQ(read_text(dir / "sub" / "out.c"), header_text("zeta", "ZETA_SIZE", 3));

    write_text(dir / "stdout.txt", "");
    // Standard output carries the source and the header here, so the size line has to move to
    // standard error; on standard output it would end up inside the C text.
    const Result both =
        run_tool(dir.path, {"--header", "-", "in.txt", "-"}, {.stdout_path = (dir / "stdout.txt").string()});
    EXPECT_EQ(both.status, 0) << shown(both);
    EXPECT_EQ(both.err, lines("Size: 3 bytes.\n"));
    // The order matters: the source comes first and the header directly after it, with nothing
    // between them.
    EXPECT_EQ(read_text(dir / "stdout.txt"),
              model_write({0x18, 0x3c, 0x66}, nl()) + header_text("packed", "PACKED_SIZE", 3));

    // Standard input and output one device, as a terminal is: no file is overwritten.
    if (windows_tool()) return;
    // The header goes to standard output while the listing comes from standard input. When both
    // are one device they would look like the same file, yet the refusal for a header that is its
    // own input must not apply. There are no values to read, which is a warning and not an error,
    // so the status is still 0.
    const Result device = run_tool(dir.path, {"--header", "-", "-", "out.c"}, {.stdout_path = "/dev/null"});
    EXPECT_EQ(device.status, 0) << shown(device);
    EXPECT_EQ(device.err, lines("<stdin>: warning: no values: the array is empty, which C does not allow\n"));
}

// Every regular file under `dir`, by its path there, with its content.
std::map<std::string, std::string> files_in(const TempDir& dir) {
    // Entries that are not regular files, such as folders and links that lead nowhere, are kept
    // with empty content, so that one appearing or vanishing also changes the map. A link to a
    // file is read through to its target. The map sorts by path, which makes two snapshots
    // comparable whatever order the folder is listed in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        files[fs::relative(entry.path(), dir.path).string()] = entry.is_regular_file() ? read_text(entry.path()) : "";
    return files;
}

// A header that is the output or the input, under whatever name, would destroy it: it
// is refused before anything is written, naming both.
TEST(Options, HeaderThatIsTheOutputOrTheInputIsRefused) {
    // Comparing the spelling of the paths would not catch these. "hard.hex" shares nothing with
    // "keep.hex" but the file itself, so the files have to be compared. "new.c" and "sub/../new.c"
    // do not exist yet, so there the paths have to be resolved. "dangling.h" needs its link
    // followed to gone.c, which is not there either. The role tells which of the two files the
    // header collides with.
    const struct {
        std::vector<std::string> args;
        std::string header, role, other;
        bool unix_only = false;     // links made on the Unix side
        bool windows_only = false;  // names that differ in case only
    } cases[] = {
        {{"-n", "font", "--header", "y.c", "font.hex", "y.c"}, "y.c", "output", "y.c"},
        {{"--header", "keep.hex", "keep.hex", "z.c"}, "keep.hex", "input", "keep.hex"},
        {{"--header", "./y.c", "font.hex", "y.c"}, "./y.c", "output", "y.c"},
        {{"--header", "hard.hex", "keep.hex", "z.c"}, "hard.hex", "input", "keep.hex"},
        {{"--header", "new.c", "font.hex", "sub/../new.c"}, "new.c", "output", "sub/../new.c"},  // neither exists
        {{"--header", "link.h", "font.hex", "y.c"}, "link.h", "output", "y.c", true},
        {{"--header", "dangling.h", "font.hex", "gone.c"}, "dangling.h", "output", "gone.c", true},
        {{"--header", "Y.C", "font.hex", "y.c"}, "Y.C", "output", "y.c", false, true},
        {{"--header", "NEW.C", "font.hex", "new.c"}, "NEW.C", "output", "new.c", false, true},
    };
    for (const auto& c : cases) {
        // Rows meant for the other kind of system are skipped here: the link rows need the links
        // made below, and the rows with capitals need a file system that ignores case.
        if ((c.unix_only && windows_tool()) || (c.windows_only && !windows_tool())) continue;
        SCOPED_TRACE(testing::PrintToString(c.args));
        TempDir dir;
        write_text(dir / "font.hex", "0x01 0x02\n");
        write_text(dir / "keep.hex", "0x03 0x04\n");
        write_text(dir / "y.c", "old source\n");
        fs::create_hard_link(dir / "keep.hex", dir / "hard.hex");
        fs::create_directory(dir / "sub");
        if (!windows_tool()) {
            // Link targets are relative to the folder that holds the link, so both point inside
            // the temporary folder.
            fs::create_symlink("y.c", dir / "link.h");
            fs::create_symlink("gone.c", dir / "dangling.h");
        }
        // Taken once all the files are in place and just before the run; the same listing
        // afterwards must match it. That shows that nothing was created and that the contents of
        // the input and of the old output are untouched.
        const auto before = files_in(dir);
        const Result r = run_tool(dir.path, c.args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, lines("An exception occured: the header \"" + c.header + "\" and the " + c.role + " \"" +
                               c.other + "\" are the same file: give --header a name of its own\n"));
        EXPECT_EQ(files_in(dir), before);
    }
}

// Two blobs with their own names and headers, linked into one C99 program that reads
// every value of both through the pointers, with the sizes from the headers.
TEST(Options, TwoBlobsLinkIntoOneProgram) {
#ifndef HEXROLL_CC
    // Without a compiler the test is reported as skipped instead of passing without having checked
    // anything.
    GTEST_SKIP() << "no C compiler found";
#else
    TempDir dir;
    std::string font_listing, splash;
    // The values are i * 7 modulo 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, any 256 in a
    // row contain each byte value once, those above 127 included. A new line starts after every
    // twelfth token.
    for (int i = 0; i < 300; ++i) font_listing += hex_token(i * 7 % 256) + (i % 12 == 11 ? ",\n" : ", ");
    // The same idea with 13, but as raw bytes for the binary reader: i = 20 gives 260 - 256 = 4.
    // The string also holds zero bytes, which it keeps because they are appended one character at
    // a time.
    for (int i = 0; i < 1000; ++i) splash += static_cast<char>(i * 13 % 256);
    write_text(dir / "font.hex", font_listing);
    write_text(dir / "splash.bin", splash);
    // These runs are ASSERTs because the compile step needs the files they write.
    ASSERT_EQ(run_tool(dir.path, {"-n", "font", "--header", "font.h", "font.hex", "font.c"}).status, 0);
    ASSERT_EQ(run_tool(dir.path, {"-b", "-n", "splash", "--header", "splash.h", "splash.bin", "splash.c"}).status, 0);
    // Names that differ in case only get headers of their own (FONT_SIZE is shared, and
    // the same here).
    ASSERT_EQ(run_tool(dir.path, {"-n", "Font", "--header", "upper.h", "font.hex", "upper.c"}).status, 0);
    // Each check returns a code of its own, so the exit status tells which failed: 1 for the
    // values of font, 2 for those of splash, 3 for the array sizes, 4 for Font. All three headers
    // are included together, so upper.h must have a guard different from that of font.h, or Font
    // would stay undeclared. The casts to unsigned char keep bytes above 127 from comparing as
    // negative numbers.
    write_text(dir / "main.c",
               "#include <stdio.h>\n#include \"font.h\"\n#include \"splash.h\"\n#include \"upper.h\"\n"
               "int main(void) {\n"
               "    unsigned long sum = 0; int i;\n"
               "    for (i = 0; i < FONT_SIZE; ++i) if ((unsigned char)font[i] != (i * 7) % 256) return 1;\n"
               "    for (i = 0; i < SPLASH_SIZE; ++i) if ((unsigned char)splash[i] != (i * 13) % 256) return 2;\n"
               "    if (sizeof font_ != FONT_SIZE || sizeof splash_ != SPLASH_SIZE) return 3;\n"
               "    if (sizeof Font_ != FONT_SIZE || Font[299] != font[299]) return 4;\n"
               "    for (i = 0; i < SPLASH_SIZE; ++i) sum += (unsigned char)splash[i];\n"
               "    printf(\"%d %d %lu\\n\", FONT_SIZE, SPLASH_SIZE, sum);\n"
               "    return 0;\n"
               "}\n");
    const Result compiled = run_process(
        dir.path, {HEXROLL_CC, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Wno-unknown-pragmas",
                   "-funsigned-char", "-D__hugeflash=", "-o", "firmware", "main.c", "font.c", "splash.c", "upper.c"});
    ASSERT_EQ(compiled.status, 0) << shown(compiled);
    // The sum is worked out again here from the formula, independently of the generated files, to
    // be compared with what the program read through its pointer.
    long sum = 0;
    for (int i = 0; i < 1000; ++i) sum += i * 13 % 256;
    const Result ran = run_process(dir.path, {"./firmware"});
    EXPECT_EQ(ran.status, 0) << shown(ran);
    EXPECT_EQ(ran.out, "300 1000 " + std::to_string(sum) + "\n");
#endif
}

// Binary input is not parsed: the number of values equals the number of bytes, and text that looks
// like a listing stays plain characters.
TEST(Options, BinaryInputTakesEveryByteAsItStands) {
    std::vector<int> scrambled(256);
    std::iota(scrambled.begin(), scrambled.end(), 0);
    // Each byte value occurs exactly once, in a mixed order. The input and the expected values are
    // both built from this vector, so the test does not depend on which order the library's
    // shuffle gives.
    std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(5));
    std::string all_bytes;
    for (const int v : scrambled) all_bytes += static_cast<char>(v);
    // The last row would be a one-value listing if it were parsed. Read as binary it is eleven
    // values: five characters, then 13, 10, 26, 13, 10, 26. An empty file is accepted with a
    // warning and gives an empty array.
    const struct {
        std::string bytes;
        std::vector<int> values;
        std::string err;
    } cases[] = {
        {all_bytes, scrambled, ""},
        {"", {}, "in.bin: warning: no values: the array is empty, which C does not allow\n"},
        {"0x01,\r\n\x1a\r\n\x1a", {'0', 'x', '0', '1', ',', 13, 10, 26, 13, 10, 26}, ""},  // CR LF and Ctrl-Z are data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        TempDir dir;
        write_text(dir / "in.bin", c.bytes);
        const Result r = run_tool(dir.path, {"--binary", "in.bin", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.out, lines("Size: " + std::to_string(c.values.size()) + " bytes.\n"));
        EXPECT_EQ(r.err, lines(c.err));
        EXPECT_EQ(read_text(dir / "out.c"), model_write(c.values, nl()));
        // The same with the flags bundled, the name among them, and the options last.
        for (const auto& args : {std::vector<std::string>{"-bnsplash", "in.bin", "out.c"},
                                 {"in.bin", "out.c", "-bn", "splash"},
                                 {"in.bin", "out.c", "--from=binary", "--name=splash"}}) {
            // In "-bnsplash" the n takes the rest of the word as its value; in "-bn" nothing is
            // left, so the value is the next argument. Both, and the long forms, must give the
            // same source.
            SCOPED_TRACE(testing::PrintToString(args));
            EXPECT_EQ(run_tool(dir.path, args).status, 0);
            EXPECT_EQ(read_text(dir / "out.c"), named_source(c.values, "splash"));
        }
    }
    TempDir dir;
    // The message uses the path as it was typed, followed by the system's own reason, which is
    // matched loosely because it varies.
    const Result missing = run_tool(dir.path, {"-b", "missing.bin", "out.c"});
    EXPECT_EQ(missing.status, failed);
    EXPECT_TRUE(std::regex_match(
        missing.err, std::regex("An exception occured: cannot open input \"missing\\.bin\": [^\r\n]+" + nl())));
}

// With "-" for the output, standard output may hold nothing but the C source, so the size line
// goes to standard error; with "-" for the input, messages call it <stdin>.
TEST(Options, DashReadsAndWritesTheStandardStreams) {
    std::string listing;
    std::vector<int> values;
    // Listing and expected values grow in the same loop. The values repeat every 251 and the lines
    // every 16, so the two patterns do not fall into step, and a piece lost or repeated on the way
    // would shift the values that follow.
    for (int i = 0; i < 50'000; ++i) {  // more than a pipe holds at once
        listing += hex_token(i % 251) + (i % 16 == 15 ? ",\n" : ", ");
        values.push_back(i % 251);
    }
    TempDir dir;
    const Result both = run_tool(dir.path, {"-", "-"}, {.stdout_pipe = true, .input = listing});
    EXPECT_EQ(both.status, 0) << both.err;
    // Compared inside EXPECT_TRUE so that a difference prints this short note; EXPECT_EQ would
    // print both texts of 50,000 values.
    EXPECT_TRUE(both.out == model_write(values, nl())) << "the C on standard output differs";
    EXPECT_EQ(both.err, lines("Size: 50000 bytes.\n"));  // out of the C's way

    const Result from_pipe = run_tool(dir.path, {"-n", "font", "-", "out.c"}, {.input = "0x01 0x02"});
    EXPECT_EQ(from_pipe.status, 0) << shown(from_pipe);
    // Here only the input is a stream. Standard output is free, so the size line stays there.
    EXPECT_EQ(from_pipe.out, lines("Size: 2 bytes.\n"));
    EXPECT_EQ(read_text(dir / "out.c"), named_source({1, 2}, "font"));

    // The length is given because the first byte is zero: without it the string would end there
    // and be empty.
    const std::string binary("\x00\x1a\r\n\xff", 5);
    const Result bytes = run_tool(dir.path, {"-b", "-", "-"}, {.stdout_pipe = true, .input = binary});
    EXPECT_EQ(bytes.status, 0) << bytes.err;
    // All five bytes must arrive as they are. A stream in text mode on Windows could join the 13
    // and the 10 or stop at the 26.
    EXPECT_EQ(bytes.out, model_write({0, 26, 13, 10, 255}, nl()));

    const Result bad = run_tool(dir.path, {"-", "-"}, {.stdout_pipe = true, .input = "0x01\n0xzz\n"});
    EXPECT_EQ(bad.status, failed);
    // The first line is valid, yet nothing may be written: the whole input has to be checked
    // before the source goes out, since output already sent down a pipe cannot be taken back.
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, lines("An exception occured: <stdin>:2: token \"0xzz\" has no value: a value is one or two hex "
                             "digits after a two-character prefix, as in 0x3f\n"));
}

// The options as --help lists them: (flags, what it does), continuation lines joined.
std::vector<std::pair<std::string, std::string>> help_options(const std::string& help) {
    std::vector<std::pair<std::string, std::string>> found;
    std::istringstream in(help);
    // An option line has two spaces and a dash, or six spaces and two dashes when there is no
    // short form. The flags end at the first gap of two or more spaces, so single spaces inside
    // them are kept. A continuation line starts with 24 spaces, the column of the descriptions.
    const std::regex option(R"(  (-.*?|    --.*?)  +(.*))"), more(R"( {24}(.*))");
    for (std::string line; std::getline(in, line);) {
        // getline splits at the line feed only, so on a host that writes CR LF the carriage return
        // would stay at the end of the description.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        // A continuation belongs to the option found last, so there must be one already; lines
        // that match neither pattern, such as the usage line, are passed over.
        if (std::regex_match(line, m, more) && !found.empty()) {
            found.back().second += " " + m[1].str();
        } else if (std::regex_match(line, m, option)) {
            std::string flags = m[1];
            // For an option without a short form the match includes the four spaces of
            // indentation, which are cut off here so that the flags read as in the table.
            found.emplace_back(flags.substr(flags.find_first_not_of(' ')), m[2]);
        }
    }
    return found;
}

// Both sides become lists of pairs, flags and description, and must agree in wording and in order.
// Changing an option's help text therefore means changing the README table in the same way.
TEST(Options, HelpTextAndTheReadmeTableAgree) {
    TempDir dir;
    const Result r = run_tool(dir.path, {"--help"});
    const auto listed = help_options(r.out);
    // Guards the comparison at the end: if the layout of the help changed and nothing matched, two
    // empty lists would otherwise count as agreeing.
    EXPECT_GE(listed.size(), 12u) << r.out;
    std::vector<std::pair<std::string, std::string>> table;
    std::istringstream readme(read_text(fs::path(HEXROLL_SOURCE_DIR) / "README.md"));
    bool in_table = false;
    for (std::string line; std::getline(readme, line);) {
        std::smatch m;
        if (line == "| option | what it does |") {
            // Rows count only after this exact heading, so other tables earlier in the README are
            // ignored. The dashes below the heading have no backquotes, so they match no row and
            // are skipped.
            in_table = true;
        } else if (in_table && std::regex_match(line, m, std::regex(R"(\| `([^`]+)` \| (.*) \|)"))) {
            table.emplace_back(m[1], m[2]);
        } else if (in_table && line.empty()) {
            // The first empty line ends the table; what follows is not read.
            break;
        }
    }
    EXPECT_EQ(table, listed);
}

// Both options work without any file names, succeed, and leave the folder empty.
TEST(Options, HelpAndVersion) {
    TempDir dir;
    for (const std::string option : {"-h", "--help"}) {
        const Result r = run_tool(dir.path, {option});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // rfind with position 0 can only match at the very start, so this checks that the text
        // begins with the usage line without searching the rest.
        EXPECT_EQ(r.out.rfind(lines("Usage: hexroll [OPTION]... INFILE OUTFILE\n"), 0), 0u) << r.out;
        // The spaces around "--" in the last entry make it match the separator itself and not the
        // beginning of a long option.
        for (const std::string listed : {"--name", "--header", "--binary", "--strict", "--version", "--from", "--array",
                                         "--element-size", "--big-endian", "--fill", "--memory", " -- "})
            EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
    }
    const Result version = run_tool(dir.path, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is joined into the literal by the preprocessor, so the tool and this test must
    // be built with the same value.
    EXPECT_EQ(version.out, lines("hexroll " HEXROLL_VERSION "\n"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace

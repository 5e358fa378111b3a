// The C reader's parts in-process: the lexer's tokens and the constant evaluator,
// alone and as #if uses it, where a fault shows before the whole tool runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "c/constant.hpp"
#include "c/lexer.hpp"
#include "c/preprocessor.hpp"

namespace {

const std::string shown = "t.c";

// Each token as LINE:KIND:TEXT, separated by spaces.
std::string tokens_of(const std::string& text) {
    static const char* const kinds[] = {"end", "name", "number", "char", "string", "punct", "directive"};
    Lexer lexer(text.data(), text.data() + text.size(), shown);
    std::string out;
    for (Token token = lexer.next(); token.kind != TokenKind::end; token = lexer.next())
        out += (out.empty() ? "" : " ") + std::to_string(token.line) + ":" + kinds[static_cast<int>(token.kind)] + ":" +
               std::string(token.text());
    return out;
}

TEST(Lexer, Tokens) {
    const struct {
        std::string text;
        std::string tokens;
    } cases[] = {
        // the two-character punctuators that the reader tells apart, and no others
        {"a<<=b->c&&d...e##f+=g",
         "1:name:a 1:punct:<< 1:punct:= 1:name:b 1:punct:-> 1:name:c 1:punct:&& 1:name:d "
         "1:punct:. 1:punct:. 1:punct:. 1:name:e 1:punct:## 1:name:f 1:punct:+ 1:punct:= "
         "1:name:g"},
        // numbers as the preprocessor sees them: suffixes, separators, exponents with signs
        {"0x1fULL 1'000 .5e+3 0b101", "1:number:0x1fULL 1:number:1'000 1:number:.5e+3 1:number:0b101"},
        // quotes hold escaped quotes; prefixes belong to the literal
        {R"('\'' "a\"b" u8"x" L'c')", R"(1:char:'\'' 1:string:"a\"b" 1:string:u8"x" 1:char:L'c')"},
        // comments are skipped; a preprocessor line is one token, its text after the "#"
        {"x/*c\n*/y // z\n  #define A 1\nw", "1:name:x 2:name:y 3:directive:define A 1 4:name:w"},
        {"a /* # */ #b", "1:name:a 1:punct:# 1:name:b"},  // "#" not at a line's start
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

// The value and type of `text` as a constant expression, or the refusal.
// `int_bytes`: --int-size's.
std::string evaluated(const std::string& text, unsigned int_bytes = 2) {
    Lexer lexer(text.data(), text.data() + text.size(), shown);
    try {
        Preprocessor in(lexer, {});
        const TypeNames types(int_bytes);
        const Value value = Evaluator(in, types).expression();
        if (in.peek().kind != TokenKind::end) return "stopped at " + std::string(in.peek().text());
        return shown_value(value) + " " + type_name(value, int_bytes);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

// Whether `condition` holds in #if, or the refusal.
std::string in_if(const std::string& condition) {
    const std::string text = "#if " + condition + "\nyes\n#else\nno\n#endif\n";
    Lexer lexer(text.data(), text.data() + text.size(), shown);
    try {
        const Preprocessor in(lexer, {{true, "ONE"}, {false, "NONE"}});
        return std::string(in.peek().text());
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

// What an overflow of AVR's int adds, for a file written for a host's.
const std::string wider = "; if the file was written for a 32-bit int, give --int-size 4";

TEST(Evaluator, AvrTypes) {
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"0x7fff", "32767 (0x7fff) int"},
        {"0x8000", "32768 (0x8000) unsigned int"},
        {"-0x8000", "32768 (0x8000) unsigned int"},
        {"32768", "32768 (0x8000) long"},
        {"0xFFFFu + 1", "0 unsigned int"},
        {"-1 < 0u", "0 int"},
        {"-1 < 0L", "1 int"},
        {"1 ? -1 : 0L", "-1 long"},
        {"1 << 15", "-32768 int"},  // into the sign bit, as compilers take it
        {"(uint8_t)300", "44 (0x2c) int"},
        {"sizeof(long) + sizeof 'a'", "6 unsigned int"},
        {"'\\xff'", "255 (0xff) int"},
        {"0 && 1 / 0", "0 int"},
        {"2 + 3 * 4 == 14 && (7 & 3 ^ 1) == 2", "1 int"},
        {"1 2", "stopped at 2"},
        {"32767 + 1", "t.c:1: the value of 32767 (0x7fff) + 1 overflows int" + wider},
        {"-32767 - 2", "t.c:1: the value of -32767 - 2 overflows int" + wider},
        {"-(-32767 - 1)", "t.c:1: the value of -(-32768) overflows int" + wider},
        {"1 / 0", "t.c:1: division by zero"},
        {"1 << 16", "t.c:1: shift by 16 (0x10) is outside 0 to 15 for int"},
        {"16384 << 2", "t.c:1: the value of 16384 (0x4000) << 2 overflows int" + wider},
        {"32767L + 1 + 2147483647", "t.c:1: the value of 32768 (0x8000) + 2147483647 (0x7fffffff) overflows long"},
        {"1 ? 2", "t.c:1: expected \":\" after \"?\", found \"\""},
        {"(1", "t.c:1: expected \")\", found \"\""},
        {"1 +", "t.c:1: the file ends where a value is expected"},
        {"\"s\"", "t.c:1: string literal \"\\\"s\\\"\" where a value is expected"},
        {"x",
         "t.c:1: cannot resolve \"x\": neither a macro nor an enum constant defined earlier in the file; give -D "
         "x=VALUE, or " +
             std::string(preprocess_first)},
        {std::string(256, '(') + "1" + std::string(256, ')'), "1 int"},
        {std::string(257, '(') + "1" + std::string(257, ')'), "t.c:1: expression nested more than 256 deep"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluated(c.text), c.result) << c.text;
}

// With --int-size 4, int and unsigned (and size_t) take 4 bytes, as on a 32-bit host;
// short stays 2 and long 4, so that a constant's type list is int, long long.
TEST(Evaluator, HostInt) {
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"240 * 320 * 2 + 1", "153601 (0x25801) int"},
        {"0x8000", "32768 (0x8000) int"},
        {"0x80000000", "2147483648 (0x80000000) unsigned int"},
        {"2147483648", "2147483648 (0x80000000) long long"},
        {"-1 < 0u", "0 int"},
        {"(unsigned short)-1 + 1", "65536 (0x10000) int"},  // a short promotes to int
        {"(uint16_t)70000 * 2", "8928 (0x22e0) int"},
        {"sizeof(int) + sizeof(short) + sizeof(long) + sizeof 'a'", "14 (0xe) unsigned int"},
        {"sizeof(sizeof 1) + sizeof((uint16_t)1)", "6 unsigned int"},
        {"0xFFFFFFFFu + 1", "0 unsigned int"},
        {"1 << 31", "-2147483648 int"},
        {"2147483647 + 1", "t.c:1: the value of 2147483647 (0x7fffffff) + 1 overflows int"},
        {"1 << 32", "t.c:1: shift by 32 (0x20) is outside 0 to 31 for int"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluated(c.text, 4), c.result) << c.text;
}

// #if takes the same operators in intmax_t and uintmax_t, a name left after expansion
// as 0 and `defined`: the AVR rows above that differ there.
TEST(Evaluator, IfInIntmax) {
    const struct {
        std::string condition;
        std::string result;
    } cases[] = {
        {"0x100 - 0xFFFF < 0", "yes"},
        {"-0x8000 < 0 && 32767 + 1 == 32768 && 1 << 15 == 32768", "yes"},
        {"0x7fffffffffffffff + 0 < 0", "no"},
        {"0x8000000000000000 > 0 && -1 < 0u == 0 && 0xFFFFu + 1 == 0x10000", "yes"},
        {"(0 ? 1 : -1u) > 0", "yes"},  // the branch not taken gives its type
        {"'\\xff' == 255", "yes"},
        {"NONE == 0 && F(1, (2)) + 1 == 1 && sizeof(int) == 0", "yes"},
        {"defined ONE && defined(ONE) && !defined NONE && ONE == 1", "yes"},
        {"0 && 1 / 0 || 1 ? 1 : 1 % 0", "yes"},
        {"1 2", "t.c:1: unexpected \"2\" in #if"},
        {"1 << 63", "t.c:1: the value of 1 << 63 overflows intmax_t in #if"},
        {"-1 << 1", "t.c:1: the value of -1 << 1 overflows intmax_t in #if"},
        {"1 << 64", "t.c:1: shift by 64 is outside 0 to 63 in #if"},
        {"0x7fffffffffffffff + 1", "t.c:1: the value of 9223372036854775807 + 1 overflows intmax_t in #if"},
        {"1 % 0", "t.c:1: division by zero in #if"},
        {"1 ? 2", "t.c:1: \"?\" without \":\" in #if"},
        {"(1", "t.c:1: expected \")\" in #if"},
        {"1 +", "t.c:1: #if ends where a value is expected"},
        {"\"s\"", "t.c:1: expected a value in #if, found \"\\\"s\\\"\""},
        {"F(1", "t.c:1: \"(\" without \")\" in #if"},
        {"9223372036854775808",
         "t.c:1: integer constant \"9223372036854775808\" is too large for long long: write it with a u suffix"},
        // the value counts as a level of its own here
        {std::string(255, '(') + "1" + std::string(255, ')'), "yes"},
        {std::string(256, '(') + "1" + std::string(256, ')'), "t.c:1: expression nested more than 256 deep in #if"},
    };
    for (const auto& c : cases) EXPECT_EQ(in_if(c.condition), c.result) << c.condition;
}

}  // namespace

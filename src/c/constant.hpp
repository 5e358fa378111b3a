// Integer constant expressions as a C compiler for AVR evaluates them: the types of
// constants and the usual arithmetic conversions with int 16 bits (32 with
// --int-size 4, for a file written for a host), long 32 and long long 64; a character constant has the value of an
// unsigned char. What C leaves undefined (overflow of a signed type, division by zero, a shift out of range) is refused
// rather than given a value, where C evaluates it: "0 && 1 / 0" is 0. #if's expressions go through the same evaluator,
// with every integer an intmax_t or a uintmax_t (64 bits), as C has them there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tokens.hpp"
#include "types.hpp"

// A value of one of the promoted types: int (2 bytes, or 4), long (4), long long (8),
// each signed or unsigned.
struct Value {
    std::uint64_t bits = 0;  // signed types sign-extended to 64 bits
    unsigned bytes = 2;
    bool is_unsigned = false;
    unsigned narrow = 0;  // a cast's own size where it is less than an int's, as sizeof sees it
    bool negative() const { return !is_unsigned && static_cast<std::int64_t>(bits) < 0; }
};

std::string type_name(const Value& value, unsigned int_bytes);  // "unsigned int", "long"
std::string int_range(unsigned int_bytes);                      // "-32768 to 32767"
std::string shown_value(const Value& value);                    // "-1", "291 (0x123)"

// Whether an element of type `scalar` holds the value in its signed or its unsigned
// range (0 or 1 for a bool).
inline bool fits(const Value& value, const Scalar& scalar) {
    if (scalar.is_bool) return value.bits <= 1;
    if (scalar.bytes >= 8) return true;
    const std::uint64_t unsigned_max = (std::uint64_t{1} << (8 * scalar.bytes)) - 1;
    if (value.negative()) return ~value.bits <= unsigned_max / 2;  // -1 - value <= the signed maximum
    return value.bits <= unsigned_max;
}
// The value converted to `scalar`, then promoted, as a cast does.
Value cast(const Value& value, const Scalar& scalar, unsigned int_bytes);

// An `int_bytes` of 8: as #if takes it, int and long as wide as long long.
Value number_value(const Token& token, const std::string& shown, unsigned int_bytes);
// A string literal's bytes, escapes decoded, without a terminating NUL.
std::string string_bytes(const Token& token, const std::string& shown);

class Evaluator {
  public:
    Evaluator(TokenSource& in, const TypeNames& types) : in(in), types(types) {}
    // One constant expression; stops before the first token that cannot go on with it.
    Value expression() { return conditional(binary(1)); }
    // The rest of one whose first operand, `first`, has been read.
    Value expression_after(const Value& first) { return conditional(climb(first, 1)); }
    // Whether a #if (or #elif: `word`) on line `line` holds: its tokens, macros expanded
    // and each `defined` made a 0 or 1; a name left among them is 0. `taint` gets the
    // first undecided conditional that the result depends on, as C's short-circuit
    // evaluates it.
    static bool holds(TokenSource& in, std::uint64_t line, std::string_view word, std::uint16_t& taint);
    // The first undecided conditional that a token or a constant evaluated so far
    // depends on; 0: none. An operand that C does not evaluate does not count.
    std::uint16_t taint() const { return seen; }

  private:
    TokenSource& in;
    const TypeNames& types;
    std::string_view directive;  // "#if" or "#elif" where one is evaluated, else empty
    std::uint64_t directive_line = 0;
    static constexpr int deepest = 256;
    int depth = 0;
    // Above 0 inside an operand that C does not evaluate (after 0 && or 1 ||, the
    // branch of ?: not taken, sizeof's): its type counts, its value cannot fail.
    int unevaluated = 0;
    std::uint16_t seen = 0;
    // Each nested operand takes a call: a bound keeps a hostile file from the stack's end.
    struct Nesting {
        int& depth;
        ~Nesting() { --depth; }
    };
    Nesting enter(const Token& at);
    Token take();
    void note(std::uint16_t taint) {
        if (unevaluated == 0 && seen == 0) seen = taint & ~weak_taint;
    }
    bool in_if() const { return !directive.empty(); }
    // An int: 2 bytes (or --int-size's), or intmax_t's 8 in #if.
    Value integer(std::uint64_t bits) const;
    std::uint64_t size_max() const;                   // of size_t, an unsigned int
    std::string wider_int(const Value& type) const;   // what an overflow of int may need
    std::string shown(const Value& value) const;      // as messages show a value
    std::string type_named(const Value& type) const;  // and its type
    std::string where() const { return in_if() ? " in " + std::string(directive) : ""; }
    Value binary(int lowest);
    Value climb(Value left, int lowest);
    Value conditional(const Value& condition);
    Value subexpression(bool evaluated, int lowest);
    Value unary();
    Value primary();
    Value size_of(const Token& word);
    std::vector<Token> type_words();
    std::uint64_t object_size(bool parenthesized);
    Value name(const Token& token);
    Value leftover_name();
    Value apply(const Token& op, const Value& left, const Value& right) const;
    Value shift(const Token& op, const Value& left, const Value& right) const;
    // In #if, on the directive's line, where a macro's tokens carry their definition's.
    [[noreturn]] void fail(const Token& at, const std::string& what) const {
        c_error(in.shown(), in_if() ? directive_line : at.line, what);
    }
};

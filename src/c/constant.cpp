// Constants and constant expressions, with C's types on AVR.
#include "constant.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

#include "hexroll.hpp"

namespace {

constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();

// Eight bytes need their own case, because a shift by 64 is undefined; 2 bytes give 0xffff.
// Callers build limits from this: mask >> 1 is the largest signed value of the width, and ~(mask
// >> 1) the smallest, already sign-extended.
std::uint64_t mask(unsigned bytes) {
    return bytes >= 8 ? all_ones : (std::uint64_t{1} << (8 * bytes)) - 1;
}

// `bits` cut to the type's width, sign-extended for a signed type.
Value make(std::uint64_t bits, unsigned bytes, bool is_unsigned) {
    // Whatever lies above the width is dropped first, so unsigned wraparound and conversions to a
    // narrower type both come out of this one step. `bytes` must be at least 1, or the shift for
    // the sign bit goes out of range.
    bits &= mask(bytes);
    const std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
    // With 2 bytes, 0x8000 becomes 0xffffffffffff8000, which reads as -32768 when taken as a
    // 64-bit signed number. Comparisons and negative() rely on this form at every width.
    if (!is_unsigned && (bits & sign) != 0) bits |= ~mask(bytes);
    return {bits, bytes, is_unsigned};
}

Value int_value(std::uint64_t bits, unsigned int_bytes) {
    return make(bits, int_bytes, false);
}

// The type both operands are converted to: the wider one, unsigned if that one is (or
// either, at the same width). Each wider signed type holds every narrower unsigned one.
Value common_type(const Value& a, const Value& b) {
    const unsigned bytes = a.bytes > b.bytes ? a.bytes : b.bytes;
    const bool is_unsigned = (a.bytes == bytes && a.is_unsigned) || (b.bytes == bytes && b.is_unsigned);
    // Just the type is meant here: the bits are 0, and the callers convert their operands to it
    // with make(). An unsigned int with a long gives long, an int with an unsigned long gives
    // unsigned long.
    return {0, bytes, is_unsigned};
}

// The type of an integer constant: the first of C's list for its base and suffix
// that holds the value: int, long (at least 4 bytes) and long long (8), each signed,
// then unsigned. An `int_bytes` of 8 is #if's, with int and long as wide as long long.
bool pick_type(std::uint64_t value, bool decimal, bool u_suffix, int l_count, unsigned int_bytes, Value& out) {
    struct Candidate {
        int longs;  // 0: int, 1: long, 2: long long
        bool is_unsigned;
    };
    static constexpr Candidate all[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};
    for (const Candidate& c : all) {
        if (c.longs < l_count) continue;
        if (u_suffix && !c.is_unsigned) continue;
        if (decimal && !u_suffix && c.is_unsigned) continue;  // decimal constants stay signed
        const unsigned bytes = c.longs == 0 ? int_bytes : c.longs == 1 ? std::max(4U, int_bytes) : 8;
        const std::uint64_t max = c.is_unsigned ? mask(bytes) : mask(bytes) >> 1;
        if (value <= max) {
            out = {value, bytes, c.is_unsigned};
            return true;
        }
    }
    return false;
}

// One character of a character constant or string at `p`, escapes decoded; `p` moves on.
std::uint32_t next_char(const char*& p, const char* end, const Token& token, const std::string& shown) {
    // The caller must make sure that p is before `end`, as the first character is read unchecked.
    // Going through unsigned char keeps a byte such as 0xe9 at 233 where plain char is signed.
    if (*p != '\\') return static_cast<unsigned char>(*p++);
    if (++p == end) c_error(shown, token.line, "incomplete escape sequence in " + quoted(token.text()));
    const char c = *p++;
    switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        case 'e':
            return 0x1b;  // a GNU extension that firmware uses
        case '\\':
        case '\'':
        case '"':
        case '?':
            return static_cast<unsigned char>(c);
        default:
            break;
    }
    std::uint32_t value = 0;
    if (c == 'x') {
        int digits = 0;
        // A hex escape runs on for as many hex digits as follow. Once the value is above 0xfff the
        // next digit sets it to 0x10000, where it stays, so a very long escape cannot wrap round
        // to a small number and pass the range check below.
        for (; p < end && digit_value(*p) < 16; ++p, ++digits)
            value = value > 0xfff ? 0x10000 : value * 16 + static_cast<std::uint32_t>(digit_value(*p));
        if (digits == 0) c_error(shown, token.line, "\\x without hex digits in " + quoted(token.text()));
    } else if (c >= '0' && c <= '7') {
        value = static_cast<std::uint32_t>(c - '0');
        // An octal escape has at most three digits, and the first is already in `value`. "\1011"
        // is thus 65 followed by the character 1, and "\400" gives 256, which the range check
        // refuses.
        for (int digits = 1; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits)
            value = value * 8 + static_cast<std::uint32_t>(*p++ - '0');
    } else {
        // The escape as quoted() shows it, without the quotes: a control character
        // would otherwise break the message's one line.
        const std::string escape = quoted(std::string(1, c));
        c_error(shown, token.line,
                "unknown escape sequence \\" + escape.substr(1, escape.size() - 2) + " in " + quoted(token.text()));
    }
    if (value > 0xff) c_error(shown, token.line, "escape sequence out of range of a char in " + quoted(token.text()));
    return value;
}

// As an unsigned char, which promotes to int.
std::uint32_t character_value(const Token& token, const std::string& shown) {
    const std::string_view text = token.text();
    if (text.front() != '\'')
        c_error(shown, token.line, "wide character constant " + quoted(text) + ": the reader takes plain ones");
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size() - 1;  // before the closing quote
    if (p == end) c_error(shown, token.line, "empty character constant ''");
    const std::uint32_t value = next_char(p, end, token, shown);
    if (p != end)
        c_error(shown, token.line, "multi-character constant " + quoted(text) + ": its value is the compiler's choice");
    return value;
}

}  // namespace

std::string type_name(const Value& value, unsigned int_bytes) {
    const char* base = value.bytes == int_bytes ? "int" : value.bytes == 4 ? "long" : "long long";
    return (value.is_unsigned ? "unsigned " : "") + std::string(base);
}

std::string int_range(unsigned int_bytes) {
    const std::uint64_t most = mask(int_bytes) >> 1;
    return "-" + std::to_string(most + 1) + " to " + std::to_string(most);
}

std::string shown_value(const Value& value) {
    if (value.negative()) return std::to_string(static_cast<std::int64_t>(value.bits));
    return std::to_string(value.bits) + (value.bits > 9 ? " (" + hex_text(value.bits, 1, false) + ")" : "");
}

Value cast(const Value& value, const Scalar& scalar, unsigned int_bytes) {
    Value converted = make(value.bits, scalar.bytes, !scalar.is_signed);
    if (scalar.is_bool) converted.bits = value.bits != 0 ? 1 : 0;
    if (scalar.bytes >= int_bytes) return converted;
    Value promoted = int_value(converted.bits, int_bytes);  // a narrower type promotes to int where it is used
    promoted.narrow = scalar.bytes;
    return promoted;
}

Value number_value(const Token& token, const std::string& shown, unsigned int_bytes) {
    std::string_view text = token.text();
    if ((text.size() == 3 || text.size() == 4) && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The usual table value, 0x3f: an int whatever its digits.
        const int high = digit_value(text[2]);
        const int low = text.size() == 4 ? digit_value(text[3]) : 0;
        if (high < 16 && low < 16)
            return make(static_cast<std::uint64_t>(text.size() == 4 ? high * 16 + low : high), int_bytes, false);
    }
    std::string joined;  // without C23's digit separators
    if (text.find('\'') != std::string_view::npos) {
        for (const char c : text)
            if (c != '\'') joined += c;
        text = joined;
    }
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool binary = text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B');
    const unsigned base = hex ? 16 : binary ? 2 : text[0] == '0' ? 8 : 10;
    const auto is_float_mark = [&](char c) {
        return c == '.' || (hex ? c == 'p' || c == 'P' : c == 'e' || c == 'E') || ((c == '+' || c == '-') && !hex);
    };
    for (const char c : text)
        if (is_float_mark(c) && !binary)
            c_error(shown, token.line, "floating constant " + quoted(token.text()) + ": the elements are integers");
    std::size_t at = hex || binary ? 2 : 0;
    const std::size_t first_digit = at;
    std::uint64_t value = 0;
    bool too_large = false;
    for (; at < text.size() && static_cast<unsigned>(digit_value(text[at])) < (base == 8 ? 10 : base); ++at) {
        const auto digit = static_cast<unsigned>(digit_value(text[at]));
        if (digit >= base) c_error(shown, token.line, "invalid digit in octal constant " + quoted(token.text()));
        // Past this, one more digit does not fit 64 bits (2^64 - 1 ends in 5 in decimal).
        const std::uint64_t most = base == 16  ? all_ones >> 4
                                   : base == 8 ? all_ones >> 3
                                   : base == 2 ? all_ones >> 1
                                               : all_ones / 10;
        too_large = too_large || value > most || (base == 10 && value == most && digit > 5);
        value = value * base + digit;
    }
    // Suffix: u and l, ll in either case, in either order.
    bool u_suffix = false;
    int l_count = 0;
    const std::string_view suffix = text.substr(at);
    for (std::size_t i = 0; i < suffix.size();) {
        const char c = suffix[i];
        if ((c == 'u' || c == 'U') && !u_suffix) {
            u_suffix = true;
            ++i;
        } else if ((c == 'l' || c == 'L') && l_count == 0) {
            l_count = i + 1 < suffix.size() && suffix[i + 1] == c ? 2 : 1;
            i += static_cast<std::size_t>(l_count);
        } else {
            l_count = -1;
            break;
        }
    }
    if (l_count < 0 || at == first_digit)  // no digits (the 0 of an octal one is its digit)
        c_error(shown, token.line, "invalid integer constant " + quoted(token.text()));
    Value result;
    if (too_large || !pick_type(value, base == 10, u_suffix, l_count, int_bytes, result))
        c_error(
            shown, token.line,
            "integer constant " + quoted(token.text()) + " is too large for " +
                (base == 10 && !u_suffix && !too_large ? "long long: write it with a u suffix" : "any integer type"));
    return result;
}

std::string string_bytes(const Token& token, const std::string& shown) {
    std::string_view text = token.text();
    if (text.substr(0, 2) == "u8") text.remove_prefix(2);
    if (text.front() != '"')
        c_error(shown, token.line, "wide string literal " + quoted(token.text()) + ": the reader takes plain ones");
    std::string bytes;
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size() - 1;
    while (p < end) bytes += static_cast<char>(next_char(p, end, token, shown));
    // An escaped zero is kept as a byte like the others, so the length must come from the string's
    // size and not from a search for NUL.
    return bytes;
}

namespace {

// Binary operators by precedence, from || (1) to the multiplicative ones (10); 0: none.
int precedence_of(const Token& op) {
    if (op.kind != TokenKind::punctuator) return 0;
    static constexpr std::pair<const char*, int> table[] = {
        {"*", 10}, {"/", 10}, {"%", 10}, {"+", 9},  {"-", 9}, {"<<", 8}, {">>", 8}, {"<", 7},  {"<=", 7},
        {">", 7},  {">=", 7}, {"==", 6}, {"!=", 6}, {"&", 5}, {"^", 4},  {"|", 3},  {"&&", 2}, {"||", 1}};
    const std::string_view text = op.text();
    for (const auto& [name, precedence] : table)
        if (text == name) return precedence;
    // This 0 ends an operand in climb(): tokens such as ")", "]", "," and "?" are left for the
    // caller to take.
    return 0;
}

bool is_comparison(const Token& op) {
    return precedence_of(op) == 6 || precedence_of(op) == 7;
}

// A size in bytes times a dimension (at most 2^24), held at `beyond` once it gets
// there, so that no product of many dimensions overflows.
constexpr std::uint64_t beyond = std::uint64_t{1} << 32;
// Below the cap the product is under 2^32 * 2^24 = 2^56, so it fits 64 bits before min() cuts it.
// A capped size stays far above the 65535 that size_of() accepts, so it ends in an error there.
std::uint64_t times(std::uint64_t bytes, std::uint64_t size) {
    return bytes >= beyond ? beyond : std::min(bytes * size, beyond);
}

}  // namespace

bool Evaluator::holds(TokenSource& in, std::uint64_t line, std::string_view word, std::uint16_t& taint) {
    static const TypeNames none;  // #if knows no types: a type's word is a name left, 0
    Evaluator evaluator(in, none);
    evaluator.directive = word == "if" ? "#if" : "#elif";
    evaluator.directive_line = line;
    const Value value = evaluator.expression();
    if (in.peek().kind != TokenKind::end)
        evaluator.fail(in.peek(), "unexpected " + quoted(in.peek().text()) + evaluator.where());
    if (taint == 0) taint = evaluator.taint();
    return value.bits != 0;
}

Token Evaluator::take() {
    Token token = in.take();
    if (token.taint != 0) note(token.taint);
    return token;
}

Evaluator::Nesting Evaluator::enter(const Token& at) {
    if (++depth > deepest) fail(at, "expression nested more than " + std::to_string(deepest) + " deep" + where());
    return Nesting{depth};
}

std::uint64_t Evaluator::size_max() const {
    return mask(types.int_bytes());
}

Value Evaluator::integer(std::uint64_t bits) const {
    return make(bits, in_if() ? 8 : types.int_bytes(), false);
}

// Where an int of AVR overflows, a file written for a host's 32-bit int may have meant it.
std::string Evaluator::wider_int(const Value& type) const {
    if (in_if() || types.int_bytes() != 2 || type.bytes != 2) return "";
    return "; if the file was written for a 32-bit int, give " + option_word("int-size") + " 4";
}

// #if's messages give plain decimal values and name its one type.
std::string Evaluator::shown(const Value& value) const {
    if (!in_if()) return shown_value(value);
    return value.negative() ? std::to_string(static_cast<std::int64_t>(value.bits)) : std::to_string(value.bits);
}

std::string Evaluator::type_named(const Value& type) const {
    return in_if() ? "intmax_t" : type_name(type, types.int_bytes());
}

// What an operand depends on is gathered apart, so that || and && can tell it from
// the other's.
Value Evaluator::binary(int lowest) {
    const std::uint16_t outer = seen;
    seen = 0;
    const Value value = climb(unary(), lowest);
    if (outer != 0) seen = outer;
    return value;
}

Value Evaluator::climb(Value left, int lowest) {
    for (;;) {
        const int precedence = precedence_of(in.peek());
        if (precedence < lowest || precedence == 0) return left;
        const Token taken = take();
        if (taken.is("&&") || taken.is("||")) {
            // C's short-circuit: a left operand that decides leaves the right one unevaluated.
            const bool decided = taken.is("&&") ? left.bits == 0 : left.bits != 0;
            const std::uint16_t left_taint = seen;
            seen = 0;
            const Value right = subexpression(!decided, precedence + 1);
            // A right operand that decides by itself (true for ||, false for &&) leaves
            // the result the same whatever the left one is.
            const bool right_decides = !decided && seen == 0 && (right.bits != 0) == taken.is("||");
            seen = right_decides ? 0 : left_taint != 0 ? left_taint : seen;
            left = integer(decided ? (taken.is("||") ? 1 : 0) : (right.bits != 0 ? 1 : 0));
            continue;
        }
        const Value right = binary(precedence + 1);
        left = apply(taken, left, right);
    }
}

// An operand, evaluated or not; `lowest` 0 takes a whole conditional expression.
Value Evaluator::subexpression(bool evaluated, int lowest) {
    // A counter and not a flag, since unevaluated operands nest: leaving an inner one must not
    // switch evaluation back on for the rest of an outer one.
    if (!evaluated) ++unevaluated;
    const Value value = lowest == 0 ? expression() : binary(lowest);
    if (!evaluated) --unevaluated;
    return value;
}

// "condition ? a : b", with the type both branches convert to.
Value Evaluator::conditional(const Value& condition) {
    if (!in.peek().is("?")) return condition;
    const Token mark = take();
    const Nesting nesting = enter(mark);
    const bool first = condition.bits != 0;
    const Value if_true = subexpression(first, 0);
    if (!in.peek().is(":"))
        fail(in.peek(), in_if() ? "\"?\" without \":\"" + where()
                                : "expected \":\" after \"?\", found " + quoted(in.peek().text()));
    take();
    const Value if_false = subexpression(!first, 0);
    const Value type = common_type(if_true, if_false);
    return make((first ? if_true : if_false).bits, type.bytes, type.is_unsigned);
}

Value Evaluator::unary() {
    const Token& next = in.peek();
    if (next.kind == TokenKind::end)
        fail(next, std::string(in_if() ? directive : "the file") + " ends where a value is expected");
    if (next.is_word("sizeof") && !in_if()) return size_of(take());
    // #if counts the value itself as a level too: 255 parentheses around it, not 256.
    if (next.kind != TokenKind::punctuator && !in_if()) return primary();
    const Nesting nesting = enter(next);
    if (next.is("-") || next.is("+") || next.is("~") || next.is("!")) {
        const Token op = take();
        const Value operand = unary();
        if (op.is("+")) return make(operand.bits, operand.bytes, operand.is_unsigned);  // promoted
        if (op.is("!")) return integer(operand.bits == 0 ? 1 : 0);
        if (op.is("~")) return make(~operand.bits, operand.bytes, operand.is_unsigned);
        if (!operand.is_unsigned && operand.bits == ~(mask(operand.bytes) >> 1) && unevaluated == 0)
            fail(op, "the value of -(" + shown(operand) + ") overflows " + type_named(operand) + where() +
                         wider_int(operand));
        return make(0 - operand.bits, operand.bytes, operand.is_unsigned);
    }
    if (next.is("(")) {
        const Token open = take();
        Value inner;
        if (!in_if() && types.starts_type(in.peek())) {
            const std::vector<Token> words = type_words();
            const ElementType type = types.element_type(words);
            const bool array =
                !type.dims.empty() || std::any_of(words.begin(), words.end(), [](const Token& t) { return t.is("["); });
            if (type.kind != ElementKind::integer || array)
                fail(open, "cast to " +
                               (type.kind == ElementKind::pointer ? std::string("a pointer")
                                : array                           ? std::string("an array type")
                                                                  : unquoted(type.name)) +
                               ": a value of the table must be an integer");
            if (!take().is(")")) fail(open, "\"(\" of a cast without \")\"");
            return cast(unary(), type.scalar, types.int_bytes());
        }
        inner = binary(1);
        inner = conditional(inner);
        if (!in.peek().is(")"))
            fail(in.peek(), in_if() ? "expected \")\"" + where() : "expected \")\", found " + quoted(in.peek().text()));
        take();
        return inner;
    }
    return primary();
}

// A type name's words up to its ")", which stays the next token.
std::vector<Token> Evaluator::type_words() {
    std::vector<Token> words;
    for (int open = 0; in.peek().kind != TokenKind::end && (open > 0 || !in.peek().is(")"));) {
        if (in.peek().is("(")) ++open;
        if (in.peek().is(")")) --open;
        words.push_back(take());
    }
    return words;
}

// sizeof of a type, of an array declared earlier (or a part of it: t[0]), or of an
// expression's type; an unsigned int, as size_t is on AVR (and on a host with --int-size 4).
Value Evaluator::size_of(const Token& word) {
    const Nesting nesting = enter(word);
    std::uint64_t bytes = 0;
    if (in.peek().is("(")) {
        const Token open = take();
        if (types.starts_type(in.peek())) {
            std::vector<Token> words = type_words();
            // An array type, uint8_t[4]: the dimensions after the element type.
            const auto bracket = std::find_if(words.begin(), words.end(), [](const Token& t) { return t.is("["); });
            std::vector<Token> dimensions(bracket, words.end());
            words.erase(bracket, words.end());
            const ElementType type = types.element_type(words);
            if (type.kind != ElementKind::integer)
                fail(word, "sizeof(" +
                               (type.kind == ElementKind::pointer ? std::string("a pointer") : unquoted(type.name)) +
                               "): the reader knows the sizes of integer types only");
            bytes = type.scalar.bytes * elements(type.dims);
            TokenList source(dimensions, in);
            while (source.peek().is("[")) {
                const Token open_bracket = source.take();
                Evaluator inner(source, types);
                inner.depth = depth + 8;
                const Value size = inner.expression();
                if (!source.take().is("]") || size.negative() || size.bits == 0 || size.bits > size_max())
                    fail(open_bracket,
                         "sizeof of an array type: a dimension of 1 to " + std::to_string(size_max()) + " in \"[]\"");
                bytes = times(bytes, size.bits);
            }
            if (source.peek().kind != TokenKind::end)
                fail(word, "unexpected " + quoted(source.peek().text()) + " in the type of sizeof");
        } else {
            bytes = object_size(true);
        }
        if (!in.peek().is(")")) fail(open, "\"(\" of sizeof without \")\"");
        take();
    } else {
        bytes = object_size(false);
    }
    if (bytes > size_max())
        fail(word, "sizeof gives " +
                       (bytes >= beyond ? "more than " + with_thousands(beyond - 1) : with_thousands(bytes)) +
                       " bytes, more than " + (types.int_bytes() == 2 ? "AVR's " : "") + "size_t (unsigned int) holds");
    return make(bytes, types.int_bytes(), true);
}

// The size of sizeof's operand: an array declared earlier, subscripted or not, or any
// other expression (a unary one unless `parenthesized`), whose type gives the size (a
// value is at least an int).
std::uint64_t Evaluator::object_size(bool parenthesized) {
    const DeclaredArray* array =
        in.peek().kind == TokenKind::identifier ? types.declared_array(in.peek().text()) : nullptr;
    if (array == nullptr) {
        ++unevaluated;
        const Value value = parenthesized ? expression() : unary();
        --unevaluated;
        return value.narrow != 0 ? value.narrow : value.bytes;
    }
    const Token array_name = take();
    if (array->type.kind != ElementKind::integer)
        fail(array_name,
             "sizeof " + quoted(array_name.text()) + ": the reader knows the sizes of arrays of integers only");
    std::vector<std::uint64_t> dims;
    array->sizes.resize(array->dims.size());
    for (std::size_t k = 0; k < array->dims.size(); ++k) {
        const std::vector<Token>& tokens = array->dims[k];
        if (array->sizes[k] != 0) {
            dims.push_back(array->sizes[k]);
            continue;
        }
        if (tokens.empty()) {
            dims.push_back(array->first);
            continue;
        }
        TokenList source(tokens, in);
        Evaluator inner(source, types);
        inner.depth = depth + 8;  // an array whose size names itself ends here, not at the stack's end
        const Value size = inner.expression();
        if (size.negative() || size.bits == 0 || size.bits > size_max())
            fail(array_name, "sizeof " + quoted(array_name.text()) + ": a dimension is " + shown_value(size));
        array->sizes[k] = size.bits;
        dims.push_back(size.bits);
    }
    dims.insert(dims.end(), array->type.dims.begin(), array->type.dims.end());
    if (dims[0] == 0)
        fail(array_name, "sizeof " + quoted(array_name.text()) +
                             ": its size comes from an initializer that the reader did not read; give the size "
                             "in its declaration");
    std::size_t subscripts = 0;
    while (in.peek().is("[")) {
        const Token open = take();
        subexpression(false, 0);
        if (!in.peek().is("]")) fail(open, "\"[\" without \"]\" after " + quoted(array_name.text()));
        take();
        if (++subscripts > dims.size())
            fail(open, quoted(array_name.text()) + " has " + std::to_string(dims.size()) + " dimensions, not more");
    }
    std::uint64_t bytes = array->type.scalar.bytes;
    for (std::size_t k = subscripts; k < dims.size(); ++k) bytes = times(bytes, dims[k]);
    return bytes;
}

Value Evaluator::primary() {
    const Token token = take();
    switch (token.kind) {
        case TokenKind::number:
            return number_value(token, in.shown(), in_if() ? 8 : types.int_bytes());
        case TokenKind::character:
            return integer(character_value(token, in.shown()));
        case TokenKind::identifier:
            return in_if() ? leftover_name() : name(token);
        case TokenKind::string:
            if (!in_if()) fail(token, "string literal " + quoted(token.text()) + " where a value is expected");
            [[fallthrough]];
        default:
            fail(token, "expected a value" + where() + ", found " + quoted(token.text()));
    }
}

// A name left in #if after expansion is 0; a call of a function-like macro that
// nothing defines is 0 with its arguments.
Value Evaluator::leftover_name() {
    if (!in.peek().is("(")) return integer(0);
    for (int open = 0; in.peek().kind != TokenKind::end;) {
        open += in.peek().is("(") ? 1 : in.peek().is(")") ? -1 : 0;
        take();
        if (open == 0) return integer(0);
    }
    fail(in.peek(), "\"(\" without \")\"" + where());
}

// A name among the values: true, false, Arduino's B0 to B11111111, or why it is none.
Value Evaluator::name(const Token& token) {
    const std::string_view word = token.text();
    if (word == "true" || word == "false") return integer(word == "true" ? 1 : 0);
    if (word.size() >= 2 && word.size() <= 9 && word[0] == 'B' &&
        word.find_first_not_of("01", 1) == std::string_view::npos) {
        const std::string_view digits = word.substr(1);
        return integer(std::accumulate(digits.begin(), digits.end(), std::uint64_t{0}, [](std::uint64_t value, char c) {
            return value * 2 + static_cast<std::uint64_t>(c - '0');
        }));
    }
    if (const Enumerator* constant = types.enumerator(word)) {
        if (!constant->outside.empty())
            fail(token, "enum constant " + quoted(word) + " is " + constant->outside + ", outside the range of int (" +
                            int_range(types.int_bytes()) + "), which C gives an enum constant");
        if (unevaluated == 0 && constant->taint != 0) {
            note(constant->taint);
            in.depends_on(constant->taint);
        }
        return integer(constant->bits);
    }
    const std::string named = quoted(word);
    if (const Macro* macro = in.macro(word)) {
        if (macro->function_like)
            fail(token, "function-like macro " + named + " without its arguments among the values");
        fail(token, "macro " + named + " refers to itself: " + preprocess_first);
    }
    if (in.peek().is("(")) {  // the use's arguments, up to its ")", for the -D suggested
        std::vector<Token> call;
        for (int open = 0; in.peek().kind != TokenKind::end && call.size() < 4096;) {
            open += in.peek().is("(") ? 1 : in.peek().is(")") ? -1 : 0;
            call.push_back(in.take());
            if (open == 0) break;
        }
        fail(token, undefined_macro(word, count_arguments(call, 0)));
    }
    fail(token, "cannot resolve " + named +
                    ": neither a macro nor an enum constant defined earlier in the file; give " + define_word() + " " +
                    unquoted(word) + "=VALUE, or " + preprocess_first);
}

Value Evaluator::apply(const Token& op, const Value& left, const Value& right) const {
    if (op.is("<<") || op.is(">>")) return shift(op, left, right);
    const Value type = common_type(left, right);
    if (unevaluated > 0) return is_comparison(op) ? integer(0) : make(0, type.bytes, type.is_unsigned);
    const Value a = make(left.bits, type.bytes, type.is_unsigned);
    const Value b = make(right.bits, type.bytes, type.is_unsigned);
    if (is_comparison(op)) {
        const bool less =
            type.is_unsigned ? a.bits < b.bits : static_cast<std::int64_t>(a.bits) < static_cast<std::int64_t>(b.bits);
        const bool equal = a.bits == b.bits;
        const std::string_view text = op.text();
        const bool result = text == "=="   ? equal
                            : text == "!=" ? !equal
                            : text == "<"  ? less
                            : text == "<=" ? less || equal
                            : text == ">"  ? !less && !equal
                                           : !less;
        return integer(result ? 1 : 0);
    }
    const auto overflow = [&] {
        fail(op, "the value of " + shown(a) + " " + std::string(op.text()) + " " + shown(b) + " overflows " +
                     type_named(type) + where() + wider_int(type));
    };
    const char c = op.text()[0];
    if (c == '&' || c == '|' || c == '^') {
        const std::uint64_t bits = c == '&' ? a.bits & b.bits : c == '|' ? a.bits | b.bits : a.bits ^ b.bits;
        return make(bits, type.bytes, type.is_unsigned);
    }
    if (c == '+' || c == '-') {
        const Value sum = make(c == '+' ? a.bits + b.bits : a.bits - b.bits, type.bytes, type.is_unsigned);
        if (!type.is_unsigned && (c == '+' ? a.negative() == b.negative() : a.negative() != b.negative()) &&
            sum.negative() != a.negative())
            overflow();
        return sum;
    }
    if (b.bits == 0 && c != '*') fail(op, "division by zero" + where());
    if (type.is_unsigned) {
        const std::uint64_t bits = c == '*' ? a.bits * b.bits : c == '/' ? a.bits / b.bits : a.bits % b.bits;
        return make(bits, type.bytes, true);
    }
    // Signed: by magnitudes, so that no step overflows.
    const std::uint64_t ma = a.negative() ? 0 - a.bits : a.bits;
    const std::uint64_t mb = b.negative() ? 0 - b.bits : b.bits;
    const bool negative = c == '%' ? a.negative() : a.negative() != b.negative();
    std::uint64_t magnitude = 0;
    if (c == '*') {
        if (ma != 0 && mb > all_ones / ma) overflow();
        magnitude = ma * mb;
    } else {
        magnitude = c == '/' ? ma / mb : ma % mb;
    }
    const std::uint64_t limit = (mask(type.bytes) >> 1) + (negative ? 1 : 0);
    if (magnitude > limit || (c == '%' && a.bits == ~(mask(type.bytes) >> 1) && b.bits == all_ones)) overflow();
    return make(negative ? 0 - magnitude : magnitude, type.bytes, false);
}

// A shift has the left operand's type; a count outside 0 to its width - 1 is undefined.
// A left shift may move a one into the sign bit, as compilers take it, but no further;
// in #if, as C has it, a signed one may neither reach the sign bit nor start negative.
Value Evaluator::shift(const Token& op, const Value& left, const Value& right) const {
    const unsigned width = 8 * left.bytes;
    if (unevaluated > 0) return make(0, left.bytes, left.is_unsigned);
    if (right.negative() || right.bits >= width)
        fail(op, "shift by " + shown(right) + " is outside 0 to " + std::to_string(width - 1) +
                     (in_if() ? where() : " for " + type_name(left, types.int_bytes())));
    const auto count = static_cast<unsigned>(right.bits);
    if (op.is(">>")) {
        const std::uint64_t bits = left.negative() ? ~(~left.bits >> count) : left.bits >> count;
        return make(bits, left.bytes, left.is_unsigned);
    }
    if (!left.is_unsigned && count > 0) {
        // A negative value must stay at or above the type's minimum; a positive one
        // may lose nothing beyond the sign bit.
        const auto lowest = static_cast<std::int64_t>(std::uint64_t{1} << (width - 1 - count));
        const bool lost = left.negative() ? in_if() || static_cast<std::int64_t>(left.bits) < -lowest
                                          : (left.bits >> (width - count - (in_if() ? 1 : 0))) != 0;
        if (lost)
            fail(op, "the value of " + shown(left) + " << " + std::to_string(count) + " overflows " + type_named(left) +
                         where() + wider_int(left));
    }
    return make(left.bits << count, left.bytes, left.is_unsigned);
}

// The C reader's lexer: one pass over the text in memory, no copies of tokens.
#include "lexer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "hex_digits.hpp"
#include "messages.hpp"

namespace {

// The classes are bits, so one lookup can ask for several at once, as is(c, letter | digit) does.
// The newline is in none of them: whoever passes one has to count the line itself.
constexpr unsigned char space = 1, letter = 2, digit = 4, pair_start = 8;
constexpr auto char_class = [] {
    std::array<unsigned char, 256> table{};
    for (const char c : {' ', '\t', '\r', '\v', '\f'}) table[static_cast<unsigned char>(c)] = space;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = letter;
    for (int c = '0'; c <= '9'; ++c) table[c] = digit;
    table['_'] = table['$'] = letter;
    // Holds each character that begins an entry of two_char_punctuator's list. next() tests this
    // class first, so a pair added there with a new first character must be added here too, or it
    // is never looked up.
    for (const char c : {'<', '>', ':', '&', '|', '=', '!', '-', '#', '+'})
        table[static_cast<unsigned char>(c)] = pair_start;
    for (int c = 0x80; c < 0x100; ++c) table[c] = letter;  // UTF-8 in names
    return table;
}();

// The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative index.
bool is(char c, unsigned char kind) {
    return (char_class[static_cast<unsigned char>(c)] & kind) != 0;
}

// The punctuators of two characters that the reader tells apart.
bool two_char_punctuator(char first, char second) {
    // An operator not listed here comes out in parts: "+=" as "+" and "=", "<<=" as "<<" and "=".
    static constexpr const char* pairs[] = {
        "<<", ">>", "::", "&&", "||", "==", "!=", "<=", ">=", "->", "##", "++", "--"};
    return std::any_of(std::begin(pairs), std::end(pairs),
                       [&](const char* pair) { return pair[0] == first && pair[1] == second; });
}

const char* name_end(const char* from, const char* end) {
    while (from < end && is(*from, letter | digit)) ++from;
    return from;
}

}  // namespace

// Whether `right`, put directly after `left`, would be read on as part of the same token. Only
// names and numbers can grow this way; an empty side never does.
bool continues_token(TokenKind kind, std::string_view left, std::string_view right) {
    if (left.empty() || right.empty()) return false;
    const auto name_char = [](char c) { return is(c, letter | digit); };
    if (kind == TokenKind::identifier)
        return left.size() + right.size() <= longest_name && std::all_of(right.begin(), right.end(), name_char);
    if (kind != TokenKind::number) return false;
    // As next() reads a preprocessing number, each character after the one before it.
    const auto exponent = [](char c) { return c == 'e' || c == 'E' || c == 'p' || c == 'P'; };
    // A sign continues a number only after an exponent letter: "1e" and "+5" make one token, "12"
    // and "+5" do not. For the first character of `right`, the one before it is the last of
    // `left`.
    for (std::size_t i = 0; i < right.size(); ++i) {
        const char c = right[i];
        const char before = i == 0 ? left.back() : right[i - 1];
        if (name_char(c) || c == '.' || ((c == '+' || c == '-') && exponent(before))) continue;
        // A digit separator counts only inside `right`, with a letter or digit after it; one that
        // begins or ends `right` stops the number.
        if (c == '\'' && i > 0 && i + 1 < right.size() && name_char(right[i + 1])) continue;
        return false;
    }
    return true;
}

void c_error(const std::string& shown, std::uint64_t line, const std::string& what) {
    throw std::invalid_argument(shown + ":" + std::to_string(line) + ": " + what);
}

std::string quoted(std::string_view text, std::size_t limit) {
    return "\"" + escaped(text, {false, true, limit}) + "\"";
}

// Takes out each backslash and line end in place and returns the new size. `joins` gets, for each
// splice, its distance in the shortened text from the one before. "ab\", a line end and "cd"
// become "abcd", size 4, with a join of 2. Writing never overtakes reading, so no byte is lost
// before it is copied.
std::size_t remove_splices(char* text, std::size_t size, Joins& joins) {
    const void* found = size == 0 ? nullptr : std::memchr(text, '\\', size);
    if (found == nullptr) return size;
    std::size_t to = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    std::size_t last_join = 0;
    for (std::size_t from = to; from < size;) {
        // 1 where a carriage return stands between the backslash and the newline, so that three
        // characters go instead of two.
        const std::size_t crlf = from + 2 < size && text[from + 1] == '\r' && text[from + 2] == '\n' ? 1 : 0;
        if (text[from] == '\\' && from + 1 + crlf < size && text[from + 1 + crlf] == '\n') {
            // An entry equal to `gap` is only a stretch without a splice. Longer distances are
            // split into such entries and a rest below `gap`, which may be 0, so that a real join
            // is never mistaken for one.
            for (; to - last_join >= gap; last_join += gap) joins.push_back(gap);
            joins.push_back(static_cast<std::uint32_t>(to - last_join));
            last_join = to;
            from += 2 + crlf;
        } else {
            text[to++] = text[from++];
        }
    }
    return to;
}

Lexer::Lexer(const char* begin, const char* end, const std::string& shown, std::uint64_t line, const Joins* joins)
    : shown(shown), start(begin), p(begin), end(end), line(line), joins(joins) {}

void Lexer::skip_block_comment() {
    const std::uint64_t first = line;
    for (p += 2; p + 1 < end; ++p) {
        if (*p == '\n') ++line;
        if (p[0] == '*' && p[1] == '/') {
            p += 2;
            return;
        }
    }
    c_error(shown, first, "unterminated comment: \"/*\" without \"*/\"");
}

void Lexer::skip_space_and_comments() {
    while (p < end) {
        const char c = *p;
        if (is(c, space)) {
            ++p;
        } else if (c == '\n') {
            ++p;
            ++line;
            // Only a newline out here sets this; blanks and comments leave it as it is, so a "#"
            // after a comment at the start of a line still begins a directive.
            line_start = true;
        } else if (c == '/' && p + 1 < end && p[1] == '/') {
            const void* line_end = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = line_end != nullptr ? static_cast<const char*>(line_end) : end;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            skip_block_comment();
        } else {
            return;
        }
    }
}

// Adds the lines that splices removed, up to and including one right at `at`. Joins inside a token
// lie after its start and wait for the next call, so a token has the line it starts on. Entries of
// `gap` move the position but add no line.
void Lexer::count_joins_before(const char* at) {
    while (next_join < joins->size() && start + join_at + (*joins)[next_join] <= at) {
        const std::uint32_t distance = (*joins)[next_join++];
        join_at += distance;
        if (distance != gap) ++line;
    }
}

// `from` is the token's start, before a prefix such as u8, while `p` is at the quote. A backslash
// takes the next character with it, so an escaped quote does not close the literal.
void Lexer::quoted_token(Token& token, TokenKind kind, const char* from) {
    const char quote = *p;
    for (++p; p < end && *p != '\n'; ++p) {
        if (*p == '\\' && p + 1 < end && p[1] != '\n') {
            ++p;
        } else if (*p == quote) {
            ++p;
            return set(token, kind, from, line);
        }
    }
    // By now the rest of the line has been passed over; a lenient lexer goes on at its end instead
    // of throwing.
    if (lenient) return set(token, TokenKind::punctuator, from, line);
    c_error(shown, line,
            kind == TokenKind::string ? "unterminated string literal: no closing \" on its line"
                                      : "unterminated character constant: no closing ' on its line");
}

// A preprocessor line, from after its "#" to its end; a /* */ comment may carry it
// over further lines, as in C.
void Lexer::directive(Token& token, const char* from) {
    // Kept because a block comment in the directive may move `line` on.
    const std::uint64_t first = line;
    ++p;
    while (p < end && *p != '\n') {
        if (p[0] == '/' && p + 1 < end && p[1] == '*') {
            skip_block_comment();
        } else if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            while (p < end && *p != quote && *p != '\n') p += *p == '\\' && p + 1 < end && p[1] != '\n' ? 2 : 1;
            if (p < end && *p == quote) ++p;
        } else {
            ++p;
        }
    }
    set(token, TokenKind::directive, from + 1, first);
}

// Looks past blanks and newlines without moving the lexer or counting lines. A comment in the way
// gives an empty result, as does anything but a name.
std::string_view Lexer::name_ahead() const {
    const char* at = p;
    while (at < end && (*at == '\n' || is(*at, space))) ++at;
    if (at == end || !is(*at, letter)) return {};
    return {at, static_cast<std::size_t>(name_end(at, end) - at)};
}

void Lexer::next(Token& token) {
    skip_space_and_comments();
    // Has to come after the skipping and before `line` is used for a token, or the token would
    // miss the splices just passed.
    if (joins != nullptr) count_joins_before(p);
    const char* from = p;
    if (p >= end) return set(token, TokenKind::end, from, line);  // never on past the end
    const char c = *p;
    if (c == '#' && line_start) return directive(token, from);
    line_start = false;
    if (is(c, letter)) {
        p = name_end(p, end);
        const std::string_view word(from, static_cast<std::size_t>(p - from));
        if (word.size() > longest_name)  // longer than any compiler keeps, and than a message shows
            c_error(shown, line,
                    "the name " + quoted(word) + " has " + std::to_string(word.size()) +
                        " characters: the reader takes names of at most 1,024");
        if (p < end && (*p == '\'' || *p == '"') && (word == "L" || word == "u" || word == "U" || word == "u8"))
            return quoted_token(token, *p == '"' ? TokenKind::string : TokenKind::character, from);
        return set(token, TokenKind::identifier, from, line);
    }
    if (is(c, digit) || (c == '.' && p + 1 < end && is(p[1], digit))) {
        // A preprocessing number: digits, letters, dots, exponent signs and digit
        // separators, read whole and judged by the evaluator, as C does.
        for (++p; p < end; ++p) {
            const char d = *p;
            if (is(d, letter | digit) || d == '.') continue;
            const char before = p[-1];
            if ((d == '+' || d == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P')) continue;
            if (d == '\'' && p + 1 < end && is(p[1], letter | digit)) continue;
            break;
        }
        return set(token, TokenKind::number, from, line);
    }
    if (c == '\'') return quoted_token(token, TokenKind::character, from);
    if (c == '"') return quoted_token(token, TokenKind::string, from);
    p += is(c, pair_start) && p + 1 < end && two_char_punctuator(c, p[1]) ? 2 : 1;
    set(token, TokenKind::punctuator, from, line);
}

// A run counts only the newlines it sees, so it is refused while joins are still to be counted;
// next() then reads the values.
std::size_t Lexer::usual_values(unsigned char* out, std::size_t room, std::string_view call, std::size_t& calls) {
    if (joins != nullptr && next_join < joins->size()) return 0;
    return call.empty() ? value_run<false>(out, room, call, calls) : value_run<true>(out, room, call, calls);
}

// Reads values straight into `out`, each a constant from 0 to 255 and its comma, or the same
// inside `call`(...). Whatever does not match ends the run, and the lexer goes back to just after
// the last comma taken. From "0x12, 300, 5" it takes 18 and leaves 300 for next().
template <bool with_calls>
std::size_t Lexer::value_run(unsigned char* out, std::size_t room, std::string_view call, std::size_t& calls) {
    std::size_t count = 0;
    std::size_t uses = 0;
    const char* q = p;
    const char* taken = p;        // after the last value's comma
    std::uint64_t lines = 0;      // line ends passed
    // Newlines passed before a value that is then refused must not count here: next() starts
    // before them and counts them again.
    std::uint64_t committed = 0;  // those before the last value's comma
    const auto blanks = [&] {
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
    };
    while (count < room) {
        for (; q < end && (*q == '\n' || is(*q, space)); ++q) lines += *q == '\n';
        // Eight characters ahead cover the longest constant tried, four characters, and the one
        // after it, so the reads below need no bounds checks.
        if (end - q < 8) break;  // the last few values go the careful way
        const bool called = with_calls && *q == call[0];
        // Seven characters follow the name in "(0x1F),", all within the bound tested here. Any
        // other form falls through to the slower steps, with `q` unmoved.
        if (called && static_cast<std::size_t>(end - q) >= call.size() + 8) {  // the usual call(0xhh), at once
            const char* const r = q + call.size();
            const unsigned high = hex_value[static_cast<unsigned char>(r[3])];
            const unsigned low = hex_value[static_cast<unsigned char>(r[4])];
            if (r[0] == '(' && r[1] == '0' && (r[2] | 0x20) == 'x' && high < 16 && low < 16 && r[5] == ')' &&
                r[6] == ',' && std::equal(call.begin() + 1, call.end(), q + 1)) {
                q = taken = r + 7;
                committed = lines;
                out[count++] = static_cast<unsigned char>(high * 16 + low);
                ++uses;
                continue;
            }
        }
        if (called) {  // call(constant) on one line, spaces between
            // A longer name fails the "(" test below.
            if (static_cast<std::size_t>(end - q) <= call.size() || !std::equal(call.begin() + 1, call.end(), q + 1))
                break;
            q += call.size();
            blanks();
            if (q == end || *q != '(') break;
            ++q;
            blanks();
            if (end - q < 8) break;
        }
        unsigned value = 0;
        if (q[0] == '0' && (q[1] | 0x20) == 'x') {
            const unsigned high = hex_value[static_cast<unsigned char>(q[2])];
            const unsigned low = hex_value[static_cast<unsigned char>(q[3])];
            if (high > 15) break;
            // One hex digit is enough. Of "0x123" only 0x12 is read here; the 3 then fails the
            // test for a comma or ")", and the run ends before the constant.
            value = low > 15 ? high : high * 16 + low;
            // A 0 before another digit makes an octal constant, 012 being 10, so it is left to
            // next(); a lone 0 is taken.
            q += low > 15 ? 3 : 4;
        } else if (is(q[0], digit) && (q[0] != '0' || !is(q[1], digit))) {
            for (int digits = 0; digits < 3 && is(*q, digit); ++digits)
                value = value * 10 + static_cast<unsigned>(*q++ - '0');
            if (value > 255) break;
        } else {
            break;
        }
        if (called) {
            if (is(*q, letter | digit) || *q == '.' || *q == '\'') break;  // more to this constant
            blanks();
            if (q == end || *q != ')') break;
            ++q;
            // The comma test below reads *q, and the ")" may have been the last character.
            if (q == end) break;
        }
        if (*q != ',') {  // more to this constant fails the "," test too
            blanks();
            if (q == end || *q != ',') break;
        }
        // The value counts only from here, with its comma seen: position, lines, byte and use are
        // recorded together, so an earlier break leaves nothing half taken.
        taken = ++q;
        committed = lines;
        out[count++] = static_cast<unsigned char>(value);
        uses += called ? 1 : 0;
    }
    p = taken;
    // Added to what the caller has, not set anew.
    calls += uses;
    // With no value taken, `p`, `line` and `line_start` all stay as they were.
    if (count > 0) {
        line += committed;
        line_start = false;
    }
    return count;
}

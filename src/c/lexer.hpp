// C's tokens, for the C reader: identifiers, numbers, character constants, strings,
// punctuators, and each preprocessor line as one token. Comments and whitespace are
// skipped; line splices are removed from the text first (see remove_splices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class TokenKind : unsigned char { end, identifier, number, character, string, punctuator, directive };

struct Token {
    const char* begin = nullptr;
    std::uint64_t line = 0;
    std::uint32_t size = 0;
    TokenKind kind = TokenKind::end;
    bool painted = false;  // a macro's name that C no longer expands here
    // Which undecided conditional (see Preprocessor) this token depends on; 0: none.
    std::uint16_t taint = 0;
    std::string_view text() const { return {begin, size}; }
    bool is(const char* punctuator) const {
        return kind == TokenKind::punctuator && text() == std::string_view(punctuator);
    }
    bool is_word(const char* word) const { return kind == TokenKind::identifier && text() == std::string_view(word); }
};

// The longest identifier taken, in characters.
constexpr std::size_t longest_name = 1024;

// Whether `right`, a whole token's text, appended to `left`, the text of one whole
// token of `kind`, gives one token of that kind by the rules of Lexer::next, where
// that shows without reading `left` again: a name or a number going on with the
// characters of a name or a number. False says only that the whole text must be read.
bool continues_token(TokenKind kind, std::string_view left, std::string_view right);

// "FILE:LINE: WHAT", the one line of every refusal of the C reader.
[[noreturn]] void c_error(const std::string& shown, std::uint64_t line, const std::string& what);

// A token's text as a message quotes it: at most `limit` characters, unprintable bytes as \xNN.
std::string quoted(std::string_view text, std::size_t limit = 40);
// The same without the quotes, for names in a list: font5x7, t\xc3\xa9.
inline std::string unquoted(std::string_view text) {
    const std::string shown = quoted(text);
    return shown.substr(1, shown.size() - 2);
}

// Where lines were joined by backslash-newlines: for each removed splice, its offset
// in the shortened text less the previous one's (the first: from the start), so that
// a splice takes 4 bytes whatever the file's size; `gap` stands for that distance
// without a splice, in a file with more than 4 GiB between two.
using Joins = std::vector<std::uint32_t>;
constexpr std::uint32_t gap = ~std::uint32_t{0};

// Removes every backslash-newline from the `size` bytes at `text`, in place, and
// returns the new size; `joins` gets where lines were joined.
std::size_t remove_splices(char* text, std::size_t size, Joins& joins);

class Lexer {
  public:
    // Tokens of [begin, end); `shown` names the file in messages, `line` is the first
    // line's number, `joins` where splices were removed (from begin).
    Lexer(const char* begin, const char* end, const std::string& shown, std::uint64_t line = 1,
          const Joins* joins = nullptr);
    // The next token into `token`, filled in place: the reader's hot path copies none.
    void next(Token& token);
    Token next() {
        Token token;
        next(token);
        return token;
    }
    // A run of the usual table shape from here on: constants 0x0 to 0xff (one or two
    // hex digits) or 0 to 255 in decimal, each followed by a comma, whitespace between.
    // Their values go to `out`, at most `room`; stops before the first one of any other
    // shape (a comment, a suffix, a closing brace), which the tokens then read, as
    // they do the last few values of the text and text with spliced lines. With a
    // `call`, a use of that macro around one such constant, on one line, counts as the
    // constant: `call(0x3f),` (the caller knows that the macro gives its argument);
    // `calls` counts those uses.
    std::size_t usual_values(unsigned char* out, std::size_t room, std::string_view call, std::size_t& calls);
    std::size_t usual_values(unsigned char* out, std::size_t room) {
        std::size_t calls = 0;
        return usual_values(out, room, {}, calls);
    }
    // The name that comes next after spaces and line ends (empty when something else
    // does), by the rules of next().
    std::string_view name_ahead() const;
    const char* position() const { return p; }
    const char* text_end() const { return end; }
    const std::string& shown;
    // In a group that a conditional skips: an unclosed quote takes the rest of its
    // line (a "/*" there too), as compilers take it there.
    bool lenient = false;

  private:
    const char* start;
    const char* p;
    const char* end;
    std::uint64_t line;
    bool line_start = true;  // only whitespace and comments since the last line end
    const Joins* joins;
    std::size_t next_join = 0;
    std::size_t join_at = 0;  // the offset of the last join passed

    template <bool with_calls>
    std::size_t value_run(unsigned char* out, std::size_t room, std::string_view call, std::size_t& calls);
    void skip_space_and_comments();
    void skip_block_comment();
    void count_joins_before(const char* at);
    void quoted_token(Token& token, TokenKind kind, const char* from);
    void directive(Token& token, const char* from);
    void set(Token& token, TokenKind kind, const char* from, std::uint64_t at) const {
        token.begin = from;
        token.line = at;
        token.size = static_cast<std::uint32_t>(p - from);
        token.kind = kind;
    }
};

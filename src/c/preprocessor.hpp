// What the C reader does of the preprocessor: object-like #define macros are recorded
// and expanded, every other preprocessor line is skipped, except inside the
// initializer being read, where a conditional or an #include would make the values
// depend on what the reader cannot know.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexer.hpp"

// Where the C reader says that it cannot go on.
constexpr const char* preprocess_first =
    "preprocess it first, e.g. gcc -E -P, or the compiler's preprocess-to-file option";

struct Macro {
    bool function_like = false;
    bool conflicting = false;  // defined again with another replacement, as in two #if branches
    bool expanding = false;    // inside its own replacement, where C does not expand it again
    std::vector<Token> body;
};

// Tokens one at a time with one of lookahead.
class TokenSource {
  public:
    virtual ~TokenSource() = default;
    virtual const Token& peek() const = 0;
    virtual Token take() = 0;
    // The macro of that name, to say why a name is not a value; nullptr if none.
    virtual const Macro* macro(std::string_view name) const = 0;
    virtual const std::string& shown() const = 0;
};

class Preprocessor final : public TokenSource {
  public:
    explicit Preprocessor(Lexer& lexer);
    const Token& peek() const override { return current; }
    Token take() override {
        Token taken = current;
        fetch();
        return taken;
    }
    const Macro* macro(std::string_view name) const override;
    const std::string& shown() const override { return lexer.shown; }
    // After a comma: the values of a run of the usual shape that follows it (see
    // Lexer::usual_values); the comma stays the next token.
    std::size_t usual_values(unsigned char* out, std::size_t room) {
        return current.is(",") && expansions.empty() ? lexer.usual_values(out, room) : 0;
    }
    // Set while the chosen array's initializer is read: the array's name, for messages.
    const std::string* reading = nullptr;

  private:
    Lexer& lexer;
    Token current;
    std::unordered_map<std::string_view, Macro> macros;
    struct Expansion {
        Macro* macro;
        std::size_t next;
        std::uint64_t line;  // of the name that was replaced
    };
    std::vector<Expansion> expansions;

    void fetch();  // the next token into `current`
    void directive(const Token& line);
    void define(Lexer& rest, const Token& name, bool function_like);
};

// Tokens collected earlier (a dimension, say), ending with an end token.
class TokenList : public TokenSource {
  public:
    TokenList(const std::vector<Token>& tokens, const TokenSource& from);
    const Token& peek() const override { return at < tokens.size() ? tokens[at] : end; }
    Token take() override { return at < tokens.size() ? tokens[at++] : end; }
    const Macro* macro(std::string_view name) const override { return from.macro(name); }
    const std::string& shown() const override { return from.shown(); }

  private:
    const std::vector<Token>& tokens;
    const TokenSource& from;
    std::size_t at = 0;
    Token end;
};

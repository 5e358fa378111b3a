// What the C reader's parts read tokens through, below the preprocessor: a source of
// tokens with one of lookahead (the preprocessor itself, or tokens collected earlier),
// and the words with which a part says that it cannot go on. The constant evaluator
// reads through it, so that the preprocessor can use the evaluator for #if.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"
#include "macros.hpp"

// Where the C reader says that it cannot go on.
constexpr const char* preprocess_first =
    "preprocess it first, e.g. gcc -E -P, or the compiler's preprocess-to-file option";

// Tokens one at a time with one of lookahead.
class TokenSource {
  public:
    virtual ~TokenSource() = default;
    virtual const Token& peek() const = 0;
    virtual Token take() = 0;
    // The macro of that name, to say why a name is not a value; nullptr if none.
    virtual const Macro* macro(std::string_view name) const = 0;
    virtual const std::string& shown() const = 0;
    // A value that an evaluator takes depends on the undecided conditional `taint`
    // (an enum constant of one, say): the reading of the chosen array refuses it.
    virtual void depends_on(std::uint16_t /*taint*/) const {}
};

// Why a call of a function-like macro that nothing defines cannot be read.
// `arguments`: as many as the use gives, which the -D it suggests takes as parameters.
std::string undefined_macro(std::string_view name, std::size_t arguments = 1);
// The parameters of that -D: "x" for one argument, "a,b" for two; empty for none.
std::string macro_parameters(std::size_t arguments);
// The arguments of a call whose "(" is at `open` among `tokens`, up to its ")".
std::size_t count_arguments(const std::vector<Token>& tokens, std::size_t open);

// Tokens collected earlier (a dimension, say), ending with an end token.
class TokenList : public TokenSource {
  public:
    TokenList(const std::vector<Token>& tokens, const TokenSource& from);
    const Token& peek() const override { return at < tokens.size() ? tokens[at] : end; }
    Token take() override { return at < tokens.size() ? tokens[at++] : end; }
    const Macro* macro(std::string_view name) const override { return from.macro(name); }
    const std::string& shown() const override { return from.shown(); }
    void depends_on(std::uint16_t taint) const override { from.depends_on(taint); }

  private:
    const std::vector<Token>& tokens;
    const TokenSource& from;
    std::size_t at = 0;
    Token end;
};

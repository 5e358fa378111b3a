// Macros as C expands them: object-like and function-like, # and ##, __VA_ARGS__ and
// __VA_OPT__, arguments expanded before they are substituted, the result rescanned,
// and no macro expanded again inside its own expansion. Every expansion is bounded:
// in the tokens one use of a macro may produce and in how deep expansions nest.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexer.hpp"

// A taint whose macro expanded to nothing where it stood: harmless among a
// declaration's specifiers (a memory qualifier), deciding anywhere else.
constexpr std::uint16_t weak_taint = 0x8000;

struct Macro {
    bool function_like = false;
    bool variadic = false;         // its last parameter is "..."
    bool substitutes = false;      // has parameters, # or ##: expanded through substitute()
    bool gives_argument = false;   // function-like, its body its one parameter: `V(x) x`
    bool expanding = false;        // inside its own expansion, where C does not expand it again
    bool may_name_a_type = false;  // a definition under an undecided conditional names a type
    std::uint16_t taint = 0;       // of the undecided conditional it was defined under
    std::string_view option;       // the -D that defined it, if one did
    std::uint64_t line = 0;        // of its #define, if the file defined it
    std::vector<std::string_view> params;
    std::vector<Token> body;
    // Per body token: its parameter's index, or one of the marks below.
    std::vector<std::int32_t> role;
    // The whole expansion of an object-like macro, kept while no macro changes, so that
    // a chain of macros is expanded once, not at every use.
    std::vector<Token> expansion;
    std::uint64_t expansion_generation = 0;  // 0: none kept
};

constexpr std::int32_t plain = -1, stringize = -2, paste = -3, va_opt = -4;

// Names that an undecided conditional defines or removes without their being macros now.
struct Uncertain {
    std::uint16_t taint = 0;
    bool may_name_a_type = false;
};

struct MacroTable {
    std::unordered_map<std::string_view, Macro> macros;
    std::unordered_map<std::string_view, Uncertain> uncertain;
    std::deque<std::string> texts;  // the text of made tokens and -D definitions
    std::uint64_t generation = 1;   // rises whenever a macro changes
    std::uint64_t produced = 0;     // tokens produced by the current use of a macro
    std::string_view produced_by;   // that macro's name
    std::uint64_t produced_in_all = 0;
    std::uint64_t most_in_all = 0;  // in proportion to the file's size: expansion stays linear
    std::uint64_t kept = 0;         // tokens of all kept expansions
    // The function-like macro whose arguments are being read, which no #define or
    // #undef among them may change: its use goes on with it.
    const Macro* called = nullptr;
    Macro* find(std::string_view name) {
        const auto found = macros.find(name);
        return found == macros.end() ? nullptr : &found->second;
    }
    std::uint64_t kept_text = 0;  // bytes of made tokens, bounded like the tokens
    std::string_view keep(std::string text) {
        kept_text += text.size();
        return texts.emplace_back(std::move(text));
    }
};

// Whether a definition's tokens may name an element type (a type word, a *, a [).
bool names_a_type(const std::vector<Token>& body);

class Expander {
  public:
    Expander(MacroTable& table, const std::string& shown, int nesting) : table(table), shown(shown), nesting(nesting) {}
    virtual ~Expander() = default;
    Expander(const Expander&) = delete;
    Expander& operator=(const Expander&) = delete;
    // The next token with its macros replaced.
    void next(Token& token);
    // The next token as it stands, not expanded: the operand of a "defined" that an
    // expansion produced in a #if line.
    void next_unexpanded(Token& token) {
        recording_good = false;  // the expansion being kept would miss it
        raw(token);
    }
    bool idle() const { return frames.empty() && !held; }

  protected:
    MacroTable& table;
    const std::string& shown;
    // The next token before expansion, an end token at the end.
    virtual void source(Token& token) = 0;

  private:
    struct Frame {
        const Token* at;
        const Token* end;
        Macro* macro;
        std::vector<Token> owned;  // a substituted body, which `at` and `end` point into
        std::uint64_t line;        // of the name that was replaced
        std::uint16_t taint;
        bool records;  // the bottom frame of a kept expansion being made
    };
    std::vector<Frame> frames;
    std::vector<std::vector<Token>> spare;  // owned buffers to reuse
    Token held_token;
    bool held = false;
    int nesting;                 // of argument expansions
    int collecting = 0;          // inside a lookahead or the arguments of a call
    std::uint16_t pending = 0;   // the taint of an expansion that produced nothing
    Macro* recording = nullptr;  // whose expansion is being kept
    std::uint64_t recording_generation = 0;
    bool recording_good = false;
    std::vector<Token> recorded;
    // Of the call being substituted, kept from call to call: its arguments as written,
    // expanded, and whether each was expanded yet (1: it needs no expansion, 2: done).
    std::vector<std::vector<Token>> args;
    std::vector<std::vector<Token>> expanded;
    std::vector<char> ready;

    void raw(Token& token);
    void push(Macro& macro, const Token& name, const Token* at, const Token* end, std::vector<Token> owned,
              bool may_record);
    void pop();
    void arguments(const Macro& macro, const Token& name, std::vector<std::vector<Token>>& into);
    std::vector<Token> substitute(const Macro& macro, const Token& name, const std::vector<std::vector<Token>>& args);
    void substitute_range(const Macro& macro, std::size_t from, std::size_t to, const Token& name,
                          const std::vector<std::vector<Token>>& args, std::vector<Token>& out);
    std::vector<Token> expand_argument(const std::vector<Token>& arg);
    // A chain of ##: the text of the token being made, kept once the chain ends.
    struct Joining {
        std::string text;
        bool open = false;
    };
    void paste_onto(Token& left, const Token& right, Joining& joining);
    void end_paste(Token& left, Joining& joining);
    Token stringized(const std::vector<Token>& arg, const Token& where);
    void count(std::size_t tokens, const Token& where);
    void made_text(std::uint64_t size, const Token& where);
    [[noreturn]] void fail(const Token& at, const std::string& what) const { c_error(shown, at.line, what); }
};

// Expands a list of tokens alone: an argument, a #if line.
class ListExpander final : public Expander {
  public:
    ListExpander(MacroTable& table, const std::string& shown, int nesting, const std::vector<Token>& list)
        : Expander(table, shown, nesting), list(list) {}

  private:
    const std::vector<Token>& list;
    std::size_t at = 0;
    void source(Token& token) override;
};

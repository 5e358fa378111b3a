// The preprocessor as the C reader runs it: conditionals evaluated, macros defined
// (in the file and with -D/-U) and expanded, #error refused, every other
// preprocessor line skipped (an #include inside the initializer being read is refused).
//
// A conditional decided by a name that neither the file nor the command line defines
// (nor -U names) is evaluated as C does, with the name undefined, but every token it
// governs, and every macro defined under it, carries a taint naming it. Reading the
// chosen array notes each tainted token, and each such conditional met inside its
// declaration or initializer: there, the file depends on what hexroll cannot see. The
// reading goes on as C reads the file with those names undefined, so that one refusal
// names them all. Elsewhere (an extern "C" block, another struct) the taint changes
// nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lexer.hpp"
#include "macros.hpp"
#include "tokens.hpp"

// The first call in a declaration's words of a function-like macro that nothing
// defines (not an attribute), or nullptr.
const Token* undefined_call(const std::vector<Token>& head, const TokenSource& macros);

// -D (true) and -U (false) with their text, in the order given.
using MacroOptions = std::vector<std::pair<bool, std::string>>;

// The macros, made before the Expander that uses them.
struct MacroStore {
    MacroTable store;
};

class Preprocessor final : public TokenSource, private MacroStore, private Expander {
  public:
    Preprocessor(Lexer& lexer, const MacroOptions& options);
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
    // A use of a macro that gives its one argument as it is (`#define V(x) x`) counts
    // as its constant there.
    std::size_t usual_values(unsigned char* out, std::size_t room);
    bool usual_values_may_follow() const { return current.is(",") && idle() && governing == 0; }
    // Undecided conditionals met so far, to tell whether one stood in a declaration.
    std::uint64_t undecided_events() const { return events; }
    std::uint16_t last_undecided() const { return last_event; }
    void depends_on(std::uint16_t taint) const override {
        if (reading != nullptr && taint != 0) refuse(taint);
    }
    // From here on the tokens are the chosen array's initializer (`name` names it):
    // notes `deciding` (a taint of its declaration), an undecided conditional since
    // `events_before`, and each undefined name that a token from here on depends on.
    void start_reading(const std::string& name, std::uint64_t events_before, std::uint16_t deciding);
    void stop_reading() { reading = nullptr; }
    // Refuses the chosen array if undefined names decide it, naming every one noted.
    void refuse_noted() const;
    // Refuses where a branch that an undefined name left out declares an array with an
    // initializer: `name`, or any (empty `name`).
    void refuse_hidden(std::string_view name) const;
    // Where the file defines a macro again, differently (one that -D or the file
    // itself defined): (line, what).
    const std::vector<std::pair<std::uint64_t, std::string>>& redefinitions() const { return redefined; }
    // The -D values cut at a line end, as compilers cut them: what each became.
    const std::vector<std::string>& cut_define_values() const { return cut_defines; }

  private:
    struct Group {  // an #if and its branches
        std::string_view word;
        std::uint64_t line;
        bool outer_active;
        bool taken;  // a branch was chosen
        bool active;
        bool after_else;
        std::uint16_t taint;  // undecided: the name that decides it
        std::uint16_t outer_governing;
        std::size_t hidden_at = no_hidden;  // the branch left out now, in `hidden`
    };
    // The text of a branch that an undefined name left out.
    struct Hidden {
        const char* begin;
        const char* end;
        std::uint16_t taint;
    };
    static constexpr std::size_t no_hidden = ~std::size_t{0};
    static constexpr std::size_t most_hidden = std::size_t{1} << 16;  // branches kept; they never overlap
    std::vector<Hidden> hidden;
    struct Undecided {
        std::string name;
        std::uint64_t line;
        std::string header;  // a quoted #include before, whose header may define the name that the file defines
    };
    struct Include {
        std::string header;  // as quoted: config.h
        std::uint64_t line = 0;
    };
    Lexer& lexer;
    Token current;
    const std::string* reading = nullptr;
    std::vector<Group> groups;
    std::uint16_t governing = 0;  // the taint of the tokens read now
    std::vector<Undecided> undecided{{"", 0, ""}};
    Include included;  // the last quoted #include read
    std::uint64_t events = 0;
    std::uint16_t last_event = 0;
    std::unordered_set<std::string_view> undefined;      // by -U
    std::unordered_set<std::string_view> ever_defined;   // by #define lines read so far, taken or not
    std::unordered_set<std::string_view> later_defined;  // by #define lines ahead, found by `scan`
    std::optional<Lexer> scan;
    bool scan_done = false;
    std::string option_shown;
    std::string_view option_text;  // the -D being read
    std::vector<std::pair<std::uint64_t, std::string>> redefined;
    std::vector<std::string> cut_defines;
    // The undefined names that decide the chosen array (indexes into `undecided`), in
    // the order met, once each; and that array's name.
    mutable std::vector<std::uint16_t> noted;
    mutable std::vector<bool> is_noted;
    mutable std::unordered_set<std::string> noted_names;
    mutable std::size_t unnamed = 0;  // entries past the names kept, each of one more
    mutable std::uint64_t unnamed_line = 0;
    mutable std::string noted_array;

    std::string_view passing_macro_ahead(std::uint64_t& cost);
    void fetch() {
        next(current);
        if (reading != nullptr && current.taint != 0) refuse(current.taint);
    }
    void source(Token& token) override;
    void directive(const Token& line);
    void conditional(std::string_view word, Lexer& rest, const Token& line);
    bool decide(std::string_view word, Lexer& rest, const Token& line, std::uint16_t& taint);
    bool is_defined(const Token& name, std::uint16_t& taint);
    bool defined_somewhere(std::string_view name);
    bool settled_by_file(std::string_view name);
    std::uint16_t undecided_name(std::string_view name, std::uint64_t line);
    bool evaluate(std::string_view word, Lexer& rest, const Token& line, std::uint16_t& taint);
    void define(Lexer& rest, const Token& name, bool function_like, std::uint16_t taint, const std::string& shown);
    void define_skipped(Lexer& rest);
    void undefine(std::string_view name, bool skipped);
    void refuse(std::uint16_t taint) const;  // notes it, for refuse_noted()
};

// The taint that decides a declaration's bytes among its tokens: any but a weak one
// among the specifiers and the name (a qualifier macro that expanded to nothing).
std::uint16_t deciding_taint(const std::vector<Token>& head);

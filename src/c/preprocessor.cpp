// Conditionals, macro definitions and preprocessor lines for the C reader.
#include "preprocessor.hpp"

#include <algorithm>
#include <iterator>

#include "constant.hpp"
#include "hexroll.hpp"
#include "words.hpp"

namespace {

// Kind and text alone are compared, so the same definition repeated on another line or under
// another conditional, with other taints, still counts as the same.
bool same_tokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text() != b[i].text()) return false;
    return true;
}

// A #define or #undef of a function-like macro between its name and the ")" of its
// arguments: C leaves undefined which definition that use takes.
std::string changed_in_use() {
    return std::string("the macro changes while a use of it reads its arguments, which C leaves undefined; ") +
           preprocess_first;
}

// directive() hands these words to conditional() before it looks at whether the group is skipped,
// because nesting has to be followed through skipped text too: a nested #endif would otherwise
// close the outer group.
bool is_conditional(std::string_view name) {
    return name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" || name == "endif" ||
           name == "elifdef" || name == "elifndef";
}

}  // namespace

// The options are applied in their given order, so the last -D or -U of a name wins, and all of
// them before fetch(), which then meets their macros. The bound on produced tokens grows with the
// text still to be read: for 1,000,000 bytes it is 4,194,304 + 16,000,000 = 20,194,304 tokens.
Preprocessor::Preprocessor(Lexer& lexer, const MacroOptions& options) : Expander(store, lexer.shown, 0), lexer(lexer) {
    // More than any real file's use: a macro for every value, each a few tokens long.
    table.most_in_all = (std::uint64_t{1} << 22) + 16 * static_cast<std::uint64_t>(lexer.text_end() - lexer.position());
    for (const auto& [define_it, given] : options) {
        // A compiler ends the definition at a line end in its value: the rest is lost.
        const std::string text = given.substr(0, given.find('\n'));
        if (text.size() != given.size())
            cut_defines.push_back("the value of -D " + quoted(given) +
                                  " ends at its line end, as compilers end it: read as -D " + quoted(text));
        // The name ends at the first "=" or "(", or at the end of the text. The option is then
        // rewritten as the rest of a #define line: "N" becomes "N 1", "N=4" becomes "N 4", "N="
        // becomes "N " with an empty body, and "F(x)=x+1" becomes "F(x) x+1".
        std::size_t end = std::min(text.find_first_of("=("), text.size());
        // Macro names and bodies are views, and `text` dies with this round of the loop, so the
        // characters are kept in the table. Its deque does not move earlier strings when one is
        // added.
        const std::string_view name = table.keep(text.substr(0, end));
        if (!define_it) {
            undefine(name, false);
            // A name given with -U is known to be undefined, so is_defined() and evaluate() do not
            // treat it as undecided. A later -D of the same name takes it out again.
            undefined.insert(name);
            continue;
        }
        undefined.erase(name);
        if (end < text.size() && text[end] == '(') end = text.find(')', end) + 1;  // checked on the command line
        std::string line = text.substr(0, end) + " " + (end < text.size() ? text.substr(end + 1) : "1");
        const std::string_view kept = table.keep(std::move(line));
        // Both members are set before define() runs: errors then show the -D instead of a file
        // line, and define() recognizes an option by the address of the string it gets as `shown`,
        // which differs from that of lexer.shown.
        option_shown = "-D " + quoted(given);
        option_text = table.keep(given);
        Lexer rest(kept.data(), kept.data() + kept.size(), option_shown, 1);
        const Token defined = rest.next();
        // A "(" directly after the name makes the macro function-like. "F(x) x" has it there,
        // while -D "N=(1)" was rewritten as "N (1)", where a space comes first, and stays
        // object-like.
        define(rest, defined, kept.size() > defined.size && kept[defined.size] == '(', 0, option_shown);
    }
    fetch();
}

// A read-only lookup, null if the name is no macro now. The pointer holds until that name is
// undefined: adding other names does not move the map's elements, and a redefinition is assigned
// in place.
const Macro* Preprocessor::macro(std::string_view name) const {
    const auto found = table.macros.find(name);
    return found == table.macros.end() ? nullptr : &found->second;
}

// The name at the lexer's position, if it is a macro whose use gives back its one
// argument, tokens and taints unchanged: `#define V(x) x`, or `(x)`, which reads as the
// same value. `cost`: the tokens that one use counts, as substituted and then read.
std::string_view Preprocessor::passing_macro_ahead(std::uint64_t& cost) {
    const std::string_view name = lexer.name_ahead();
    if (name.empty()) return {};
    const Macro* found = table.find(name);
    if (found == nullptr || !found->function_like || found->variadic || found->params.size() != 1 ||
        found->taint != 0 || found->expanding)
        return {};
    // A body of three tokens is known before role[1] is read. Tainted macros were turned away
    // above, because their use would have to pass a taint on to the value.
    const std::vector<Token>& body = found->body;
    const bool parenthesized = body.size() == 3 && body[0].is("(") && found->role[1] == 0 && body[2].is(")");
    // The cost is 2 for the body `x` and 6 for `(x)`. It can be 0 for an empty body, but then no
    // name is returned, so a caller may divide by it whenever it gets a name.
    cost = 2 * body.size();
    return found->gives_argument || parenthesized ? name : std::string_view{};
}

// A fast way through plain values that hands the work to the lexer and skips token by token
// expansion. It returns how many values it wrote to `out`; 0 leaves everything to the ordinary
// reading.
std::size_t Preprocessor::usual_values(unsigned char* out, std::size_t room) {
    if (!usual_values_may_follow()) return 0;
    // Each use counts the tokens that its expansion counts, and the run stays within the
    // bound: the use that would pass it is left to the expansion, which refuses it.
    const std::uint64_t left = table.most_in_all - std::min(table.most_in_all, table.produced_in_all);
    std::uint64_t cost = 0;
    const std::string_view call = table.macros.empty() ? std::string_view{} : passing_macro_ahead(cost);
    // With 100 tokens left and a cost of 6, at most 16 values are taken in this run. `left` is
    // computed with a min, so that a total already past the bound gives 0 and does not wrap around
    // to a huge number.
    if (!call.empty() && left / cost < room) room = static_cast<std::size_t>(left / cost);
    std::size_t calls = 0;
    const std::size_t got = lexer.usual_values(out, room, call, calls);
    // These uses never went through the expansion, which would have counted them, so they are
    // charged here. Without this, a file could pass the bound by way of the fast path.
    table.produced_in_all += calls * cost;
    return got;
}

// Three things can make the array's values depend on an undecided name: the taint that the caller
// found, an undecided conditional met since `events_before`, and the taint of the current token.
// `reading` is set first because refuse() copies the name from it. It points to the caller's
// string, which must live as long as the reading does.
void Preprocessor::start_reading(const std::string& name, std::uint64_t events_before, std::uint16_t deciding) {
    reading = &name;
    if (deciding != 0) refuse(deciding);
    if (events > events_before) refuse(last_event);
    if (current.taint != 0) refuse(current.taint);
}

// This notes the taint and does not raise an error; refuse_noted() does that later, so that one
// message can name several deciding names. The weak bit is dropped, so 0x8003 and 0x0003 are both
// index 3. The first check is a shortcut for many tokens in a row with the same taint.
void Preprocessor::refuse(std::uint16_t taint) const {
    const auto index = static_cast<std::uint16_t>(taint & ~weak_taint);
    if (!noted.empty() && noted.back() == index) return;
    if (is_noted.empty()) {
        is_noted.resize(weak_taint);
        noted_array = *reading;
    }
    // The table has one flag for each possible index and is made at the first note, together with
    // the copy of the array's name. Files that depend on nothing undecided never pay for it.
    if (is_noted[index]) return;
    is_noted[index] = true;
    // A name is noted once, though each conditional on it makes an entry of its own;
    // those past the last one with a name are counted.
    const std::string& name = undecided[index].name;
    if (name.empty()) {
        if (unnamed_line == 0) unnamed_line = undecided[index].line;
        ++unnamed;
    } else if (noted_names.insert(name).second) {
        noted.push_back(index);
    }
}

namespace {
// How many undefined names a refusal names one by one; it counts the rest.
constexpr std::size_t names_shown = 4;

// The array with an initializer that `text` declares first: named `name` (any if
// empty), followed by "[" and, before the next ";", an "=". Empty if none.
std::string declared_array(const char* begin, const char* end, std::string_view name, const std::string& shown) {
    // In `int a[2]; int b[3] = {1};` the "[" makes `a` the candidate, the ";" drops it, and the
    // "=" after `b[3]` returns `b`. The second "[" of `b[2][3]` follows a "]" and not a name, so
    // it starts no candidate. The text may come from a skipped branch, hence the lenient reading.
    Lexer text(begin, end, shown, 0);
    text.lenient = true;
    try {
        std::string candidate;
        Token before;
        for (Token token = text.next(); token.kind != TokenKind::end; before = token, token = text.next()) {
            if (token.kind == TokenKind::directive) continue;
            if (token.is("[") && before.kind == TokenKind::identifier && candidate.empty() &&
                (name.empty() || before.text() == name))
                candidate = std::string(before.text());
            if (token.is(";")) candidate.clear();
            if (token.is("=") && !candidate.empty()) return candidate;
        }
    } catch (const std::invalid_argument&) {  // an unclosed comment, say: that text tells nothing
    }
    return {};
}
}  // namespace

// Meant for an array that was not found: it searches the skipped branches of undecided
// conditionals for one. The first branch that declares it, and whose deciding name is known, ends
// in an error; if there is none, the method returns and the caller goes on.
void Preprocessor::refuse_hidden(std::string_view name) const {
    for (const Hidden& branch : hidden) {
        // A branch whose end was not recorded yet, because no later directive of its group was
        // read, reaches to the end of the text.
        const std::string found =
            declared_array(branch.begin, branch.end != nullptr ? branch.end : lexer.text_end(), name, lexer.shown);
        const Undecided& by = undecided[branch.taint & ~weak_taint];
        if (found.empty() || by.name.empty()) continue;
        c_error(lexer.shown, by.line,
                quoted(by.name) + " decides whether " + quoted(found) +
                    " exists, but the file does not define it: give " + define_word() + " " + unquoted(by.name) +
                    "[=VALUE] (or preprocess it first, e.g. gcc -E -P)");
    }
}

// Returns if nothing was noted; otherwise c_error() ends the reading with one of three messages:
// no deciding name is known, exactly one name decides, or several do. The line given is that of
// the first name noted, or of the first nameless entry if there is no name.
void Preprocessor::refuse_noted() const {
    if (noted.empty() && unnamed == 0) return;
    const std::string& array = noted_array;
    const std::string undefine_word = hints_for_cmake() ? "UNDEFINE " : "-U ";
    if (noted.empty())
        c_error(lexer.shown, unnamed_line,
                "here the conditionals reach " + std::to_string(weak_taint - 1) +
                    " names that the file does not define, too many to tell which one decides which values \"" + array +
                    "\" holds: " + preprocess_first);
    const Undecided& by = undecided[noted.front()];
    const auto bare = [&](const Undecided& one) { return unquoted(one.name); };
    if (noted.size() == 1 && unnamed == 0) {
        const std::string why = by.header.empty() ? "but the file does not define it"
                                                  : "and the header " + quoted(by.header) +
                                                        " that the file includes before it "
                                                        "may define it";
        c_error(lexer.shown, by.line,
                quoted(by.name) + " decides which values \"" + array + "\" holds, " + why + ": give " + define_word() +
                    " " + bare(by) + "[=VALUE], or " + undefine_word + bare(by) +
                    " to read it as undefined (or preprocess it first, e.g. gcc -E -P)");
    }
    std::string names;
    std::string fixes;
    // At most four names are listed, each with its own way to settle it. With six names noted, the
    // message shows four and ends with "and 2 more".
    for (std::size_t k = 0; k < noted.size() && k < names_shown; ++k) {
        const Undecided& one = undecided[noted[k]];
        const std::string separator = k == 0 ? "" : ", ";
        names += separator + quoted(one.name) + " (line " + std::to_string(one.line) +
                 (one.header.empty() ? "" : ", which " + quoted(one.header) + " may define") + ")";
        fixes += separator;
        fixes += define_word() + (" " + bare(one)) + "[=VALUE] or " + undefine_word + bare(one);
    }
    const std::size_t more = (noted.size() > names_shown ? noted.size() - names_shown : 0) + unnamed;
    // All names past the last one with an entry of its own share one index, and refuse() counts an
    // index once. How many there were is therefore not known, and the message says "more than".
    const std::string count = unnamed == 0 ? std::to_string(noted.size()) : "more than " + std::to_string(noted.size());
    c_error(lexer.shown, by.line,
            count + " names that the file does not define decide which values \"" + array + "\" holds: " + names +
                (more == 0 ? "" : " and " + std::to_string(more) + " more") + "; give " + fixes +
                (more == 0 ? "" : " and as much for the others") + " (" + undefine_word +
                "reads a name as undefined), or preprocess it first, e.g. gcc -E -P");
}

// The supply of unexpanded tokens for Expander. Directives are carried out here and not passed on,
// so a #define takes effect for the very next token, even between the arguments of a call; that is
// why directive() and define() look at table.called.
void Preprocessor::source(Token& token) {
    for (;;) {
        lexer.next(token);
        if (token.kind == TokenKind::directive) {
            directive(token);
            continue;
        }
        if (token.kind == TokenKind::end) {
            // The innermost open group is the one reported. An end inside a skipped group comes
            // here too, since this check stands before the one that drops skipped tokens.
            if (!groups.empty())
                c_error(lexer.shown, groups.back().line, "#" + std::string(groups.back().word) + " without #endif");
            return;
        }
        // Looking at the innermost group is enough: conditional() makes a group active only if the
        // one around it is.
        if (!groups.empty() && !groups.back().active) continue;
        token.taint = governing;
        return;
    }
}

// The line is read by a lexer of its own over the directive's bytes. In a skipped group, #error
// and #include do nothing, but #define and #undef still leave traces, because under an undecided
// conditional they might have taken effect.
void Preprocessor::directive(const Token& line) {
    const bool skipping = !groups.empty() && !groups.back().active;
    Lexer rest(line.begin, line.begin + line.size, lexer.shown, line.line);
    rest.lenient = skipping;
    const Token name = rest.next();
    if (name.kind != TokenKind::identifier) return;  // "#" alone, or a line marker "# 12"
    const std::string_view word = name.text();
    if (is_conditional(word)) return conditional(word, rest, line);
    if (skipping) {
        if (word == "define") define_skipped(rest);
        if (word == "undef" && governing != 0) undefine(rest.next().text(), true);
        return;
    }
    if (word == "define") {
        const Token defined = rest.next();
        if (defined.kind != TokenKind::identifier) c_error(lexer.shown, line.line, "#define without a name");
        // The character right after the name decides, as in C: `F(x)` has parameters, while `F
        // (x)` is an object-like macro whose body starts with "(". The bound is checked first,
        // since the name may end the line.
        const char* after = defined.begin + defined.size;
        define(rest, defined, after < line.begin + line.size && *after == '(', governing, lexer.shown);
    } else if (word == "undef") {
        const Token undefined_name = rest.next();
        const Macro* const existing = table.find(undefined_name.text());
        // The address is compared, not the name: `called` points at the very macro whose arguments
        // are being read, and undefining it would erase the macro under the use that goes on with
        // it.
        if (existing != nullptr && existing == table.called)
            c_error(lexer.shown, line.line, "#undef " + quoted(undefined_name.text()) + ": " + changed_in_use());
        undefine(undefined_name.text(), false);
    } else if (word == "error") {
        const std::string_view text = std::string_view(line.text()).substr(name.begin + name.size - line.begin);
        const std::size_t start = text.find_first_not_of(" \t");
        c_error(lexer.shown, line.line,
                "#error " + (start == std::string_view::npos ? std::string("\"\"") : quoted(text.substr(start), 200)));
    } else if (word == "include" && reading != nullptr) {
        c_error(lexer.shown, line.line,
                "#include inside the initializer of \"" + *reading +
                    "\": its values depend on what the compiler is given; " + preprocess_first);
    } else if (word == "include") {
        const Token header = rest.next();
        // Headers in angle brackets are not recorded, so the file's own #define lines still settle
        // a name after them. The quotes are cut off: `"dims.h"` has 8 characters, of which the 6
        // from index 1 are kept.
        if (header.kind == TokenKind::string && header.size >= 2 && header.begin[0] == '"')
            included = {std::string(header.text().substr(1, header.size - 2)), line.line};
    }
}

// Keeps the stack of open groups. Each directive first ends the branch before it, then chooses
// whether its own branch is active, and last brings `hidden`, `events`, `governing` and the
// lexer's leniency up to date.
void Preprocessor::conditional(std::string_view word, Lexer& rest, const Token& line) {
    const auto fail = [&](const std::string& what) { c_error(lexer.shown, line.line, what); };
    if (word == "if" || word == "ifdef" || word == "ifndef") {
        Group group{word, line.line, groups.empty() || groups.back().active, false, false, false, 0, governing};
        // Inside skipped text the condition is not evaluated at all, so it may be malformed or use
        // unknown names without an error or a taint.
        if (group.outer_active) group.active = group.taken = decide(word, rest, line, group.taint);
        groups.push_back(group);
    } else {
        if (groups.empty()) fail("#" + std::string(word) + " without #if");
        Group& group = groups.back();
        // The skipped branch being recorded ends where this directive begins.
        if (group.hidden_at != no_hidden) hidden[group.hidden_at].end = line.begin;
        group.hidden_at = no_hidden;
        if (word != "endif" && group.after_else)
            fail("#" + std::string(word) + " after #else (of the #" + std::string(group.word) + " at line " +
                 std::to_string(group.line) + ")");
        if (word == "else") {
            group.after_else = true;
            group.active = group.outer_active && !group.taken;
            group.taken = true;
        } else if (word != "endif") {
            // After a branch was taken, later conditions are not evaluated, as in C. The first
            // taint of the group stays: if A is undecided in `#if A` and B in `#elif B`, the whole
            // group is held to depend on A.
            group.active = false;
            if (group.outer_active && !group.taken) {
                std::uint16_t taint = 0;
                group.active = group.taken = decide(word, rest, line, taint);
                if (group.taint == 0) group.taint = taint;
            }
        }
    }
    Group& group = groups.back();
    // A branch is remembered if it is this group's own undecided condition that skips it, not an
    // outer group. refuse_hidden() searches these branches; past `most_hidden` of them, no more
    // are recorded.
    if (word != "endif" && group.outer_active && !group.active && group.taint != 0 && hidden.size() < most_hidden) {
        group.hidden_at = hidden.size();
        hidden.push_back({lexer.position(), nullptr, group.taint});
    }
    if (group.taint != 0) {
        // Every directive of an undecided group counts, its #endif too, which is why the group is
        // popped after this. start_reading() compares the count to learn whether one was passed
        // before the array's values began; during the reading the taint is noted at once.
        ++events;
        last_event = group.taint;
        if (reading != nullptr) refuse(group.taint);
    }
    if (word == "endif") groups.pop_back();
    // The innermost undecided conditional governs. A `#if 1` inside an undecided `#if A` has no
    // taint of its own and takes that of A from `outer_governing`; once all groups are closed,
    // nothing governs.
    governing = groups.empty() ? 0 : groups.back().taint != 0 ? groups.back().taint : groups.back().outer_governing;
    lexer.lenient = !groups.empty() && !groups.back().active;
}

// `taint` is an output: it stays as it was if the answer is certain, and otherwise tells which
// undecided name the answer rests on.
bool Preprocessor::decide(std::string_view word, Lexer& rest, const Token& line, std::uint16_t& taint) {
    if (word == "if" || word == "elif") return evaluate(word, rest, line, taint);
    const Token name = rest.next();
    if (name.kind != TokenKind::identifier)
        c_error(lexer.shown, line.line, "#" + std::string(word) + " without a name");
    const bool defined = is_defined(name, taint);
    return word == "ifdef" || word == "elifdef" ? defined : !defined;
}

// A macro that exists answers true, with the taint of the conditional it was defined under. A
// missing name answers false, but with a taint if an undecided conditional may have defined or
// removed it, or if neither the options nor the file settle it. A taint already in `taint` is
// kept.
bool Preprocessor::is_defined(const Token& name, std::uint16_t& taint) {
    const std::string_view text = name.text();
    const auto set = [&](std::uint16_t by) {
        if (taint == 0) taint = by;
    };
    if (const Macro* found = table.find(text)) {
        set(found->taint);
        return true;
    }
    if (const auto found = table.uncertain.find(text); found != table.uncertain.end()) set(found->second.taint);
    if (undefined.count(text) == 0 && !settled_by_file(text)) set(undecided_name(text, name.line));
    return false;
}

// A taint has 15 bits: the last one stands, without a name, for every name past the others.
std::uint16_t Preprocessor::undecided_name(std::string_view name, std::uint64_t line) {
    // With 32,766 entries the next one still gets its name and index 32,766; the one after it is
    // nameless, at index 32,767, and is returned from then on. The index therefore never reaches
    // the weak bit.
    if (undecided.size() < weak_taint)
        undecided.push_back({undecided.size() + 1 < weak_taint ? std::string(name) : std::string(), line,
                             defined_somewhere(name) ? included.header : std::string()});
    return static_cast<std::uint16_t>(undecided.size() - 1);
}

// Whether the file's own #define lines decide `name`: not after a quoted #include, whose
// header may define it first (the default idiom #ifndef ROWS / #define ROWS 2 then
// holds only where the header does not define ROWS).
bool Preprocessor::settled_by_file(std::string_view name) {
    // A #define further ahead settles the name as well: at this point the name is then simply
    // undefined, and no option needs to be asked for.
    return included.line == 0 && defined_somewhere(name);
}

// Whether a #define of `name` stands anywhere in the file: behind, or ahead, where one
// scan, going on as far as each question needs, finds them.
bool Preprocessor::defined_somewhere(std::string_view name) {
    if (ever_defined.count(name) != 0 || later_defined.count(name) != 0) return true;
    // The scan starts where the lexer stands when it is first needed. Names defined before that
    // point are in `ever_defined`, where define() and define_skipped() put them, even those from
    // skipped groups.
    if (!scan) {
        scan.emplace(lexer.position(), lexer.text_end(), lexer.shown, 0);
        scan->lenient = true;
    }
    try {
        while (!scan_done) {
            const Token token = scan->next();
            if (token.kind == TokenKind::end) break;
            if (token.kind != TokenKind::directive) continue;
            Lexer line(token.begin, token.begin + token.size, lexer.shown, 0);
            line.lenient = true;
            if (!line.next().is_word("define")) continue;
            const Token defined = line.next();
            if (defined.kind != TokenKind::identifier) continue;
            later_defined.insert(defined.text());
            // Stopping here leaves the scan right after this directive, and the next question goes
            // on from there. The file is thus scanned at most once, however many names are asked
            // about.
            if (defined.text() == name) return true;
        }
    } catch (const std::invalid_argument&) {  // an unclosed comment, which the reading itself refuses
    }
    // Set after an error as well as at the end, so that a scan that failed is not taken up again;
    // names not found so far then count as not defined ahead.
    scan_done = true;
    return false;
}

// Works in three steps: each "defined" written in the line is replaced by 0 or 1 before expansion,
// so that its operand is not expanded; then the macros are expanded; then the result is evaluated.
// Taints travel with the tokens, so the evaluator can tell which names the result rests on.
bool Preprocessor::evaluate(std::string_view word, Lexer& rest, const Token& line, std::uint16_t& taint) {
    static constexpr char digits[] = "01";
    // "defined NAME" or "defined(NAME)" from `next` into a 0 or 1 in `token`.
    const auto operator_defined = [&](Token& token, const auto& next) {
        Token name = next();
        const bool parenthesized = name.is("(");
        if (parenthesized) name = next();
        if (name.kind != TokenKind::identifier || (parenthesized && !next().is(")")))
            c_error(lexer.shown, line.line, "\"defined\" without a name in #if");
        // If the name came out of a tainted expansion, that taint stays, since is_defined() sets
        // one only where there is none. The number token points into the static `digits`, which
        // outlives every token.
        std::uint16_t own = name.taint & ~weak_taint;
        token.kind = TokenKind::number;
        token.begin = digits + (is_defined(name, own) ? 1 : 0);
        token.size = 1;
        token.taint = own;
    };
    std::vector<Token> tokens;
    for (Token token = rest.next(); token.kind != TokenKind::end; token = rest.next()) {
        if (token.is_word("defined")) operator_defined(token, [&] { return rest.next(); });
        tokens.push_back(token);
    }
    if (tokens.empty()) c_error(lexer.shown, line.line, "#if or #elif without an expression");
    ListExpander expander(table, lexer.shown, 0, tokens);
    std::vector<Token> expanded;
    for (Token token; expander.next(token), token.kind != TokenKind::end;) {
        if (token.is_word("defined")) {  // made by a macro: the operator, its name not expanded, as compilers take it
            operator_defined(token, [&] {
                Token next;
                expander.next_unexpanded(next);
                return next;
            });
        }
        // C reads a name that is left over here as 0, which is a guess if the name might have been
        // given from outside. Such a token gets a taint, unless it has one from the macro that
        // produced it.
        if (token.kind == TokenKind::identifier && table.find(token.text()) == nullptr &&
            undefined.count(token.text()) == 0 && !settled_by_file(token.text()) && token.taint == 0)
            token.taint = undecided_name(token.text(), line.line);
        expanded.push_back(token);
    }
    // Each token carries what it depends on; the ones that the result depends on (not
    // the other side of a || that is true, say) decide the conditional.
    TokenList list(expanded, *this);
    return Evaluator::holds(list, line.line, word, taint);
}

// Serves both the file's #define lines and the -D options. The new macro is built completely in
// `defined` and stored at the end, so a definition that fails leaves the table's macros unchanged.
void Preprocessor::define(Lexer& rest, const Token& name, bool function_like, std::uint16_t taint,
                          const std::string& shown) {
    const auto fail = [&](const std::string& what) {
        c_error(shown, name.line, "#define " + quoted(name.text()) + ": " + what);
    };
    // "defined" is an operator of #if, the other two stand for a call's variable arguments.
    if (name.is_word("defined") || name.is_word("__VA_ARGS__") || name.is_word("__VA_OPT__"))
        fail("a macro cannot be named " + std::string(name.text()));
    Macro defined;
    defined.function_like = function_like;
    if (function_like) {
        // For `F()` the first token read is ")" with no parameters yet, and the loop does not
        // start. In `F(a,)` the ")" comes when there is already one parameter, so the loop goes on
        // and refuses it as not being a name.
        rest.next();  // "("
        // ")" ends an empty list; after a "," a name must follow.
        for (Token token = rest.next(); !token.is(")") || !defined.params.empty(); token = rest.next()) {
            if (token.is(".")) {
                if (!rest.next().is(".") || !rest.next().is(".") || !rest.next().is(")"))
                    fail("\"...\" must end the parameters");
                defined.variadic = true;
                // The variable arguments become an ordinary last parameter under this name, so
                // that the body finds them by the same lookup as the others.
                defined.params.emplace_back("__VA_ARGS__");
                break;
            }
            if (token.kind != TokenKind::identifier) fail("its parameters are not a list of names");
            // Both stand for the variable arguments in a body: as a parameter's name, neither could.
            if (token.is_word("__VA_ARGS__") || token.is_word("__VA_OPT__"))
                fail("a parameter cannot be named " + std::string(token.text()));
            defined.params.push_back(token.text());
            const Token after = rest.next();
            if (after.is(")")) break;
            if (!after.is(",")) fail("its parameters are not a list of names");
        }
    }
    for (Token token = rest.next(); token.kind != TokenKind::end; token = rest.next()) {
        token.taint = taint;
        defined.body.push_back(token);
    }
    const std::vector<Token>& body = defined.body;
    // The parameters by name, so that each name of the body is looked up, not compared with every one.
    std::vector<std::pair<std::string_view, std::int32_t>> by_name;
    by_name.reserve(defined.params.size());
    for (std::size_t p = 0; p < defined.params.size(); ++p)
        by_name.emplace_back(defined.params[p], static_cast<std::int32_t>(p));
    std::sort(by_name.begin(), by_name.end());
    const auto twice = std::adjacent_find(by_name.begin(), by_name.end(),
                                          [](const auto& a, const auto& b) { return a.first == b.first; });
    if (twice != by_name.end()) fail("parameter " + quoted(twice->first) + " is named twice");
    const auto parameter = [&](std::string_view word) {
        // For `F(b, a)` the sorted list is (a, 1), (b, 0). Looking up `a` gives the entry after
        // it, and the one before that holds index 1. For `c` the search ends past `b`, which does
        // not match, so the word is plain.
        const auto after = std::upper_bound(by_name.begin(), by_name.end(), word,
                                            [](std::string_view w, const auto& entry) { return w < entry.first; });
        return after == by_name.begin() || (after - 1)->first != word ? plain : (after - 1)->second;
    };
    defined.role.assign(body.size(), plain);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Token& token = body[i];
        if (token.is("##")) {
            if (i == 0 || i + 1 == body.size()) fail("\"##\" cannot stand at either end of its replacement");
            defined.role[i] = paste;
        } else if (token.is("#") && function_like) {
            // In an object-like macro "#" is an ordinary token and does not come here. The
            // parameter after it gets its own role in the next round.
            if (i + 1 == body.size() || parameter(body[i + 1].text()) == plain) fail("\"#\" without a parameter");
            defined.role[i] = stringize;
        } else if (token.is_word("__VA_OPT__") && defined.variadic) {
            if (i + 1 == body.size() || !body[i + 1].is("(")) fail("__VA_OPT__ without \"(\"");
            int open = 1;
            // For `__VA_OPT__(, x)` at i, the search starts at the "," with one parenthesis open
            // and stops with j = i + 5, just past the ")". The content then runs from i + 2 to j -
            // 2. Its tokens still get their roles, because the outer loop goes on at i + 1.
            std::size_t j = i + 2;
            for (; j < body.size() && open > 0; ++j) {
                open += body[j].is("(") ? 1 : body[j].is(")") ? -1 : 0;
                if (body[j].is_word("__VA_OPT__")) fail("__VA_OPT__ inside __VA_OPT__");
            }
            if (open > 0) fail("__VA_OPT__( without \")\"");
            // j is past its ")": as at the replacement's ends, a "##" there has no side to paste
            if (j - 1 > i + 2 && (body[i + 2].is("##") || body[j - 2].is("##")))
                fail("\"##\" cannot stand at either end of __VA_OPT__");
            defined.role[i] = va_opt;
        } else if (token.kind == TokenKind::identifier) {
            defined.role[i] = parameter(token.text());
        }
        if (defined.role[i] != plain) defined.substitutes = true;
    }
    // `#define N 4` needs no substitution, while `#define N a ## b` does because of its paste
    // mark. A function-like macro is always substituted, even without parameters.
    defined.substitutes = defined.substitutes || function_like;
    defined.gives_argument =
        function_like && !defined.variadic && defined.params.size() == 1 && body.size() == 1 && defined.role[0] == 0;
    // Recorded before the return for a repeated definition, so that defined_somewhere() knows
    // every name that a well-formed #define gave.
    ever_defined.insert(name.text());
    Macro* existing = table.find(name.text());
    if (existing != nullptr && existing->function_like == function_like && existing->params == defined.params &&
        same_tokens(existing->body, defined.body))
        return;  // the same again: nothing changes
    // Storing the new definition would overwrite the macro whose arguments are being read. An
    // identical definition has already returned above, so it is allowed there.
    if (existing != nullptr && existing == table.called) fail(changed_in_use());
    if (existing != nullptr && !existing->option.empty() && &shown == &lexer.shown)
        redefined.emplace_back(name.line,
                               "macro " + quoted(name.text()) + " of -D " + quoted(existing->option) +
                                   " is defined again by the file; the file's definition holds from here on");
    else if (existing != nullptr && &shown == &lexer.shown)
        redefined.emplace_back(name.line, "macro " + quoted(name.text()) + " of line " +
                                              std::to_string(existing->line) +
                                              " is defined again, differently; this definition holds from here on");
    if (&shown != &lexer.shown) defined.option = option_text;
    defined.line = name.line;
    defined.taint = taint;
    // Under an undecided conditional either definition may hold, so the name counts as a possible
    // type if the new body or the replaced one names a type.
    if (taint != 0)
        defined.may_name_a_type = names_a_type(body) || (existing != nullptr && names_a_type(existing->body));
    if (const auto found = table.uncertain.find(name.text()); found != table.uncertain.end()) {
        // A definition that the file surely reaches decides the name from here on.
        defined.may_name_a_type = defined.may_name_a_type || found->second.may_name_a_type;
        table.uncertain.erase(found);
    }
    // The new macro comes with no kept expansion of its own. Raising the generation also outdates
    // those of other macros, which may contain this name.
    table.macros.insert_or_assign(name.text(), std::move(defined));
    ++table.generation;
}

// A #define in a group that is skipped: if an undecided conditional skips it, the name
// may or may not be that macro.
void Preprocessor::define_skipped(Lexer& rest) {
    const Token name = rest.next();
    if (name.kind != TokenKind::identifier) return;
    // Recorded even under a plain `#if 0`, since defined_somewhere() asks whether a #define stands
    // in the file, not whether it is reached.
    ever_defined.insert(name.text());
    if (governing == 0) return;
    std::vector<Token> body;
    for (Token token = rest.next(); token.kind != TokenKind::end; token = rest.next()) body.push_back(token);
    if (Macro* existing = table.find(name.text())) {
        // If both ways give the same body, the conditional does not matter. A function-like macro
        // is left out of this shortcut because `body` here holds everything after the name, its
        // parameter list included, and cannot be compared with a stored body.
        if (same_tokens(existing->body, body) && !existing->function_like) return;
        // The macro keeps its present definition and from now on carries the taint. An earlier
        // taint is not replaced.
        if (existing->taint == 0) existing->taint = governing;
        existing->may_name_a_type = existing->may_name_a_type || names_a_type(body);
        ++table.generation;
    } else {
        Uncertain& entry = table.uncertain[name.text()];
        if (entry.taint == 0) entry.taint = governing;
        entry.may_name_a_type = entry.may_name_a_type || names_a_type(body);
        ++table.generation;  // a kept expansion that holds the name no longer stands
    }
}

// An unknown name is ignored, as C does. In a skipped group the macro stays and merely gets the
// taint; otherwise it is removed.
void Preprocessor::undefine(std::string_view name, bool skipped) {
    Macro* existing = table.find(name);
    if (existing == nullptr) return;
    ++table.generation;
    if (skipped) {  // under an undecided conditional: it may stay
        if (existing->taint == 0) existing->taint = governing;
        return;
    }
    // The #undef is carried out, but an undecided conditional led to it, so the name stays
    // uncertain: a later #ifdef of it is false and carries this taint. The body is read here,
    // before the erase destroys it.
    if (governing != 0) table.uncertain[name] = {governing, names_a_type(existing->body)};
    table.macros.erase(name);
}

const Token* undefined_call(const std::vector<Token>& head, const TokenSource& macros) {
    int depth = 0;  // of "[": a dimension's words are values
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        depth += head[i].is("[") ? 1 : head[i].is("]") ? -1 : 0;
        const std::string_view word = head[i].text();
        if (depth != 0 || head[i].kind != TokenKind::identifier || !head[i + 1].is("(")) continue;
        if (!among(word, attribute_words) && !among(word, pragma_words)) {
            if (macros.macro(word) == nullptr) return &head[i];
            continue;
        }
        // Before `((aligned(4)))` the count of open parentheses goes 1, 2, 3, 2, 1, 0 and stops at
        // the last ")". Without this skip, `aligned` would be taken for a call of an undefined
        // macro.
        for (int open = 0; ++i < head.size();) {  // past the attribute's words
            open += head[i].is("(") ? 1 : head[i].is(")") ? -1 : 0;
            if (open == 0) break;
        }
    }
    return nullptr;
}

// Returns the first taint that matters, without its weak bit, or 0. A weak taint of 0x8003 on a
// specifier is passed over, but inside a dimension it gives 3, because a value that vanished there
// may change the size.
std::uint16_t deciding_taint(const std::vector<Token>& head) {
    int depth = 0;
    for (const Token& token : head) {
        // The depth rises before the check and falls after it, so the brackets themselves count as
        // part of the dimension.
        if (token.is("[")) ++depth;
        if (token.taint != 0 && ((token.taint & weak_taint) == 0 || depth > 0)) return token.taint & ~weak_taint;
        if (token.is("]")) --depth;
    }
    return 0;
}

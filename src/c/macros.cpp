// Macro expansion for the C reader.
//
// Expansions stand on a stack of frames, each the replacement of one macro, read in
// turn; a macro is marked while its frame is open, so that its name inside its own
// expansion stays a name. A function-like macro's arguments are expanded alone (a
// ListExpander over each) before substitution, as C does.
#include "macros.hpp"

#include <algorithm>

#include "words.hpp"

namespace {

// Bounds that no real file comes near: a hostile one is refused, not run.
constexpr std::uint64_t most_tokens = std::uint64_t{1} << 20;  // produced by one use of a macro
constexpr std::size_t deepest_frames = std::size_t{1} << 16;   // expansions open at once
constexpr int deepest_arguments = 128;                         // arguments inside arguments
constexpr std::size_t longest_kept = 256;                      // tokens of one kept expansion
constexpr std::uint64_t most_kept = std::uint64_t{1} << 20;    // tokens of all kept expansions
constexpr std::uint64_t most_text = std::uint64_t{1} << 24;    // bytes of all tokens made by # and ##

// The taint of what a use of `macro` at `name` gives: the macro's own, else the name's
// (less the weak mark of a qualifier).
std::uint16_t use_taint(const Macro& macro, const Token& name) {
    return macro.taint != 0 ? macro.taint : static_cast<std::uint16_t>(name.taint & ~weak_taint);
}

// A use that gives one token without a frame: `use` becomes `given`, on the use's line
// and, where it has no taint of its own, with the one its frame would have given it.
void take_one_token(Token& use, const Macro& macro, const Token& given) {
    const std::uint16_t taint = use_taint(macro, use);
    const std::uint64_t line = use.line;
    use = given;
    use.line = line;
    if (use.taint == 0) use.taint = taint;
}

// C's type words (C++'s class aside), Arduino's, and <stdint.h>'s sort of name.
bool may_be_type(std::string_view word) {
    return (among(word, type_words) && word != "class") || among(word, arduino_type_words) ||
           (word.size() > 2 && word.substr(word.size() - 2) == "_t");
}

}  // namespace

bool names_a_type(const std::vector<Token>& body) {
    return std::any_of(body.begin(), body.end(), [](const Token& token) {
        return token.is("*") || token.is("[") || (token.kind == TokenKind::identifier && may_be_type(token.text()));
    });
}

void ListExpander::source(Token& token) {
    if (at < list.size()) {
        token = list[at++];
        return;
    }
    token = Token{};
    token.line = list.empty() ? 0 : list.back().line;
}

void Expander::count(std::size_t tokens, const Token& where) {
    table.produced += tokens;
    table.produced_in_all += tokens;
    if (table.produced > most_tokens)
        fail(where,
             "macro " + quoted(table.produced_by) + " expands to more than " + std::to_string(most_tokens) + " tokens");
    if (table.produced_in_all > table.most_in_all)
        fail(where, "the file's macros expand to more than " + std::to_string(table.most_in_all) +
                        " tokens, at macro " + quoted(table.produced_by));
}

// Before making a token of `size` bytes (## and #): the text of all of them is bounded
// as the tokens are, so that pasting a token to itself again and again is refused.
void Expander::made_text(std::uint64_t size, const Token& where) {
    if (table.kept_text + size > most_text)
        fail(where, "macro " + quoted(table.produced_by) + " makes tokens of more than " + std::to_string(most_text) +
                        " bytes in all");
}

void Expander::raw(Token& token) {
    if (held) {
        token = held_token;
        held = false;
        return;
    }
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.at != top.end) {
            token = *top.at++;
            token.line = top.line;
            if (token.taint == 0) token.taint = top.taint;
            return;
        }
        pop();
    }
    source(token);
}

void Expander::pop() {
    Frame& top = frames.back();
    if (top.macro != nullptr) top.macro->expanding = false;
    if (top.records) {
        // Kept only if it holds no name that a later use could expand differently.
        const bool plain_tokens = std::none_of(recorded.begin(), recorded.end(), [&](const Token& token) {
            return token.kind == TokenKind::identifier &&
                   (table.macros.count(token.text()) != 0 || table.uncertain.count(token.text()) != 0);
        });
        if (recording_good && collecting == 0 && table.generation == recording_generation && plain_tokens &&
            recorded.size() <= longest_kept && table.kept + recorded.size() <= most_kept) {
            table.kept += recorded.size();
            recording->expansion = recorded;
            recording->expansion_generation = recording_generation;
        }
        recording = nullptr;
    }
    if (top.owned.capacity() != 0 && spare.size() < 16) spare.push_back(std::move(top.owned));
    frames.pop_back();
}

void Expander::push(Macro& macro, const Token& name, const Token* at, const Token* end, std::vector<Token> owned,
                    bool may_record) {
    if (!owned.empty()) {
        at = owned.data();
        end = at + owned.size();
    }
    count(static_cast<std::size_t>(end - at), name);
    if (frames.size() >= deepest_frames)
        fail(name, "macro " + quoted(table.produced_by) + " nests expansions more than " +
                       std::to_string(deepest_frames) + " deep");
    const std::uint16_t taint = use_taint(macro, name);
    if (at == end && taint != 0) pending = static_cast<std::uint16_t>(taint | (macro.may_name_a_type ? 0 : weak_taint));
    const bool records = may_record && frames.empty() && collecting == 0 && name.taint == 0 && at != end;
    if (records) {
        recording = &macro;
        recording_generation = table.generation;
        recording_good = true;
        recorded.clear();
    }
    macro.expanding = true;
    frames.push_back({at, end, &macro, std::move(owned), name.line, taint, records});
}

void Expander::next(Token& token) {
    for (;;) {
        raw(token);
        if (token.kind != TokenKind::identifier || token.painted || (table.macros.empty() && table.uncertain.empty()))
            break;
        Macro* macro = table.find(token.text());
        if (macro == nullptr) {
            if (!table.uncertain.empty()) {
                const auto found = table.uncertain.find(token.text());
                if (found != table.uncertain.end() && token.taint == 0) token.taint = found->second.taint;
            }
            break;
        }
        if (macro->expanding) {
            token.painted = true;
            break;
        }
        if (frames.empty() && nesting == 0 && collecting == 0) {  // a use in the text: its budget starts
            table.produced = 0;
            table.produced_by = token.text();
        }
        if (macro->function_like) {
            Token after;
            const std::uint64_t generation = table.generation;
            ++collecting;
            raw(after);
            --collecting;
            // A #define or #undef before its "(" holds for this use, as it would before its name.
            if (table.generation != generation) macro = table.find(token.text());
            if (!after.is("(") || macro == nullptr || !macro->function_like) {
                held_token = after;
                held = true;
                break;
            }
            const Macro* const outer = table.called;
            table.called = macro;
            ++collecting;
            arguments(*macro, token, args);
            --collecting;
            table.called = outer;
            if (macro->gives_argument && args[0].size() == 1 && args[0][0].kind != TokenKind::identifier &&
                frames.size() < deepest_frames) {
                // The usual V(0x3f): its one token is the expansion, which nothing rescans.
                count(2, token);  // as substituted, then as read
                take_one_token(token, *macro, args[0][0]);
                break;
            }
            push(*macro, token, nullptr, nullptr, substitute(*macro, token, args), false);
        } else if (macro->substitutes) {  // # or ## without parameters
            push(*macro, token, nullptr, nullptr, substitute(*macro, token, {}), false);
        } else if (macro->expansion_generation == table.generation) {
            const std::vector<Token>& kept = macro->expansion;
            if (kept.size() == 1) {  // the usual named constant: no frame needed
                take_one_token(token, *macro, kept.front());
                break;
            }
            push(*macro, token, kept.data(), kept.data() + kept.size(), {}, false);
        } else {
            push(*macro, token, macro->body.data(), macro->body.data() + macro->body.size(), {}, true);
        }
    }
    if (pending != 0) {
        if (token.taint == 0) token.taint = pending;
        pending = 0;
    }
    if (recording != nullptr && recorded.size() <= longest_kept) recorded.push_back(token);
}

// The arguments of a call, after its "(", up to its ")".
void Expander::arguments(const Macro& macro, const Token& name, std::vector<std::vector<Token>>& into) {
    std::size_t used = 1;  // the buffers of earlier calls are reused
    if (into.empty()) into.emplace_back();
    into[0].clear();
    int depth = 0;
    for (;;) {
        Token token;
        raw(token);
        if (token.kind == TokenKind::end)
            fail(name, "the arguments of macro " + quoted(name.text()) + " are never closed: no \")\"");
        if (token.is("(")) {
            ++depth;
        } else if (token.is(")")) {
            if (depth == 0) break;
            --depth;
        } else if (token.is(",") && depth == 0 && !(macro.variadic && used == macro.params.size())) {
            if (used == into.size()) into.emplace_back();
            into[used++].clear();
            continue;
        }
        into[used - 1].push_back(token);
        if (nesting > 0) count(1, name);  // a copy of tokens that an outer call holds too
    }
    into.resize(used);
    const std::size_t wanted = macro.params.size();
    if (wanted == 0 && into.size() == 1 && into[0].empty()) into.clear();
    if (macro.variadic && into.size() + 1 == wanted) into.emplace_back();
    if (into.size() != wanted)
        fail(name, "macro " + quoted(name.text()) + " takes " + std::to_string(wanted) + " argument" +
                       (wanted == 1 ? "" : "s") + ", given " + std::to_string(into.size()));
}

std::vector<Token> Expander::expand_argument(const std::vector<Token>& arg) {
    if (nesting >= deepest_arguments)
        fail(arg.empty() ? Token{} : arg.front(),
             "macro arguments nested more than " + std::to_string(deepest_arguments) + " deep");
    ListExpander inner(table, shown, nesting + 1, arg);
    std::vector<Token> out;
    for (Token token; inner.next(token), token.kind != TokenKind::end;) out.push_back(token);
    return out;
}

// `right` pasted onto `left`, the last token made. Along a chain, a ## b ## c, the text
// grows in `joining` and is kept once, at the chain's end: each step costs its right
// side, not the whole text again.
void Expander::paste_onto(Token& left, const Token& right, Joining& joining) {
    if (!joining.open) {
        joining.text.assign(left.text());
        joining.open = true;
    }
    std::string& text = joining.text;
    made_text(text.size() + right.size, left);
    if (!continues_token(left.kind, text, right.text())) {
        const std::string whole = text + std::string(right.text());
        bool valid = false;
        if (whole == "##" || whole == "#") {  // which the lexer would take for a preprocessor line
            left.kind = TokenKind::punctuator;
            valid = true;
        } else if (!whole.empty() && whole[0] != '#' && whole.substr(0, 2) != "/*") {  // not a comment's start
            Lexer lexer(whole.data(), whole.data() + whole.size(), shown, left.line);
            const Token token = lexer.next();
            valid = token.kind != TokenKind::end && token.size == whole.size();
            left.kind = token.kind;
        }
        if (!valid)
            fail(left, "pasting " + quoted(text) + " and " + quoted(right.text()) + " does not give a valid token");
    }
    text.append(right.text());
    left.painted = false;
    if (left.taint == 0) left.taint = right.taint;
}

void Expander::end_paste(Token& left, Joining& joining) {
    if (!joining.open) return;
    const std::string_view kept = table.keep(std::move(joining.text));
    joining.text.clear();
    joining.open = false;
    left.begin = kept.data();
    left.size = static_cast<std::uint32_t>(kept.size());
}

Token Expander::stringized(const std::vector<Token>& arg, const Token& where) {
    std::uint64_t size = 2;
    for (const Token& token : arg) size += 2 * std::uint64_t{token.size} + 1;
    made_text(size, where);
    std::string text = "\"";
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (i > 0 && arg[i - 1].begin + arg[i - 1].size != arg[i].begin) text += ' ';
        const bool quoted_token = arg[i].kind == TokenKind::string || arg[i].kind == TokenKind::character;
        for (const char c : arg[i].text()) {
            if (quoted_token && (c == '"' || c == '\\')) text += '\\';
            text += c;
        }
    }
    text += '"';
    const std::string_view kept = table.keep(std::move(text));
    Token made = where;
    made.kind = TokenKind::string;
    made.begin = kept.data();
    made.size = static_cast<std::uint32_t>(kept.size());
    for (const Token& token : arg)
        if (made.taint == 0) made.taint = token.taint;
    return made;
}

std::vector<Token> Expander::substitute(const Macro& macro, const Token& name,
                                        const std::vector<std::vector<Token>>& args) {
    std::vector<Token> out;
    if (!spare.empty()) {
        out = std::move(spare.back());
        spare.pop_back();
        out.clear();
    }
    if (expanded.size() < args.size()) expanded.resize(args.size());
    ready.assign(args.size(), 0);
    substitute_range(macro, 0, macro.body.size(), name, args, out);
    return out;
}

// The body's tokens [from, to) with the arguments put in: each operand of ## as
// written, every other parameter expanded, # making a string.
void Expander::substitute_range(const Macro& macro, std::size_t from, std::size_t to, const Token& name,
                                const std::vector<std::vector<Token>>& args, std::vector<Token>& out) {
    const std::vector<Token>& body = macro.body;
    const std::vector<std::int32_t>& role = macro.role;
    // The ")" of the __VA_OPT__( whose contents start at `start`.
    const auto closing = [&](std::size_t start) {
        std::size_t close = start;
        for (int depth = 1; close < to; ++close) {
            depth += body[close].is("(") ? 1 : body[close].is(")") ? -1 : 0;
            if (depth == 0) break;
        }
        return close;
    };
    // One operand at `i`, into `into`; returns the index after it.
    const auto operand = [&](std::size_t i, bool as_written, std::vector<Token>& into) -> std::size_t {
        if (role[i] == stringize) {
            into.push_back(stringized(args[static_cast<std::size_t>(role[i + 1])], body[i]));
            return i + 2;
        }
        if (role[i] >= 0) {
            const auto p = static_cast<std::size_t>(role[i]);
            if (!as_written && ready[p] == 0) {
                // An argument without a macro's name is its own expansion.
                const bool plain_argument = std::none_of(args[p].begin(), args[p].end(), [&](const Token& token) {
                    return token.kind == TokenKind::identifier && !token.painted &&
                           (table.macros.count(token.text()) != 0 || table.uncertain.count(token.text()) != 0);
                });
                ready[p] = plain_argument ? 1 : 2;
                if (!plain_argument) expanded[p] = expand_argument(args[p]);
            }
            const std::vector<Token>& tokens = as_written || ready[p] == 1 ? args[p] : expanded[p];
            into.insert(into.end(), tokens.begin(), tokens.end());
            return i + 1;
        }
        if (role[i] == va_opt) {
            const std::size_t close = closing(i + 2);
            if (!args.back().empty()) substitute_range(macro, i + 2, close, name, args, into);
            return close + 1;
        }
        into.push_back(body[i]);
        return i + 1;
    };
    bool left_empty = from != 0;  // the last operand was empty: a placemarker, which ## joins to nothing
    std::vector<Token> right;
    Joining joining;  // of out.back(), while a chain of ## makes it
    for (std::size_t i = from; i < to;) {
        const std::size_t size_before = out.size();
        if (role[i] == paste) {
            right.clear();
            i = operand(i + 1, true, right);
            if (left_empty) {
                out.insert(out.end(), right.begin(), right.end());
                left_empty = right.empty();
            } else if (!right.empty()) {
                paste_onto(out.back(), right.front(), joining);
                if (right.size() > 1) end_paste(out.back(), joining);  // the chain goes on from right's last
                out.insert(out.end(), right.begin() + 1, right.end());
            }
            count(out.size() - size_before, name);  // as they are made, not once the whole is built
            continue;
        }
        if (!out.empty()) end_paste(out.back(), joining);
        // Only a parameter's operand depends on it, and a parameter is one token.
        const bool before_paste = i + 1 < to && role[i + 1] == paste;
        i = operand(i, before_paste, out);
        left_empty = out.size() == size_before;
        count(out.size() - size_before, name);
    }
    if (!out.empty()) end_paste(out.back(), joining);
}

// Macros and preprocessor lines for the C reader.
#include "preprocessor.hpp"

namespace {

bool same_tokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text() != b[i].text()) return false;
    return true;
}

bool is_conditional(std::string_view name) {
    return name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" || name == "endif" ||
           name == "elifdef" || name == "elifndef";
}

}  // namespace

Preprocessor::Preprocessor(Lexer& lexer) : lexer(lexer) {
    fetch();
}

const Macro* Preprocessor::macro(std::string_view name) const {
    const auto found = macros.find(name);
    return found == macros.end() ? nullptr : &found->second;
}

void Preprocessor::fetch() {
    Token& token = current;
    for (;;) {
        if (!expansions.empty()) {
            Expansion& top = expansions.back();
            if (top.next == top.macro->body.size()) {
                top.macro->expanding = false;
                expansions.pop_back();
                continue;
            }
            token = top.macro->body[top.next++];
            token.line = top.line;
        } else {
            lexer.next(token);
            if (token.kind == TokenKind::directive) {
                directive(Token(token));
                continue;
            }
        }
        if (token.kind != TokenKind::identifier || macros.empty()) return;
        const auto found = macros.find(token.text());
        if (found == macros.end()) return;
        Macro& named = found->second;
        // What C would not expand, or what the reader cannot, stays a name: where a
        // value is wanted, the evaluator says why it is not one.
        if (named.function_like || named.conflicting || named.expanding) return;
        named.expanding = true;
        expansions.push_back({&named, 0, token.line});
    }
}

void Preprocessor::directive(const Token& line) {
    Lexer rest(line.begin, line.begin + line.size, lexer.shown, line.line);
    const Token name = rest.next();
    if (name.kind != TokenKind::identifier) return;  // "#" alone, or a line marker "# 12"
    const std::string_view word = name.text();
    if (reading != nullptr && (is_conditional(word) || word == "include"))
        c_error(lexer.shown, line.line,
                "#" + std::string(word) + " inside the initializer of \"" + *reading +
                    "\": its values depend on what the compiler is given; " + preprocess_first);
    if (word == "define") {
        const Token defined = rest.next();
        if (defined.kind != TokenKind::identifier) c_error(lexer.shown, line.line, "#define without a name");
        const char* after = defined.begin + defined.size;
        define(rest, defined, after < line.begin + line.size && *after == '(');
    } else if (word == "undef") {
        const Token undefined = rest.next();
        macros.erase(undefined.text());
    }
}

void Preprocessor::define(Lexer& rest, const Token& name, bool function_like) {
    Macro defined;
    defined.function_like = function_like;
    for (Token token = rest.next(); token.kind != TokenKind::end; token = rest.next()) defined.body.push_back(token);
    const auto [found, added] = macros.try_emplace(name.text(), defined);
    if (!added && (found->second.function_like != function_like || !same_tokens(found->second.body, defined.body)))
        found->second.conflicting = true;
}

TokenList::TokenList(const std::vector<Token>& tokens, const TokenSource& from) : tokens(tokens), from(from) {
    end.line = tokens.empty() ? 0 : tokens.back().line;
}

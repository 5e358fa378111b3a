// C source: a function's body, walked for the declarations it holds.
#include <algorithm>
#include <iterator>

#include "reader.hpp"
#include "words.hpp"

// A function's body, statement by statement: its declarations are the file's like
// any other (static const char frame[2][8] = {...} in a display routine); its other
// statements are skipped.
void CReader::function_body() {
    const Token open = in.take();
    int blocks = 1;
    int depth = 0;  // of "(" and "["
    std::vector<Token> head;
    bool cut = false;  // a statement longer than a declaration may be: only its first tokens kept
    for (;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) never_closed(open, next);
        if (depth == 0 && next.is("}")) {
            in.take();
            if (--blocks == 0) return;
            head.clear();
            cut = false;
        } else if (depth == 0 && next.is("{")) {
            if (is_aggregate(head)) {
                declaration(std::move(head));  // a structure defined inside, and its variables
            } else {
                in.take();
                ++blocks;
            }
            head.clear();
            cut = false;
        } else if (depth == 0 && (next.is(";") || next.is(":"))) {  // a statement's end, or a label
            in.take();
            head.clear();
            cut = false;
        } else if (depth == 0 && (next.is("=") || next.is(","))) {
            // A declaration has its type before its name: "static const uint8_t t[]",
            // not "t[i]" or "p->x[2]" or "return".
            const Declarator declared = head.empty() ? Declarator{} : analyse(head);
            bool is_declaration = !head.empty() && head[0].kind == TokenKind::identifier &&
                                  !among(head[0].text(), statement_words) && !declared.specifiers.empty();
            for (const Token& word : declared.specifiers)
                is_declaration = is_declaration &&
                                 (word.kind == TokenKind::identifier || word.is("*") || word.is("&") || word.is("::"));
            if (is_declaration && cut) too_long(head);  // its tokens past the bound are gone
            if (is_declaration) {
                declaration(std::move(head));
            } else {
                skip_initializer();
                if (in.peek().is(",") || in.peek().is(";")) in.take();
            }
            head.clear();
            cut = false;
        } else {
            nest(next, depth);
            const Token token = in.take();
            if (head.size() < most_tokens) {
                head.push_back(token);
            } else {
                cut = true;
            }
        }
    }
}

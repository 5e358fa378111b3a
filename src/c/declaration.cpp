// Declarators: where the name is, what surrounds it, and what goes with the type.
#include "declaration.hpp"

#include "words.hpp"

namespace {

// The index after the group that opens at `open` ("(" or "["), or the end.
std::size_t after_group(const std::vector<Token>& head, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < head.size(); ++i) {
        if (head[i].is("(") || head[i].is("[")) ++depth;
        if ((head[i].is(")") || head[i].is("]")) && --depth == 0) return i + 1;
    }
    return head.size();
}

// Where the attribute that starts at `i` ends: __attribute__((...)), __declspec(...),
// alignas(...), asm(...) or [[...]]. `i` when none starts there.
std::size_t attribute_end(const std::vector<Token>& head, std::size_t i) {
    if (i + 1 >= head.size()) return i;
    const Token& token = head[i];
    const Token& next = head[i + 1];
    if (token.kind == TokenKind::identifier && next.is("(")) {
        if (among(token.text(), attribute_words)) return after_group(head, i + 1);
    } else if (token.is("[") && next.is("[")) {
        return after_group(head, i);
    }
    return i;
}

// Removes the attributes: they say nothing about the values.
void strip_attributes(std::vector<Token>& head) {
    std::size_t i = 0;
    while (i < head.size() && attribute_end(head, i) == i) ++i;
    if (i == head.size()) return;  // the usual case: none, and nothing copied
    std::vector<Token> kept(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(i));
    while (i < head.size()) {
        const std::size_t end = attribute_end(head, i);
        if (end == i) {
            kept.push_back(head[i++]);
        } else {
            i = end;
        }
    }
    head.swap(kept);
}

std::string joined(const std::vector<Token>& head, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += head[i].text();
    return text;
}

}  // namespace

Declarator analyse(std::vector<Token> head) {
    strip_attributes(head);
    Declarator result;
    for (const Token& token : head) result.is_typedef = result.is_typedef || token.is_word("typedef");
    std::size_t bracket = 0;
    while (bracket < head.size() && !head[bracket].is("[")) ++bracket;
    std::size_t name_end = bracket;  // after the name
    if (bracket == head.size()) {
        // No dimension: the name is the last identifier (of a typedef, say), or the
        // last one in "(*name)" or "(* const name)" of a pointer to a function.
        name_end = 0;
        for (std::size_t i = 0; i < head.size(); ++i) {
            if (head[i].is("(")) {
                if (i + 1 < head.size() && head[i + 1].is("*"))
                    for (std::size_t at = i + 2; at < head.size() && head[at].kind == TokenKind::identifier; ++at)
                        name_end = at + 1;
                break;
            }
            if (head[i].kind == TokenKind::identifier) name_end = i + 1;
        }
        if (name_end == 0) return result;
    } else {
        result.is_array = true;
    }
    if (name_end >= 2 && head[name_end - 1].is(")") && head[name_end - 2].kind == TokenKind::identifier) {
        result.is_array = false;  // "(*p)[4]", a pointer to an array: named (a member counts), not an array
        --name_end;
    } else if (name_end == 0 || head[name_end - 1].kind != TokenKind::identifier) {
        result.is_array = false;
        return result;
    }
    // A qualified name, Com::shiftTable8 or ::table.
    std::size_t name_begin = name_end - 1;
    while (name_begin >= 1 && head[name_begin - 1].is("::")) {
        name_begin -= name_begin >= 2 && head[name_begin - 2].kind == TokenKind::identifier ? 2 : 1;
    }
    result.name = joined(head, name_begin, name_end);
    result.short_name = std::string(head[name_end - 1].text());
    result.line = head[name_end - 1].line;
    for (std::size_t i = name_end; result.is_array && i < head.size() && head[i].is("[");) {
        const std::size_t close = after_group(head, i);
        result.dims.emplace_back(head.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                 head.begin() + static_cast<std::ptrdiff_t>(close > i + 1 ? close - 1 : i + 1));
        i = close;
    }
    // The words before the name, without a wrapping macro's name and parentheses.
    for (std::size_t i = 0; i < name_begin; ++i) {
        const Token& token = head[i];
        const bool macro_name = token.kind == TokenKind::identifier && i + 1 < name_begin && head[i + 1].is("(");
        if (!macro_name && !token.is("(") && !token.is(")")) result.specifiers.push_back(token);
    }
    // A further declarator shares the words before this one's "*", "&" and "(", and
    // the qualifiers after a "*" are the pointer's: "* const", "* volatile".
    std::size_t shared = name_begin;
    for (std::size_t at = name_begin;;) {
        while (at > 0 && head[at - 1].kind == TokenKind::identifier) --at;
        if (at == 0 || !(head[at - 1].is("*") || head[at - 1].is("&") || head[at - 1].is("("))) break;
        shared = --at;
    }
    result.shared.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(shared));
    return result;
}

// Element types from a declaration's words, with the sizes a compiler for AVR gives.
#include "types.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "words.hpp"

namespace {

// The type names of <stdint.h>, Arduino and avr-libc's <avr/pgmspace.h>.
const std::map<std::string, Scalar, std::less<>>& library_types() {
    // Built at the first call and kept for later ones; std::less<> lets find and count take a
    // string_view without building a string.
    static const std::map<std::string, Scalar, std::less<>> types = {
        {"uint8_t", {1, false}},       {"int8_t", {1, true}},         {"byte", {1, false}},
        {"boolean", {1, false, true}}, {"prog_char", {1, false}},     {"prog_uchar", {1, false}},
        {"prog_int8_t", {1, true}},    {"prog_uint8_t", {1, false}},  {"uint16_t", {2, false}},
        {"int16_t", {2, true}},        {"word", {2, false}},          {"prog_int16_t", {2, true}},
        {"prog_uint16_t", {2, false}}, {"uint32_t", {4, false}},      {"int32_t", {4, true}},
        {"prog_int32_t", {4, true}},   {"prog_uint32_t", {4, false}}, {"uint64_t", {8, false}},
        {"int64_t", {8, true}},        {"prog_int64_t", {8, true}},   {"prog_uint64_t", {8, false}},
    };
    return types;
}

// The type that words such as "unsigned", "long", "char" make together.
ElementType from_words(const std::map<std::string_view, int>& count, std::string name, unsigned int_bytes) {
    // Returns how often a word occurred, not just whether it did: "long long" and "long" differ in
    // nothing else.
    const auto has = [&](const char* word) {
        const auto found = count.find(word);
        return found == count.end() ? 0 : found->second;
    };
    ElementType type;
    type.name = std::move(name);
    // Comes before the integer words, so that "long double" is floating and not a 4-byte integer.
    if (has("float") || has("double")) {
        type.kind = ElementKind::floating;
    } else if (has("void")) {
        type.kind = ElementKind::none;
    } else {
        type.kind = ElementKind::integer;
        const bool is_unsigned = has("unsigned") != 0;
        if (has("bool") || has("_Bool")) {
            type.scalar = {1, false, true};
        } else if (has("char")) {
            type.scalar = {1, has("signed") != 0};  // plain char is unsigned, as on IAR
        } else if (has("long") >= 2) {
            // Two must be tested before one, as a single "long" would match both. The word "int"
            // decides nothing: "unsigned long int" and "unsigned long" both give 4 bytes,
            // unsigned.
            type.scalar = {8, !is_unsigned};
        } else if (has("long")) {
            type.scalar = {4, !is_unsigned};
        } else if (has("short")) {
            type.scalar = {2, !is_unsigned};
        } else {
            type.scalar = {int_bytes, !is_unsigned};  // int, signed, unsigned
        }
    }
    return type;
}

// Whether an unknown word reads as a type's name (i32, glyph_t) rather than an
// attribute macro beside it (FL_PROGMEM), which is written in capitals.
bool names_a_type(std::string_view word) {
    // One lowercase letter is enough, so a mixed name such as Glyph counts as a type's name too.
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::string kind_words(const ElementType& type) {
    const std::string name = unquoted(type.name);
    switch (type.kind) {
        case ElementKind::floating:
            return "floating values (" + name + ")";
        case ElementKind::pointer:
            return "pointers";
        case ElementKind::aggregate:
            return "structures (" + name + ")";
        case ElementKind::none:
            return type.name.empty() ? "elements of no type" : "elements of type " + name;
        // Covers both integer and unknown.
        default:
            return "integers";
    }
}

// Null means no such typedef. The pointer leads into the map: adding other names leaves it valid,
// and adding the same name again changes what it shows.
const ElementType* TypeNames::named(std::string_view name) const {
    const auto found = typedefs.find(name);
    return found == typedefs.end() ? nullptr : &found->second;
}

// Of the qualifiers just const and volatile count here, so a parenthesis that starts with static
// or PROGMEM does not read as a cast.
bool TypeNames::starts_type(const Token& token) const {
    if (token.kind != TokenKind::identifier) return false;
    const std::string_view word = token.text();
    return among(word, type_words) || word == "const" || word == "volatile" || named(word) != nullptr ||
           library_types().count(word) != 0;
}

// Walks the specifiers once, gathering three candidates (a named type, counted type words, an
// unknown word), and chooses between them after the loop. A struct, union, class or enum ends the
// walk early.
ElementType TypeNames::element_type(const std::vector<Token>& specifiers) const {
    std::map<std::string_view, int> count;
    std::string words;                   // the type words as written
    std::optional<ElementType> by_name;  // a typedef name's type
    std::string_view unknown;
    bool pointer = false;
    // Needs its own pass: the star follows the words it applies to, and a tagged type returns from
    // the loop below before reaching it.
    for (const Token& token : specifiers) pointer = pointer || token.is("*") || token.is("&");
    for (std::size_t i = 0; i < specifiers.size(); ++i) {
        const Token& token = specifiers[i];
        const Token* after = i + 1 < specifiers.size() ? &specifiers[i + 1] : nullptr;
        if (token.kind != TokenKind::identifier) continue;
        const std::string_view word = token.text();
        // A word before "::" is a namespace, so "std::uint8_t" is decided by its last word alone.
        if (is_qualifier(word) || (after != nullptr && after->is("::"))) continue;  // std::uint8_t
        if (word == "struct" || word == "union" || word == "class" || word == "enum") {
            ElementType tagged;
            tagged.kind = word == "enum" ? ElementKind::unknown : ElementKind::aggregate;
            tagged.name = std::string(word);
            if (after != nullptr && after->kind == TokenKind::identifier)
                tagged.name += " " + std::string(after->text());
            // For "struct point *" the kind becomes pointer while the name stays "struct point".
            if (pointer) tagged.kind = ElementKind::pointer;
            return tagged;
        }
        if (among(word, type_words)) {
            ++count[word];
            words += (words.empty() ? "" : " ") + std::string(word);
        } else if (const ElementType* known = named(word); known != nullptr && !by_name && count.empty()) {
            // The file's typedefs are asked before the library's names, so its own typedef of
            // "byte" wins. The first named type is kept, and none is taken once a type word has
            // been counted.
            by_name = *known;
        } else if (const auto it = library_types().find(word);
                   it != library_types().end() && !by_name && count.empty()) {
            by_name = ElementType{ElementKind::integer, it->second, std::string(word), {}};
        } else if (unknown.empty() || !names_a_type(unknown) || names_a_type(word)) {
            // A word with lowercase letters replaces what is held; one in capitals replaces just
            // another in capitals. So FL_PROGMEM and glyph_t give glyph_t in either order.
            unknown = word;  // an attribute macro, or an element type the reader does not know
        }
    }
    ElementType type;
    if (by_name) {
        // A named type outranks counted words, and these outrank an unknown word. With none of the
        // three, the kind stays `none`.
        type = *by_name;
    } else if (!count.empty()) {
        type = from_words(count, words, int_size);
    } else if (!unknown.empty()) {
        type = {ElementKind::unknown, {}, std::string(unknown), {}};
    }
    // Changes the kind alone: the scalar and the name still describe what is pointed to.
    if (pointer) type.kind = ElementKind::pointer;
    return type;
}

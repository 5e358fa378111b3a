// The word tables of C and C++.
#include "words.hpp"

#include <algorithm>
#include <array>

namespace {

using namespace std::string_view_literals;

template <std::size_t size>
bool among(std::string_view word, const std::array<std::string_view, size>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool is_type_word(std::string_view word) {
    static constexpr std::array words = {"char"sv,     "short"sv,  "int"sv,   "long"sv,  "signed"sv,
                                         "unsigned"sv, "_Bool"sv,  "bool"sv,  "float"sv, "double"sv,
                                         "void"sv,     "struct"sv, "union"sv, "enum"sv,  "class"sv};
    return among(word, words);
}

bool is_arduino_type_word(std::string_view word) {
    static constexpr std::array words = {"byte"sv, "word"sv, "boolean"sv};
    return among(word, words);
}

bool is_qualifier(std::string_view word) {
    static constexpr std::array words = {
        "const"sv,    "volatile"sv,   "static"sv,       "extern"sv,       "register"sv,     "inline"sv,
        "__inline"sv, "__inline__"sv, "constexpr"sv,    "mutable"sv,      "thread_local"sv, "_Thread_local"sv,
        "restrict"sv, "__restrict"sv, "__restrict__"sv, "typedef"sv,      "auto"sv,         "PROGMEM"sv,
        "__flash"sv,  "__memx"sv,     "__hugeflash"sv,  "__farflash"sv,   "__nearflash"sv,  "__tinyflash"sv,
        "__eeprom"sv, "__no_init"sv,  "__root"sv,       "__far"sv,        "__near"sv,       "__huge"sv,
        "__tiny"sv,   "__const"sv,    "__volatile__"sv, "__extension__"sv};
    return among(word, words) || (word.size() == 8 && word.substr(0, 7) == "__flash");  // __flash1 to __flash5
}

bool is_attribute_word(std::string_view word) {
    static constexpr std::array words = {"__attribute__"sv, "__attribute"sv, "__declspec"sv, "alignas"sv,
                                         "_Alignas"sv,      "asm"sv,         "__asm"sv,      "__asm__"sv};
    return among(word, words);
}

bool is_pragma_word(std::string_view word) {
    return word == "_Pragma" || word == "__pragma";
}

bool is_statement_word(std::string_view word) {
    static constexpr std::array words = {"return"sv, "goto"sv,   "break"sv, "continue"sv, "case"sv, "default"sv,
                                         "if"sv,     "else"sv,   "while"sv, "do"sv,       "for"sv,  "switch"sv,
                                         "sizeof"sv, "delete"sv, "throw"sv, "typeid"sv,   "new"sv};
    return among(word, words);
}

bool is_c_keyword(std::string_view word) {
    static constexpr std::array words = {
        "alignas"sv,      "alignof"sv,  "auto"sv,          "bool"sv,      "break"sv,
        "case"sv,         "char"sv,     "const"sv,         "constexpr"sv, "continue"sv,
        "default"sv,      "do"sv,       "double"sv,        "else"sv,      "enum"sv,
        "extern"sv,       "false"sv,    "float"sv,         "for"sv,       "goto"sv,
        "if"sv,           "inline"sv,   "int"sv,           "long"sv,      "nullptr"sv,
        "register"sv,     "restrict"sv, "return"sv,        "short"sv,     "signed"sv,
        "sizeof"sv,       "static"sv,   "static_assert"sv, "struct"sv,    "switch"sv,
        "thread_local"sv, "true"sv,     "typedef"sv,       "typeof"sv,    "typeof_unqual"sv,
        "union"sv,        "unsigned"sv, "void"sv,          "volatile"sv,  "while"sv,
        "asm"sv};
    return among(word, words);
}

bool is_cpp_keyword(std::string_view word) {
    static constexpr std::array words = {
        "and"sv,       "and_eq"sv,       "bitand"sv,   "bitor"sv,     "catch"sv,    "char8_t"sv,
        "char16_t"sv,  "char32_t"sv,     "class"sv,    "compl"sv,     "concept"sv,  "consteval"sv,
        "constinit"sv, "const_cast"sv,   "co_await"sv, "co_return"sv, "co_yield"sv, "decltype"sv,
        "delete"sv,    "dynamic_cast"sv, "explicit"sv, "export"sv,    "friend"sv,   "mutable"sv,
        "namespace"sv, "new"sv,          "noexcept"sv, "not"sv,       "not_eq"sv,   "operator"sv,
        "or"sv,        "or_eq"sv,        "private"sv,  "protected"sv, "public"sv,   "reinterpret_cast"sv,
        "requires"sv,  "static_cast"sv,  "template"sv, "this"sv,      "throw"sv,    "try"sv,
        "typeid"sv,    "typename"sv,     "using"sv,    "virtual"sv,   "wchar_t"sv,  "xor"sv,
        "xor_eq"sv};
    return among(word, words);
}

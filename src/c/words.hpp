// The words of C and C++ that the C reader and the name check know, one table for
// each class of word.
#pragma once

#include <string_view>

// Words that make a type: char, unsigned, struct, ..., and C++'s class.
bool is_type_word(std::string_view word);
// Arduino's type names without "_t": byte, word, boolean.
bool is_arduino_type_word(std::string_view word);
// Words that say where or how an object is kept, not what it holds: const, static,
// PROGMEM, __flash, __hugeflash, ...
bool is_qualifier(std::string_view word);
// Words whose parenthesized group is an attribute of a declaration:
// __attribute__((...)), __declspec(...), alignas(...), asm(...).
bool is_attribute_word(std::string_view word);
// The pragma operators, _Pragma("...") and __pragma(...): not attributes, but no
// macro's call either.
bool is_pragma_word(std::string_view word);
// Words that begin a statement in a function's body, or an expression that is no
// declaration (sizeof, new, throw).
bool is_statement_word(std::string_view word);
// The keywords of C through C23 that do not start with an underscore and a capital
// (those are reserved anyway), and those that C++ adds: headers are included from both.
bool is_c_keyword(std::string_view word);
bool is_cpp_keyword(std::string_view word);

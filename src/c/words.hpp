// The words of C and C++ that the C reader and the name check know, one table for
// each class of word: its words between spaces.
#pragma once

#include <string_view>

// Whether `word` is one of the table `words`.
bool among(std::string_view word, std::string_view words);

// Words that make a type: char, unsigned, struct, ..., and C++'s class.
inline constexpr std::string_view type_words =
    " char short int long signed unsigned _Bool bool float double void struct union enum class ";
// Arduino's type names without "_t".
inline constexpr std::string_view arduino_type_words = " byte word boolean ";
// Words whose parenthesized group is an attribute of a declaration:
// __attribute__((...)), __declspec(...), alignas(...), asm(...).
inline constexpr std::string_view attribute_words =
    " __attribute__ __attribute __declspec alignas _Alignas asm __asm __asm__ ";
// The pragma operators, _Pragma("...") and __pragma(...): not attributes, but no
// macro's call either.
inline constexpr std::string_view pragma_words = " _Pragma __pragma ";
// Words that begin a statement in a function's body, or an expression that is no
// declaration (sizeof, new, throw).
inline constexpr std::string_view statement_words =
    " return goto break continue case default if else while do for switch sizeof delete throw "
    "typeid new ";
// Words that say where or how an object is kept, not what it holds: const, static,
// PROGMEM, __flash (and __flash1 to __flash5), __hugeflash, ...
bool is_qualifier(std::string_view word);
// The keywords of C through C23 that do not start with an underscore and a capital
// (those are reserved anyway), and those that C++ adds: headers are included from both.
bool is_c_keyword(std::string_view word);
bool is_cpp_keyword(std::string_view word);

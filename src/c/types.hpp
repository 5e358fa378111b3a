// The integer types of C on AVR as the C reader knows them (int 16 bits, long 32,
// long long 64, plain char unsigned as on IAR), the type names a file may use, and
// what a declaration's specifiers make of its elements.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"

// An element or cast type: its size and how it stores a value.
struct Scalar {
    unsigned bytes = 1;
    bool is_signed = false;
    bool is_bool = false;  // holds 0 or 1 only
};

enum class ElementKind { integer, unknown, floating, pointer, aggregate, none };

struct ElementType {
    ElementKind kind = ElementKind::none;
    Scalar scalar;
    std::string name;                 // as written ("unsigned char", "_smCharType")
    std::vector<std::uint64_t> dims;  // of a typedef that names an array type
    std::uint16_t taint = 0;          // of a typedef that an undecided conditional governs
};

// What an array of these elements holds, for messages: "pointers", "floating values".
std::string kind_words(const ElementType& type);

class TypeNames {
  public:
    // Whether `token` may begin a type name (as in a cast).
    bool starts_type(const Token& token) const;
    // The element type that these specifiers (qualifiers, attributes, type words) give;
    // `pointer` when a "*" is among them.
    ElementType element_type(const std::vector<Token>& specifiers) const;
    void add_typedef(const std::string& name, const ElementType& type) { typedefs[name] = type; }

  private:
    std::map<std::string, ElementType, std::less<>> typedefs;
    const ElementType* named(std::string_view name) const;
};

// The integer types of C on AVR as the C reader knows them (int 16 bits, or 32 for a
// file written for a host, long 32, long long 64, plain char unsigned as on IAR), the type names a file may use, and
// what a declaration's specifiers make of its elements.
#pragma once

#include <cstdint>
#include <map>
#include <numeric>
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

// An array declared earlier in the file, for sizeof: its elements and its dimensions.
struct DeclaredArray {
    ElementType type;
    std::vector<std::vector<Token>> dims;  // each dimension's tokens, empty for []
    std::uint64_t first = 0;               // the size of a [] dimension, once its initializer was read or counted
    std::uint64_t defined_at = 0;          // the line of its definition (with an initializer); 0: none yet
    // Each dimension's value once sizeof evaluated it (0: not yet), so that a size that
    // names earlier arrays costs their dimensions once, not once per mention.
    mutable std::vector<std::uint64_t> sizes;
};

// An enum constant of the file: its value, an int, and the undecided conditional it
// depends on (0: none).
struct Enumerator {
    std::uint64_t bits = 0;  // sign-extended to 64 bits
    std::uint16_t taint = 0;
    std::string outside;  // a value outside int's range, as a message shows it; refused where used
};

// The elements that these dimensions hold, a first 0 ("[]") counted as 1.
inline std::uint64_t elements(const std::vector<std::uint64_t>& dims) {
    return std::accumulate(dims.begin(), dims.end(), std::uint64_t{1},
                           [](std::uint64_t count, std::uint64_t size) { return count * (size == 0 ? 1 : size); });
}

// What an array of these elements holds, for messages: "pointers", "floating values".
std::string kind_words(const ElementType& type);

class TypeNames {
  public:
    // `int_bytes`: the size of int and unsigned, 2 on AVR (--int-size).
    explicit TypeNames(unsigned int_bytes = 2) : int_size(int_bytes) {}
    unsigned int_bytes() const { return int_size; }
    // Whether `token` may begin a type name (as in a cast).
    bool starts_type(const Token& token) const;
    // The element type that these specifiers (qualifiers, attributes, type words) give;
    // `pointer` when a "*" is among them.
    ElementType element_type(const std::vector<Token>& specifiers) const;
    void add_typedef(const std::string& name, const ElementType& type) { typedefs[name] = type; }
    // An array declared again (extern first, say) keeps where it was defined.
    DeclaredArray& add_array(const std::string& name, const ElementType& type,
                             const std::vector<std::vector<Token>>& dims) {
        DeclaredArray& array = arrays[name];
        array.type = type;
        array.dims = dims;
        array.sizes.clear();
        return array;
    }
    const DeclaredArray* declared_array(std::string_view name) const {
        const auto found = arrays.find(name);
        return found == arrays.end() ? nullptr : &found->second;
    }

    void add_enumerator(std::string_view name, const Enumerator& constant) {
        enumerators.insert_or_assign(std::string(name), constant);
    }
    const Enumerator* enumerator(std::string_view name) const {
        const auto found = enumerators.find(name);
        return found == enumerators.end() ? nullptr : &found->second;
    }

  private:
    unsigned int_size;
    std::map<std::string, ElementType, std::less<>> typedefs;
    std::map<std::string, Enumerator, std::less<>> enumerators;
    std::map<std::string, DeclaredArray, std::less<>> arrays;
    const ElementType* named(std::string_view name) const;
};

// An array's initializer, laid out as C lays it out: nested braces flattened in order,
// each braced part padded with zeros to its declared size, values that C takes
// without braces (brace elision) filling the elements in turn, strings for char
// arrays, and the whole padded to the declared size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hexroll.hpp"
#include "preprocessor.hpp"
#include "types.hpp"

struct Layout {
    std::vector<std::uint64_t> dims;  // the dimensions; a first 0 is "[]", sized by the initializer
    Scalar element;                   // with the size that the elements take
    bool big_endian = false;
    bool pasted = false;                           // a list without its declaration: no rows, so no inner braces
    std::string name;                              // the array as messages name it: "font"
    std::string type;                              // its element type as messages name it: "uint8_t"
    std::uint64_t most_bytes = ~std::uint64_t{0};  // the bytes the array may take
    std::string limit;                             // that limit, as a refusal ends with it
    const Token* opened = nullptr;                 // the list's "{", taken already (a pasted row's)
};

// Reads the initializer that starts at `in`'s next token: a braced list, or a string
// for a char array; for a pasted list, the values up to the end of the file too.
// Appends the array's bytes to `list`.
void read_initializer(Preprocessor& in, const TypeNames& types, const Layout& layout, ByteList& list);

// One declarator of a declaration, as the C reader needs it: the name, the
// dimensions, and the words that give the element type. The declarations of real
// tables carry attributes, memory macros and wrapping macros around the declarator
// (FLASH_STORAGE(uint8_t table[])); those are set aside here.
#pragma once

#include <string>
#include <vector>

#include "lexer.hpp"

struct Declarator {
    bool is_array = false;
    bool is_typedef = false;
    std::string name;        // as written: "Com::shiftTable8"
    std::string short_name;  // its last part: "shiftTable8"
    std::uint64_t line = 0;
    std::vector<std::vector<Token>> dims;  // each dimension's tokens, empty for []
    std::vector<Token> specifiers;         // the words before the name, without wrapping macros
    std::vector<Token> shared;             // the head before the declarator, which a further one shares
};

// `head` holds a declaration's tokens up to the "=", "," or ";" after a declarator.
Declarator analyse(std::vector<Token> head);

// The word tables of C and C++ that need more than a look-up, and the look-up.
#include "words.hpp"

// Looks a word up in tables that are single strings, their words parted by spaces. among takes a
// hit when a space stands on both sides, so a table must begin and end with a space or its outer
// words would not be found. The other functions pass it their own tables.
bool among(std::string_view word, std::string_view words) {
    if (word.empty()) return false;
    // A hit inside a longer word moves the search on by one character: "or" is first found at the
    // end of "bitor", refused there, and found later as a word.
    for (std::size_t at = words.find(word); at != std::string_view::npos; at = words.find(word, at + 1))
        if (at > 0 && at + word.size() < words.size() && words[at - 1] == ' ' && words[at + word.size()] == ' ')
            return true;
    return false;
}

// Plain __flash is in the table; the length test adds one character to it, so __flash1 matches and
// __flash_x does not.
bool is_qualifier(std::string_view word) {
    return among(word,
                 " const volatile static extern register inline __inline __inline__ constexpr mutable "
                 "thread_local _Thread_local restrict __restrict __restrict__ typedef auto PROGMEM __flash __memx "
                 "__hugeflash __farflash __nearflash __tinyflash __eeprom __no_init __root __far __near __huge "
                 "__tiny __const __volatile__ __extension__ ") ||
           (word.size() == 8 && word.substr(0, 7) == "__flash");  // __flash1 to __flash5
}

bool is_c_keyword(std::string_view word) {
    return among(word,
                 " alignas alignof auto bool break case char const constexpr continue default do double else "
                 "enum extern false float for goto if inline int long nullptr register restrict return short "
                 "signed sizeof static static_assert struct switch thread_local true typedef typeof "
                 "typeof_unqual union unsigned void volatile while asm ");
}

// Holds none of C's keywords, so a caller that cares about both languages must ask is_c_keyword as
// well, as name_problem does.
bool is_cpp_keyword(std::string_view word) {
    return among(word,
                 " and and_eq bitand bitor catch char8_t char16_t char32_t class compl concept consteval "
                 "constinit const_cast co_await co_return co_yield decltype delete dynamic_cast explicit export "
                 "friend mutable namespace new noexcept not not_eq operator or or_eq private protected public "
                 "reinterpret_cast requires static_cast template this throw try typeid typename using virtual "
                 "wchar_t xor xor_eq ");
}

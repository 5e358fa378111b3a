// The element types the output array may have (--type), in one table: what the
// command line takes, what --type auto resolves a C array's declared type to, and
// what the writer declares and how it writes each value.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

struct ValueType {
    const char* name;  // as C writes it and --type takes it
    unsigned size;     // bytes a value
    bool is_signed;
    bool stdint;  // declared in <stdint.h>
};

// char first: the default, every byte a value as the output has always written it
// (IAR's plain char is unsigned).
inline constexpr std::array<ValueType, 11> value_types = {{
    {"char", 1, false, false},
    {"unsigned char", 1, false, false},
    {"signed char", 1, true, false},
    {"uint8_t", 1, false, true},
    {"int8_t", 1, true, true},
    {"uint16_t", 2, false, true},
    {"int16_t", 2, true, true},
    {"uint32_t", 4, false, true},
    {"int32_t", 4, true, true},
    {"uint64_t", 8, false, true},
    {"int64_t", 8, true, true},
}};

inline constexpr const ValueType* plain_char = value_types.data();

// The type --type names; nullptr: none of these.
inline const ValueType* find_value_type(std::string_view name) {
    const auto* const found =
        std::find_if(value_types.begin(), value_types.end(), [&](const ValueType& type) { return name == type.name; });
    return found == value_types.end() ? nullptr : found;
}

// A declared integer type as one of these: its own name where it is one, else the
// <stdint.h> type of its size and sign (unsigned short is uint16_t, a typedef of long
// int32_t); nullptr: no integer type of that size.
inline const ValueType* value_type_of(std::string_view name, unsigned size, bool is_signed) {
    if (const ValueType* named = find_value_type(name)) return named;
    const auto* const found = std::find_if(value_types.begin(), value_types.end(), [&](const ValueType& type) {
        return type.stdint && type.size == size && type.is_signed == is_signed;
    });
    return found == value_types.end() ? nullptr : found;
}

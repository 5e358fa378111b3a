// The flash memories an array may be placed in (--memory), with what each holds: the
// one table that the command line, the size check and the C reader read.
#pragma once

#include <cstdint>
#include <string>

// A memory attribute of IAR's C/C++ compiler for AVR.
struct Memory {
    const char* name;       // as --memory takes it: "farflash"
    const char* attribute;  // as the source declares it: "__farflash"
    std::uint64_t most;     // the largest object it holds, in bytes
    // Where the compiler's reference guide gives two limits, the smaller (past which
    // an array only warns) and the warning; 0 and nullptr where it gives one.
    std::uint64_t doubtful_past;
    const char* doubt;
};

// The memory --memory names; nullptr for a word that names none.
const Memory* memory_named(const std::string& name);
// The memory the source declares without --memory.
const Memory& default_memory();

// The largest array hexroll makes, in bytes (16 MiB): AVR's far reads (RAMPZ:Z) reach
// that far, more than any AVR's memory. It bounds a declared size without --memory,
// the span of a firmware image, and avr-gcc's flash, which is the part's and so
// unknown to hexroll.
constexpr std::uint64_t largest_declared_array = std::uint64_t{1} << 24;

struct Warnings;
// Refuses an array of `count` bytes too large for `memory` (nullptr: not given), before
// anything is written. Without --memory, too large for __hugeflash is only a warning:
// the output stays what it always was, for callers who convert large inputs for other
// uses. `input` is the input as messages show it, `name` the array's.
void check_flash_size(const Memory* memory, const std::string& input, const std::string& name, std::uint64_t count,
                      Warnings& warnings, bool strict);
// The most values a reader holds for a run with `memory` (nullptr: not given) for
// `gcc`, past which the input can only be refused: no bound where a large array only
// warns. It is twice the largest array hexroll makes, which every memory and avr-gcc
// refuse, so that the size check just past their limits still names the exact size. `start`: the values
// --range drops first.
std::uint64_t most_values(const Memory* memory, bool gcc, std::uint64_t start);
// Refuses an input that holds more than options.most_values values.
[[noreturn]] void refuse_past_most(const std::string& input, const struct ReadOptions& options);
// The same for avr-gcc, which has no memory attributes.
void check_gcc_size(const std::string& input, const std::string& name, std::uint64_t count);

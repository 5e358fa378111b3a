// The flash memories and the size check against them.
#include "flash.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "hexroll.hpp"
#include "messages.hpp"

namespace {

// The largest object each memory holds, as IAR's C/C++ compiler reference guide for
// AVR gives them. For __farflash its table of memory attributes says 32 Kbytes and
// its description of the keyword 65,535 bytes: the larger is the limit, the smaller
// a warning. In rising order of size.
const std::array<Memory, 3> memories = {{
    {"flash", "__flash", 32'768, 0, nullptr},
    {"farflash", "__farflash", 65'535, 32'768,
     "the compiler's reference guide gives at most 32 Kbytes in its table of memory attributes, 65,535 bytes in its "
     "description of __farflash"},
    {"hugeflash", "__hugeflash", 8'388'608, 0, nullptr},
}};

// What a refusal for `memory` ends with: the larger memories that would hold `count`
// bytes, or that none would.
std::string room_for(const Memory& memory, std::uint64_t count) {
    std::string fits;
    bool larger = false;
    for (const Memory& other : memories) {
        if (other.most <= memory.most) continue;
        larger = true;
        if (count <= other.most) fits += (fits.empty() ? "" : " or ") + std::string(other.name);
    }
    if (!fits.empty()) return ": use " + option_word("memory") + " " + fits;
    return larger ? ", nor any other flash memory" : "";
}

}  // namespace

const Memory* memory_named(const std::string& name) {
    const auto* const found =
        std::find_if(memories.begin(), memories.end(), [&](const Memory& memory) { return name == memory.name; });
    return found != memories.end() ? found : nullptr;
}

const Memory& default_memory() {
    return memories.back();
}

void check_flash_size(const Memory* memory, const std::string& input, const std::string& name, std::uint64_t count,
                      Warnings& warnings, bool strict) {
    const std::string bytes = printable(name) + ": " + with_thousands(count) + " bytes";
    const Memory& declared = memory != nullptr ? *memory : default_memory();
    const std::string no_fit =
        bytes + " do not fit " + declared.attribute + " (at most " + with_thousands(declared.most) + ")";
    if (memory == nullptr) {
        if (count > declared.most) note_oddity(warnings, Oddity::memory_size, input, 0, no_fit, strict);
        return;
    }
    if (count > memory->most) throw std::invalid_argument(input + ": " + no_fit + room_for(*memory, count));
    if (memory->doubt != nullptr && count > memory->doubtful_past)
        note_oddity(warnings, Oddity::memory_size, input, 0,
                    bytes + " may not fit " + memory->attribute + ": " + memory->doubt + ": use " +
                        option_word("memory") + " " + default_memory().name + " to be safe",
                    strict);
}

std::uint64_t most_values(const Memory* memory, bool gcc, std::uint64_t start) {
    return memory != nullptr || gcc ? start + 2 * largest_declared_array : ~std::uint64_t{0};
}

void refuse_past_most(const std::string& input, const ReadOptions& options) {
    const std::string holder = options.memory != nullptr ? std::string(options.memory->attribute) : "AVR's flash";
    const std::uint64_t most = options.memory != nullptr ? options.memory->most : largest_declared_array;
    refuse(input, 0,
           "the input goes on past " + with_thousands(options.most_values) + " values, more than " + holder +
               " holds (at most " + with_thousands(most) + ")");
}

void check_gcc_size(const std::string& input, const std::string& name, std::uint64_t count) {
    if (count > largest_declared_array)
        throw std::invalid_argument(input + ": " + printable(name) + ": " + with_thousands(count) +
                                    " bytes do not fit AVR's flash (at most " + with_thousands(largest_declared_array) +
                                    ")");
}

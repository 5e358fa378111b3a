// Raw bytes as input: every byte is one value, as it stands.
#include "hexroll.hpp"

void read_binary(const std::string& name, ByteList& list) {
    InputFile in(name);
    constexpr std::size_t block_size = std::size_t{1} << 16;
    if (in.size > 0) list.reserve(static_cast<std::size_t>(in.size) + block_size);  // room for the last read
    auto& bytes = list.bytes;
    for (;;) {
        const std::size_t before = bytes.size();
        bytes.resize(before + block_size);
        const std::size_t got = in.read(reinterpret_cast<char*>(bytes.data() + before), block_size);
        bytes.resize(before + got);
        if (got < block_size) return;
    }
}

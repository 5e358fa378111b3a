// Raw bytes as input: every byte is one value, as it stands.
#include <algorithm>

#include "flash.hpp"
#include "hexroll.hpp"
#include "readers.hpp"

void read_binary(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& /*warnings*/) {
    ByteList& list = blob.list;
    constexpr std::size_t block_size = InputFile::block_size;
    if (in.size > 0)  // room for the last read
        list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(in.size, options.most_values)) + block_size);
    auto& bytes = list.bytes;
    // Each block is read straight into the list, grown by a block for it and cut back to what came.
    const auto grow = [&] {
        bytes.resize(bytes.size() + block_size);
        return reinterpret_cast<char*>(bytes.data() + bytes.size() - block_size);
    };
    const auto cut_back = [&](char* /*at*/, std::size_t got, bool /*first*/) {
        bytes.resize(bytes.size() - block_size + got);
        if (bytes.size() > options.most_values) refuse_past_most(in.name, options);
    };
    in.read_blocks(grow, cut_back);
}

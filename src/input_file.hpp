// input_file.cpp: an input by name, read in blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "hexroll.hpp"

// An input by name, "-" for standard input; closed when it goes out of scope.
struct InputFile {
    explicit InputFile(const std::string& input);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Fills `buffer` with up to `size` bytes, fewer only at the end; 0 at the end.
    std::size_t read(char* buffer, std::size_t want) const;

    // What the readers read at a time: a block stays in cache.
    static constexpr std::size_t block_size = std::size_t{1} << 16;
    // Reads the input block by block until one comes short, which is the end:
    // `place()` gives where the next block goes (room for block_size bytes), and
    // `take(at, got, first)` is handed what was read there.
    template <typename Place, typename Take>
    void read_blocks(Place place, Take take) const {
        for (bool first = true;; first = false) {
            char* const at = place();
            const std::size_t got = read(at, block_size);
            take(at, got, first);
            if (got < block_size) return;
        }
    }
    // The same into one block of its own, handed on as `take(begin, end, first)`. Under
    // AddressSanitizer the part of the block past what was read is off limits.
    template <typename Take>
    void for_each_block(Take take) const {
        // Not zero-filled: every byte is read into before it is looked at.
        const std::unique_ptr<unsigned char[]> block(new unsigned char[block_size]);
        const auto place = [&] {
            allow_access(block.get(), block_size);
            return reinterpret_cast<char*>(block.get());
        };
        read_blocks(place, [&](char* /*at*/, std::size_t got, bool first) {
            forbid_access(block.get() + got, block_size - got);  // nothing past what was read is looked at
            take(static_cast<const unsigned char*>(block.get()), block.get() + got, first);
        });
    }

    std::string name;             // as messages show it
    unsigned long long size = 0;  // a regular file's size; 0 when unknown
    int fd;
    bool opened = false;  // by name, and so closed here (it may get descriptor 0, were standard input closed)
};

// The length of a UTF-8 byte order mark at the start of `text`: 3, or 0 without one.
// Editors on Windows put one before text, which every text reader skips.
inline std::size_t utf8_mark_size(const void* text, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(text);
    return size >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf ? 3 : 0;
}

// Raw bytes as input: every byte is one value, as it stands.
#include <algorithm>
#include <string>

#include "flash.hpp"
#include "hex_digits.hpp"
#include "hexroll.hpp"
#include "listing_bytes.hpp"
#include "messages.hpp"
#include "readers.hpp"

namespace {

bool is_space(unsigned char c) {
    return listing::byte_class[c] == listing::space;
}

bool is_hex(unsigned char c) {
    return hex_value[c] != not_hex;
}

// What the start of the bytes plainly is, when it is text of another format that
// hexroll reads, with the option that reads it; empty otherwise. A text file may be
// meant as bytes (HTML, a script), so this only warns.
std::string other_format(const unsigned char* bytes, std::size_t size) {
    const std::size_t sample = std::min<std::size_t>(size, std::size_t{1} << 16);
    for (std::size_t i = 0; i < sample; ++i)
        if ((bytes[i] < 0x20 && !is_space(bytes[i])) || bytes[i] == 0x7f) return {};
    bool ihex = true;
    bool srec = true;
    bool plain = true;
    bool plain_pairs = true;  // every token an even number of digits
    std::size_t tokens = 0;
    std::size_t hex_digits = 0;
    CSigns c_source;
    for (std::size_t at = 0; at < sample;) {
        if (is_space(bytes[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < sample && !is_space(bytes[end])) ++end;
        if (end == sample && sample < size) break;  // cut off by the sample
        const std::string_view token(reinterpret_cast<const char*>(bytes + at), end - at);
        const bool rest_hex = std::all_of(token.begin() + std::min<std::size_t>(2, token.size()), token.end(),
                                          [](char c) { return is_hex(static_cast<unsigned char>(c)); });
        const std::string_view first = token.substr(0, 2);
        ihex = ihex && looks_like_ihex(first, token.size(), rest_hex);
        srec = srec && looks_like_srec(first, token.size(), rest_hex, "0123456789");
        plain = plain && looks_like_plain(first, rest_hex);
        plain_pairs = plain_pairs && token.size() % 2 == 0;
        hex_digits += token.size();
        c_source.token(bytes + at, token.size());
        ++tokens;
        at = end;
    }
    const std::string from = option_word("from") + " ";
    if (tokens == 0) return {};
    if (ihex) return "an Intel HEX image, here read as the bytes of its characters: read it with " + from + "ihex";
    if (srec) return "S-records, here read as the bytes of their characters: read them with " + from + "srec";
    if (plain && plain_pairs && hex_digits >= 16)
        return "plain hex digits, here read as the bytes of their characters: read them with " + from + "plain";
    if (c_source.plainly_c()) return "C source, here read as the bytes of its characters: read it with " + from + "c";
    return {};
}

}  // namespace

void read_binary(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings) {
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
    const std::string other = other_format(bytes.data(), bytes.size());
    if (!other.empty()) note_oddity(warnings, Oddity::other_format, shown_name(in.name), 0, other, options.strict);
}

// A picture as input (--from image): PNG, BMP or netpbm decoded, its size bounded before
// it is, then packed in the pixel format --pixels names.
#include "file_io.hpp"
#include "image_codec.hpp"
#include "readers.hpp"

namespace {

// The whole file, refused past the largest image file read.
std::vector<unsigned char> whole_file(const InputFile& in) {
    std::vector<unsigned char> data;
    const auto grow = [&] {
        // Checked before each growth, so the buffer passes the limit by one block at most, however
        // long the input runs.
        if (data.size() > largest_image_file)
            refuse(in.name, 0,
                   "an image file of more than " + with_thousands(largest_image_file >> 20) +
                       " MiB is larger than hexroll reads");
        data.resize(data.size() + InputFile::block_size);
        // Worked out after the resize, which may have moved the buffer: the new block is its last
        // 64 KiB.
        return reinterpret_cast<char*>(data.data() + data.size() - InputFile::block_size);
    };
    in.read_blocks(grow, [&](char* /*at*/, std::size_t got, bool /*first*/) {
        // Growth was by a whole block, so the part not read is cut off again: 70,000 bytes come as
        // 65,536, then 131,072 - 65,536 + 4,464.
        data.resize(data.size() - InputFile::block_size + got);
    });
    return data;
}

// The decoder's reason, as a message quotes it.
std::string reason(const std::string& failure) {
    return escaped(failure, {false, false, 200});
}

}  // namespace

void read_image(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& /*warnings*/) {
    if (!image_support())
        refuse(in.name, 0,
               "this hexroll was built without its image decoder (stb_image, Debian's libstb-dev), and reads no "
               "image");
    const std::vector<unsigned char> data = whole_file(in);
    // The signature alone decides here, so a file with a broken header is still reported as a
    // damaged image of its kind.
    const char* const kind = image_kind({reinterpret_cast<const char*>(data.data()), data.size()});
    if (kind == nullptr) refuse(in.name, 0, "this is not a PNG, BMP or netpbm image");
    const PixelOptions& pixels = options.pixels;
    if (pixels.format == nullptr)
        refuse(in.name, 0, "an image needs " + option_word("pixels") + " FORMAT: " + pixel_format_names());
    const ImageSize size = image_size(data.data(), data.size());
    if (!size.failure.empty()) refuse(in.name, 0, std::string("damaged ") + kind + " image: " + reason(size.failure));
    // The product is what counts, not either side: 4096 x 1024 just fits, 4097 x 1024 does not. It
    // has to come before decode_rgba, which makes four bytes for each pixel.
    if (size.width * size.height > largest_picture)
        refuse(in.name, 0,
               "an image of " + with_thousands(size.width) + " x " + with_thousands(size.height) +
                   " pixels is larger than the " + with_thousands(largest_picture) + " pixels hexroll reads");
    std::string failure;
    const std::vector<unsigned char> rgba = decode_rgba(data.data(), data.size(), failure);
    // A header can parse while the pixel data after it is cut short, so decoding may still fail
    // once the size is known.
    if (rgba.empty()) refuse(in.name, 0, std::string("damaged ") + kind + " image: " + reason(failure));
    ByteList& list = blob.list;
    // pack_pixels gets a bare pointer and cannot grow the list, so the list takes its full packed
    // length first.
    list.bytes.resize(pixels.format->size(size.width, size.height));
    pack_pixels(rgba.data(), size.width, size.height, pixels, list.bytes.data());
    blob.origin.picture = Picture{size.width, size.height, pixels.format};
}

bool starts_as_image(const std::string& name) {
    // Looking at the start uses up those bytes, and a pipe or standard input could not give them
    // again to the reader that follows.
    if (name == "-" || file_io::status_of(name).kind != file_io::Kind::regular) return false;
    try {
        const InputFile in(name);
        std::vector<char> start(InputFile::block_size);
        const std::size_t got = in.read(start.data(), start.size());
        // The header must parse within this first block, and `got` keeps the unread rest of the
        // buffer out of it. Without a decoder built in, the answer is false.
        return image_kind_with_header(reinterpret_cast<const unsigned char*>(start.data()), got) != nullptr;
    } catch (const std::exception&) {
        return false;  // the reader says why, as it would have
    }
}

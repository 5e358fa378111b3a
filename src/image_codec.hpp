// image_codec.cpp: PNG, BMP and netpbm decoded, and PNG encoded, from and to memory,
// over stb_image and stb_image_write where the build found them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What an image may be: at most this many pixels (2048 x 2048, or 8,192 x 512: more
// than any AVR's flash holds in any format), and a file of at most this many bytes.
constexpr std::size_t largest_picture = std::size_t{1} << 22;
constexpr std::size_t largest_image_file = std::size_t{32} << 20;

// Whether this build reads and writes images at all.
bool image_support();

// The kind of image `start` (the file's first bytes) begins as, by its signature: "PNG",
// "BMP", "netpbm", or nullptr for none.
const char* image_kind(std::string_view start);

// The kind of image `data` begins as, where its signature is one and its header
// parses (a listing that starts "P1 " or "BM" is no image); nullptr for none.
const char* image_kind_with_header(const unsigned char* data, std::size_t size);

// A picture's size, from its header alone; `failure` says why there is none.
struct ImageSize {
    std::size_t width = 0;
    std::size_t height = 0;
    std::string failure;  // empty: the size is known
};
ImageSize image_size(const unsigned char* data, std::size_t size);

// The picture decoded, 4 bytes (R, G, B, alpha) a pixel, rows top to bottom; empty,
// with `failure` set, when it does not decode.
std::vector<unsigned char> decode_rgba(const unsigned char* data, std::size_t size, std::string& failure);

// `rgb` (3 bytes a pixel) as a PNG file; empty when it could not be made.
std::vector<unsigned char> encode_png(const unsigned char* rgb, std::size_t width, std::size_t height);

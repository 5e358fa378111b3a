// The decoder and the encoder of images, compiled here once: stb_image, limited to PNG
// and BMP, read from memory (no stdio), its allocations bounded, and netpbm read here; stb_image_write
// for the preview's PNG. Without them (HEXROLL_IMAGES undefined) every call says so.
#include "image_codec.hpp"

#include <cstdlib>
#include <cstring>

namespace {

// No single allocation of the decoder passes this: the largest picture read at 16 bits
// a channel and 4 channels, with room for its filter bytes, or the largest file.
constexpr std::size_t largest_allocation = std::size_t{48} << 20;
static_assert(largest_picture * 8 + 65536 < largest_allocation && largest_image_file < largest_allocation);

}  // namespace

#ifdef HEXROLL_IMAGES

namespace {

void* bounded_malloc(std::size_t size) {
    return size > largest_allocation ? nullptr : std::malloc(size);
}
void* bounded_realloc(void* at, std::size_t size) {
    return size > largest_allocation ? nullptr : std::realloc(at, size);
}

}  // namespace

#define STBI_MALLOC(size) bounded_malloc(size)
#define STBI_REALLOC(at, size) bounded_realloc(at, size)
#define STBI_FREE(at) std::free(at)
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 65535
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBIW_MALLOC(size) std::malloc(size)
#define STBIW_REALLOC(at, size) std::realloc(at, size)
#define STBIW_FREE(at) std::free(at)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// GCC sees the library's context as maybe unset where it inlines it into the calls below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>
#include <stb_image_write.h>

bool image_support() {
    return true;
}

namespace {

// netpbm is read here: stb_image leaves PBM and the text forms out, and overruns its
// buffer on 16-bit binary ones. A header of whitespace-separated numbers (# starts a
// comment to the line's end), one whitespace, then the samples: numbers (P1 to P3),
// bytes (P5, P6; two, high byte first, past a maximum of 255), or for P4 8 pixels a
// byte, each row padded; in PBM, 1 is black.
struct Netpbm {
    const unsigned char* at;
    const unsigned char* end;
    bool number(std::size_t& value) {
        while (at < end && (std::strchr(" \t\r\n\v\f", *at) != nullptr || *at == '#')) {
            if (*at == '#')
                while (at < end && *at != '\n') ++at;
            else
                ++at;
        }
        if (at == end || *at < '0' || *at > '9') return false;
        value = 0;
        for (; at < end && *at >= '0' && *at <= '9'; ++at)
            if ((value = value * 10 + static_cast<std::size_t>(*at - '0')) > 65535) return false;
        return true;
    }
};

bool fail(ImageSize& image, const char* why) {
    image.failure = why;
    return false;
}

bool plain_netpbm(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6';
}

// The size (with `rgba` null) or the pixels of a netpbm file.
bool read_netpbm(const unsigned char* data, std::size_t size, ImageSize& image, std::vector<unsigned char>* rgba) {
    const char kind = static_cast<char>(data[1]);
    Netpbm in{data + 2, data + size};
    std::size_t top = 1;
    if (!in.number(image.width) || !in.number(image.height) || (kind != '1' && kind != '4' && !in.number(top)) ||
        image.width == 0 || image.height == 0 || top == 0) {
        return fail(image, "bad netpbm header");
    }
    if (rgba == nullptr) return true;
    if (image.width * image.height > largest_picture) {
        return fail(image, "too large");
    }
    rgba->assign(image.width * image.height * 4, 255);
    const bool bytes = kind >= '4';
    if (bytes) ++in.at;  // the one whitespace before the bytes
    const std::size_t channels = kind == '3' || kind == '6' ? 3 : 1;
    const std::size_t sample_size = top > 255 ? 2 : 1;
    const std::size_t row = kind == '4' ? (image.width + 7) / 8 : image.width * channels * sample_size;
    if (bytes && (in.at > in.end || static_cast<std::size_t>(in.end - in.at) < row * image.height)) {
        return fail(image, "file too short");
    }
    for (std::size_t i = 0; i < image.width * image.height; ++i) {
        unsigned char* const pixel = &(*rgba)[4 * i];
        std::size_t sample[3] = {0, 0, 0};
        if (kind == '4') {
            const std::size_t x = i % image.width;
            sample[0] = (in.at[i / image.width * row + x / 8] >> (7 - x % 8) & 1) != 0 ? 0 : 1;
        } else if (bytes) {
            for (std::size_t c = 0; c < channels; ++c) {
                const unsigned char* const at = in.at + (i * channels + c) * sample_size;
                sample[c] = sample_size == 2 ? static_cast<std::size_t>(at[0] << 8 | at[1]) : at[0];
                if (sample[c] > top) return fail(image, "bad sample");
            }
        } else {
            for (std::size_t c = 0; c < channels; ++c) {
                if (kind == '1') {  // digits need no space between them
                    while (in.at < in.end && *in.at != '0' && *in.at != '1') ++in.at;
                    if (in.at == in.end) return fail(image, "file too short");
                    sample[c] = *in.at++ == '1' ? 0 : 1;
                } else if (!in.number(sample[c]) || sample[c] > top) {
                    return fail(image, "bad sample");
                }
            }
        }
        if (channels == 1) sample[1] = sample[2] = sample[0];
        for (std::size_t c = 0; c < 3; ++c) pixel[c] = static_cast<unsigned char>((sample[c] * 255 + top / 2) / top);
    }
    return true;
}

}  // namespace

ImageSize image_size(const unsigned char* data, std::size_t size) {
    ImageSize result;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (plain_netpbm(data, size)) {
        read_netpbm(data, size, result, nullptr);
        return result;
    }
    if (size > static_cast<std::size_t>(INT32_MAX) ||
        stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) == 0) {
        const char* reason = stbi_failure_reason();
        result.failure = reason != nullptr ? reason : "unknown image type";
        return result;
    }
    // A BMP stored top down gives its height as negative here.
    result.width = static_cast<std::size_t>(width);
    result.height = static_cast<std::size_t>(height < 0 ? -static_cast<long long>(height) : height);
    return result;
}

std::vector<unsigned char> decode_rgba(const unsigned char* data, std::size_t size, std::string& failure) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (plain_netpbm(data, size)) {
        ImageSize image;
        std::vector<unsigned char> rgba;
        if (!read_netpbm(data, size, image, &rgba)) failure = image.failure;
        return failure.empty() ? rgba : std::vector<unsigned char>();
    }
    unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        failure = reason != nullptr ? reason : "it does not decode";
        return {};
    }
    std::vector<unsigned char> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return rgba;
}

std::vector<unsigned char> encode_png(const unsigned char* rgb, std::size_t width, std::size_t height) {
    std::vector<unsigned char> png;
    const auto append = [](void* context, void* data, int size) {
        auto* const out = static_cast<std::vector<unsigned char>*>(context);
        const auto* const bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    const int row = static_cast<int>(width * 3);
    if (stbi_write_png_to_func(append, &png, static_cast<int>(width), static_cast<int>(height), 3, rgb, row) == 0)
        return {};
    return png;
}

#else

bool image_support() {
    return false;
}

ImageSize image_size(const unsigned char* /*data*/, std::size_t /*size*/) {
    return {0, 0, "this hexroll was built without an image decoder"};
}

std::vector<unsigned char> decode_rgba(const unsigned char* /*data*/, std::size_t /*size*/, std::string& failure) {
    failure = "this hexroll was built without an image decoder";
    return {};
}

std::vector<unsigned char> encode_png(const unsigned char* /*rgb*/, std::size_t /*width*/, std::size_t /*height*/) {
    return {};
}

#endif

const char* image_kind(std::string_view start) {
    if (start.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "PNG";
    if (start.size() >= 14 && start.substr(0, 2) == "BM") return "BMP";
    const bool netpbm = start.size() >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '6' &&
                        std::strchr(" \t\r\n#", start[2]) != nullptr && start[2] != '\0';
    return netpbm ? "netpbm" : nullptr;
}

const char* image_kind_with_header(const unsigned char* data, std::size_t size) {
    const char* const kind = image_kind({reinterpret_cast<const char*>(data), size});
    return kind != nullptr && image_support() && image_size(data, size).failure.empty() ? kind : nullptr;
}

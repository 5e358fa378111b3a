// The pixel formats and the steps from a decoded picture to packed bytes, and back.
#include "pixels.hpp"

#include <algorithm>

namespace {

using Kind = PixelFormat::Kind;

// clang-format off
const std::array<PixelFormat, 8> formats = {{
    {Kind::mono, "mono", "1 bit per pixel, rows top to bottom, each row padded to a byte, most significant bit leftmost"},
    {Kind::mono_lsb, "mono-lsb", "1 bit per pixel, rows top to bottom, each row padded to a byte, least significant bit leftmost"},
    {Kind::mono_pages, "mono-pages", "1 bit per pixel, vertical bytes: pages of 8 rows top to bottom, columns left to right, least significant bit at the top"},
    {Kind::gray4, "gray4", "4 bits of grey per pixel, rows top to bottom, the left pixel in the high nibble, each row padded to a byte"},
    {Kind::rgb565, "rgb565", "16-bit colour R5 G6 B5, high byte first, rows top to bottom"},
    {Kind::rgb565le, "rgb565le", "16-bit colour R5 G6 B5, low byte first, rows top to bottom"},
    {Kind::rgb332, "rgb332", "8-bit colour R3 G3 B2, rows top to bottom"},
    {Kind::rgb888, "rgb888", "24-bit colour, bytes R G B, rows top to bottom"},
}};
// clang-format on

// A picture with its alpha blended over the background: 3 bytes a pixel.
std::vector<unsigned char> blended(const unsigned char* rgba, std::size_t pixels,
                                   const std::array<unsigned char, 3>& background) {
    std::vector<unsigned char> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        // The added 127 rounds the quotient to the nearest level. Alpha 255 gives back the pixel's
        // own channel and alpha 0 the background; 200 at alpha 128 over 0 gives 25727 / 255 = 100.
        const unsigned alpha = rgba[4 * i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            rgb[3 * i + c] =
                static_cast<unsigned char>((rgba[4 * i + c] * alpha + background[c] * (255 - alpha) + 127) / 255);
    }
    return rgb;
}

// ITU-R BT.601's weights in 16-bit fixed point (0.299, 0.587, 0.114: together 65536),
// rounded to the nearest level.
unsigned grey_of(const unsigned char* rgb) {
    // Because the weights sum to 65536, a pixel with equal channels keeps its value: 255 gives
    // 255, with no clamp needed. Pure red gives 5029493 >> 16 = 76.
    return (19595U * rgb[0] + 38470U * rgb[1] + 7471U * rgb[2] + 32768U) >> 16;
}

// Each pixel's level, 0 to `top` (1 for the one-bit formats, 15 for gray4): grey at or
// above the threshold is lit, or grey's high nibble; with --dither, each pixel's error
// spread to its neighbours (7/16 right, 3/16 below left, 5/16 below, 1/16 below right).
std::vector<unsigned char> levels(const std::vector<unsigned char>& rgb, std::size_t width, std::size_t height,
                                  const PixelOptions& options, unsigned top) {
    const std::size_t pixels = width * height;
    std::vector<unsigned char> level(pixels);
    if (!options.dither) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned grey = grey_of(&rgb[3 * i]);
            // At threshold 128, grey 128 is lit and 127 is not; threshold 0 lights every pixel,
            // which the inversion in pack_pixels relies on. For gray4 the low nibble is dropped,
            // so 0x9c gives 9.
            level[i] = static_cast<unsigned char>(top == 1 ? (grey >= options.threshold ? 1 : 0) : grey >> 4);
        }
        return level;
    }
    // Errors in sixteenths of a grey step, two rows at a time.
    std::vector<int> here(width + 2);
    // Pixel x reads slot x + 1. The extra slot at each end takes the shares that fall outside the
    // picture, so the edge columns need no bounds checks; those shares are lost.
    std::vector<int> below(width + 2);
    const int step = 255 / static_cast<int>(top);  // 255 or 17: the grey between two levels
    for (std::size_t y = 0; y < height; ++y) {
        // After the swap this row still holds errors that were already used; left in place, they
        // would be added again two rows further down.
        std::fill(below.begin(), below.end(), 0);
        for (std::size_t x = 0; x < width; ++x) {
            const int grey = static_cast<int>(grey_of(&rgb[3 * (y * width + x)])) * 16 + here[x + 1];
            int chosen = 0;
            if (top == 1) {
                chosen = grey >= static_cast<int>(options.threshold) * 16 ? 1 : 0;
            } else {
                // Rounds to the nearest level, unlike the undithered path, which truncates. Grey
                // 100 is 1600 sixteenths, and (1600 + 136) / 272 gives level 6. The clamp is
                // needed because carried errors can push grey below 0 or above 255.
                chosen = std::clamp((grey + step * 8) / (step * 16), 0, static_cast<int>(top));
            }
            level[y * width + x] = static_cast<unsigned char>(chosen);
            // What the chosen level misses by, negative when it is too bright. Level 6 stands for
            // grey 102, so 1600 - 1632 = -32, shared out as -14 right, -6 below left, -10 below
            // and -2 below right.
            const int error = grey - chosen * step * 16;
            here[x + 2] += error * 7 / 16;
            below[x] += error * 3 / 16;
            below[x + 1] += error * 5 / 16;
            below[x + 2] += error / 16;
        }
        std::swap(here, below);
    }
    return level;
}

// Sets one bit per lit pixel by OR, so `out` must be zeroed beforehand and each level must be 0 or
// 1: a larger level would spill into a neighbouring pixel's bit.
void pack_mono(const std::vector<unsigned char>& level, std::size_t width, std::size_t height, Kind kind,
               unsigned char* out) {
    if (kind == Kind::mono_pages) {
        // At width 128, the pixel at x 5, y 10 lies in page 1: byte 1 * 128 + 5 = 133, bit 10 % 8
        // = 2.
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x)
                out[(y / 8) * width + x] |= static_cast<unsigned char>(level[y * width + x] << (y % 8));
        return;
    }
    const std::size_t row = (width + 7) / 8;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // At width 10 a row takes 2 bytes, and x = 9 falls in the second: bit 6 for mono, bit
            // 1 for mono-lsb. The row's remaining 6 bits stay 0.
            const unsigned bit = kind == Kind::mono ? 7 - x % 8 : x % 8;
            out[y * row + x / 8] |= static_cast<unsigned char>(level[y * width + x] << bit);
        }
}

// Levels must not exceed 15, or a right pixel would run into the left one's nibble. An odd width
// leaves the last low nibble of each row at 0: 5 pixels take 3 bytes.
void pack_gray4(const std::vector<unsigned char>& level, std::size_t width, std::size_t height, unsigned char* out) {
    const std::size_t row = (width + 1) / 2;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            out[y * row + x / 2] |= static_cast<unsigned char>(level[y * width + x] << (x % 2 == 0 ? 4 : 0));
}

// Colour to fewer bits by truncation: each channel's high bits.
void pack_colour(const std::vector<unsigned char>& rgb, std::size_t pixels, Kind kind, unsigned char* out) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned r = rgb[3 * i];
        const unsigned g = rgb[3 * i + 1];
        const unsigned b = rgb[3 * i + 2];
        if (kind == Kind::rgb888) {
            std::copy_n(&rgb[3 * i], 3, out + 3 * i);
        } else if (kind == Kind::rgb332) {
            // Red 255, green 128, blue 64 become 7, 4 and 1: 0xe0 | 0x10 | 0x01 = 0xf1.
            out[i] = static_cast<unsigned char>((r >> 5) << 5 | (g >> 5) << 2 | b >> 6);
        } else {
            // The same colour gives 31, 32 and 8, so 0xfc08: stored as fc 08 for rgb565 and 08 fc
            // for rgb565le.
            const unsigned value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            out[2 * i + (kind == Kind::rgb565 ? 0 : 1)] = static_cast<unsigned char>(value >> 8);
            out[2 * i + (kind == Kind::rgb565 ? 1 : 0)] = static_cast<unsigned char>(value);
        }
    }
}

bool one_bit(Kind kind) {
    return kind == Kind::mono || kind == Kind::mono_lsb || kind == Kind::mono_pages;
}

}  // namespace

// The rounding here must match the row and page arithmetic in the packers and in draw_pixels,
// since pack_pixels clears and inverts exactly this many bytes. A 10 by 20 picture takes 40 bytes
// as mono, 30 as mono-pages and 100 as gray4.
std::size_t PixelFormat::size(std::size_t width, std::size_t height) const {
    switch (kind) {
        case Kind::mono:
        case Kind::mono_lsb:
            return (width + 7) / 8 * height;
        case Kind::mono_pages:
            return width * ((height + 7) / 8);
        case Kind::gray4:
            return (width + 1) / 2 * height;
        case Kind::rgb565:
        case Kind::rgb565le:
            return 2 * width * height;
        case Kind::rgb332:
            return width * height;
        case Kind::rgb888:
            break;
    }
    return 3 * width * height;
}

// The match is exact, case included. An unknown name gives null, which the caller must check for;
// otherwise the pointer leads into the constant table and is not to be freed.
const PixelFormat* pixel_format_named(const std::string& name) {
    const auto* const found =
        std::find_if(formats.begin(), formats.end(), [&](const PixelFormat& format) { return name == format.name; });
    return found == formats.end() ? nullptr : found;
}

std::string pixel_format_names() {
    std::string names;
    // The last entry is recognised by its address, so the list ends in "rgb332 or rgb888" and
    // follows the table when a format is added.
    for (const PixelFormat& format : formats)
        names += std::string(names.empty() ? "" : &format == &formats.back() ? " or " : ", ") + format.name;
    return names;
}

// `options.format` must not be null, and `out` must have room for the format's size(width, height)
// bytes, whatever they held before.
void pack_pixels(const unsigned char* rgba, std::size_t width, std::size_t height, const PixelOptions& options,
                 unsigned char* out) {
    const Kind kind = options.format->kind;
    const std::size_t size = options.format->size(width, height);
    // The one-bit and gray4 packers only OR into these bytes, so anything left here would show up
    // as lit pixels.
    std::fill(out, out + size, 0);  // padding bits are 0
    const std::vector<unsigned char> rgb = blended(rgba, width * height, options.background);
    if (kind == Kind::gray4) {
        pack_gray4(levels(rgb, width, height, options, 15), width, height, out);
    } else if (one_bit(kind)) {
        pack_mono(levels(rgb, width, height, options, 1), width, height, kind, out);
    } else {
        pack_colour(rgb, width * height, kind, out);
    }
    if (!options.invert) return;
    // Every value's bits flipped, padding bits left 0: a picture packed again from the
    // complement of each level or channel.
    std::vector<unsigned char> full(size, 0);
    // Opaque white packs to 1 in every pixel bit and 0 in the padding, which makes it the mask to
    // flip with. At width 10 a mono row's mask is ff c0, turning 80 40 into 7f 80.
    const std::vector<unsigned char> white(width * height * 4, 255);
    PixelOptions plain = options;
    // Without this the call below would recurse without end.
    plain.invert = false;
    plain.dither = false;
    plain.threshold = 0;
    pack_pixels(white.data(), width, height, plain, full.data());
    for (std::size_t i = 0; i < size; ++i) out[i] ^= full[i];
}

// Undoes the packing: `bytes` must hold format.size(width, height) bytes, and the result has 3
// bytes a pixel. `lit` matters only to the one-bit formats.
std::vector<unsigned char> draw_pixels(const unsigned char* bytes, std::size_t width, std::size_t height,
                                       const PixelFormat& format, const std::array<unsigned char, 3>& lit) {
    std::vector<unsigned char> rgb(width * height * 3);
    const Kind kind = format.kind;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            unsigned char* const at = &rgb[3 * (y * width + x)];
            const std::size_t i = y * width + x;
            if (one_bit(kind)) {
                const std::size_t row = (width + 7) / 8;
                const unsigned bit = kind == Kind::mono_pages ? bytes[(y / 8) * width + x] >> (y % 8)
                                     : kind == Kind::mono     ? bytes[y * row + x / 8] >> (7 - x % 8)
                                                              : bytes[y * row + x / 8] >> (x % 8);
                // Unlit pixels stay black, as the vector starts out zeroed.
                if ((bit & 1) != 0) std::copy(lit.begin(), lit.end(), at);
            } else if (kind == Kind::gray4) {
                const unsigned byte = bytes[y * ((width + 1) / 2) + x / 2];
                // Times 17 spreads 0 to 15 evenly over 0 to 255: level 9 becomes 153.
                std::fill_n(at, 3, static_cast<unsigned char>(((x % 2 == 0 ? byte >> 4 : byte) & 15) * 17));
            } else if (kind == Kind::rgb888) {
                std::copy_n(bytes + 3 * i, 3, at);
            } else if (kind == Kind::rgb332) {
                const unsigned v = bytes[i];
                // Scaling by 255 / 7 rather than shifting back lets full intensity reach 255. The
                // rounded-down result still packs to the same bits: 4 becomes 145, and 145 >> 5 is
                // 4.
                at[0] = static_cast<unsigned char>((v >> 5) * 255 / 7);
                at[1] = static_cast<unsigned char>((v >> 2 & 7) * 255 / 7);
                at[2] = static_cast<unsigned char>((v & 3) * 85);
            } else {
                const unsigned v =
                    kind == Kind::rgb565 ? bytes[2 * i] << 8 | bytes[2 * i + 1] : bytes[2 * i + 1] << 8 | bytes[2 * i];
                // 0xfc08 holds 31, 32 and 8 and is drawn as 255, 129, 65, close to the 255, 128,
                // 64 it may have been packed from.
                at[0] = static_cast<unsigned char>((v >> 11) * 255 / 31);
                at[1] = static_cast<unsigned char>((v >> 5 & 63) * 255 / 63);
                at[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
            }
        }
    }
    return rgb;
}

// The pixel formats an image is packed in (--pixels), one table, and the steps from a
// decoded picture to the bytes a display wants: alpha over the background, colour to
// grey, grey to one bit, the packing; and back, for the preview.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PixelFormat {
    enum class Kind { mono, mono_lsb, mono_pages, gray4, rgb565, rgb565le, rgb332, rgb888 };
    Kind kind;
    const char* name;  // as --pixels takes it
    const char* what;  // as the header's comment names it
    // The bytes of a picture of `width` x `height` pixels.
    std::size_t size(std::size_t width, std::size_t height) const;
};

// How a picture becomes pixels: the options an image is read with.
struct PixelOptions {
    const PixelFormat* format = nullptr;               // --pixels; nullptr: not given
    unsigned threshold = 128;                          // --threshold: grey at or above it is lit
    bool invert = false;                               // --invert: every packed value's bits flipped
    std::array<unsigned char, 3> background{0, 0, 0};  // --background: what alpha shows through to
    bool dither = false;                               // --dither: Floyd-Steinberg, one-bit and grey formats
};

// The format --pixels names; nullptr for a word that names none.
const PixelFormat* pixel_format_named(const std::string& name);
// "mono, mono-lsb, ...", for messages and the help.
std::string pixel_format_names();

// Packs `rgba` (width x height pixels, 4 bytes each, rows top to bottom) into `out`,
// which gets options.format->size(width, height) bytes.
void pack_pixels(const unsigned char* rgba, std::size_t width, std::size_t height, const PixelOptions& options,
                 unsigned char* out);

// What `bytes` (packed in `format`) show, drawn back as RGB, 3 bytes a pixel: lit
// pixels of the one-bit formats in `lit`, the others black.
std::vector<unsigned char> draw_pixels(const unsigned char* bytes, std::size_t width, std::size_t height,
                                       const PixelFormat& format, const std::array<unsigned char, 3>& lit);

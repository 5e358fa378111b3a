// The preview (--preview FILE.png): the array's bytes drawn back as the picture they
// pack, each pixel a square of a whole number of pixels, as a PNG written with the
// other outputs.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "hexroll.hpp"
#include "image_codec.hpp"
#include "pixels.hpp"

namespace {

// A one-bit format's lit pixels, as an OLED's light blue shows them; unlit ones are black.
constexpr std::array<unsigned char, 3> lit_colour{0x80, 0xd0, 0xff};
// The scaled picture's longer side stays within this, where a whole factor allows.
constexpr std::size_t preview_side = 1024;

// `rgb` (width x height) with each pixel made `scale` x `scale`.
std::vector<unsigned char> scaled(const std::vector<unsigned char>& rgb, std::size_t width, std::size_t height,
                                  std::size_t scale) {
    std::vector<unsigned char> out;
    out.reserve(rgb.size() * scale * scale);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t row_start = out.size();
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t i = 0; i < scale; ++i)
                out.insert(out.end(), &rgb[3 * (y * width + x)], &rgb[3 * (y * width + x)] + 3);
        for (std::size_t i = 1; i < scale; ++i)
            out.insert(out.end(), out.begin() + static_cast<std::ptrdiff_t>(row_start),
                       out.begin() + static_cast<std::ptrdiff_t>(row_start + 3 * width * scale));
    }
    return out;
}

}  // namespace

std::size_t preview_scale(std::size_t width, std::size_t height) {
    return std::max<std::size_t>(1, preview_side / std::max(width, height));
}

Output preview_output(const std::string& name, const ByteList& bytes, const Picture& picture) {
    // The array from its first byte, as far as the picture reaches: what a --range left
    // out is drawn as 0 bytes, what --pad-to or --crc-append added is not drawn.
    std::vector<unsigned char> packed(picture.format->size(picture.width, picture.height), 0);
    std::copy_n(bytes.bytes.begin(), std::min(packed.size(), bytes.bytes.size()), packed.begin());
    const std::size_t scale = preview_scale(picture.width, picture.height);
    const auto png = std::make_shared<std::vector<unsigned char>>(
        encode_png(scaled(draw_pixels(packed.data(), picture.width, picture.height, *picture.format, lit_colour),
                          picture.width, picture.height, scale)
                       .data(),
                   picture.width * scale, picture.height * scale));
    if (png->empty()) throw std::runtime_error("cannot make the preview \"" + printable(name) + "\"");
    return {name, png->size(), [png](BlockWriter& out) {
                for (std::size_t done = 0; done < png->size();) {
                    if (out.room() == 0) out.flush();
                    const std::size_t part = std::min(out.room(), png->size() - done);
                    std::copy_n(png->data() + done, part, out.pos);
                    out.pos += part;
                    done += part;
                }
            }};
}

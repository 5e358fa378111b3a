// libFuzzer target over --from image: each input's first byte picks the options (the
// pixel format, --invert, --dither, --background white, a threshold), the rest is the
// image file. Invariants: no crash, no sanitizer report, no allocation past the fuzzer's
// limit; a refusal is one line that names the file; a success gives exactly the bytes
// its format gives the picture's size, which the header reports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.hpp"
#include "hexroll.hpp"
#include "image_codec.hpp"
#include "work_dir.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

const char* const formats[] = {"mono", "mono-lsb", "mono-pages", "gray4", "rgb565", "rgb565le", "rgb332", "rgb888"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir("hexroll-fuzz-image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Settings settings;
    settings.input = (work_dir / "in.img").string();
    settings.output = (work_dir / "out.c").string();
    settings.format = Format::image;
    PixelOptions& pixels = settings.read.pixels;
    pixels.format = pixel_format_named(formats[data[0] % 8]);
    pixels.invert = (data[0] & 8) != 0;
    pixels.dither = (data[0] & 16) != 0 && pixels.format->kind <= PixelFormat::Kind::gray4;
    if ((data[0] & 32) != 0) pixels.background = {255, 255, 255};
    pixels.threshold = (data[0] & 64) != 0 ? 40 : 128;
    write_all(settings.input, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    Warnings warnings;
    Blob blob;
    try {
        blob = convert(settings, warnings);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        if (error.rfind(settings.input + ":", 0) != 0) broken("a refusal that does not name the file", error);
        if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos)
            broken("a refusal of more than one line", error);
        return 0;
    }
    if (!blob.origin.picture) broken("an image without its size", "");
    const Picture& picture = *blob.origin.picture;
    if (picture.width * picture.height > largest_picture) broken("a picture past the bound", "");
    if (blob.list.size() != pixels.format->size(picture.width, picture.height))
        broken("bytes that are not the format's for the size", std::to_string(blob.list.size()));
    return 0;
}

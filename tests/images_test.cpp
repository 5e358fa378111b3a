// --from image as a user meets it: the header's picture macros, and the refusals, each
// one line naming the file and leaving the output alone. The pixel formats themselves
// are held to a model in images/model.py.
#include <gtest/gtest.h>

#include "model.hpp"
#include "tool.hpp"

namespace {

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A 1 x 1 grey PNG, its pixel 0.
const std::string tiny_png = from_hex(
    "89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000a49444154789c636000000002000148afa471"
    "0000000049454e44ae426082");

bool reads_images(const fs::path& dir) {
    write_text(dir / "probe.png", tiny_png);
    return run_tool(dir, {"--from", "image", "--pixels", "mono", "probe.png", "probe.c"}).status == 0;
}

// A 3 x 2 grey picture, rows 0 200 90 and 255 127 128: mono gives 0x40 and 0xa0.
TEST(Images, HeaderNamesTheSizeAndThePixelFormat) {
    TempDir dir;
    if (!reads_images(dir.path)) GTEST_SKIP() << "this hexroll reads no images";
    write_text(dir / "logo.pgm", std::string("P5 3 2 255\n\x00\xc8\x5a\xff\x7f\x80", 17));
    for (const std::string compiler : {"iar", "gcc"}) {
        SCOPED_TRACE(compiler);
        const Result r = run_tool(dir.path, {"--from", "image", "--pixels", "mono", "--compiler", compiler, "-n",
                                             "logo", "--header", "logo.h", "logo.pgm", "logo.c"});
        ASSERT_EQ(r.status, 0) << shown(r);
        if (compiler == "iar") {
            EXPECT_EQ(decode_values(read_text(dir / "logo.c")), (std::vector<long long>{0x40, 0xa0}));
        }
        const std::string u = compiler == "gcc" ? "UL" : "";
        EXPECT_NE(read_text(dir / "logo.h")
                      .find(lines("#define LOGO_SIZE 2" + u +
                                  "\n/* LOGO_WIDTH x LOGO_HEIGHT pixels, mono: 1 bit per pixel, rows top to bottom, "
                                  "each row padded to a byte, most significant bit leftmost */\n#define LOGO_WIDTH 3" +
                                  u + "\n#define LOGO_HEIGHT 2" + u + "\n")),
                  std::string::npos)
            << read_text(dir / "logo.h");
    }
}

TEST(Images, RefusalsNameTheFileAndLeaveTheOutput) {
    TempDir dir;
    if (!reads_images(dir.path)) GTEST_SKIP() << "this hexroll reads no images";
    std::string damaged = tiny_png;
    damaged[41] = '\x00';  // the compressed pixels' header
    const struct {
        std::string input;
        std::vector<std::string> options;
        std::string error;  // the start of standard error
    } cases[] = {
        {"0x01, 0x02\n", {"--pixels", "mono"}, "An exception occured: in: this is not a PNG, BMP or netpbm image\n"},
        {tiny_png.substr(0, 30), {"--pixels", "mono"}, "An exception occured: in: damaged PNG image: "},
        {damaged, {"--pixels", "mono"}, "An exception occured: in: damaged PNG image: "},
        {"P5\n4096 2048\n255\n",
         {"--pixels", "mono"},
         "An exception occured: in: an image of 4,096 x 2,048 pixels is larger than the 4,194,304 pixels hexroll "
         "reads\n"},
        {tiny_png,
         {},
         "An exception occured: in: an image needs --pixels FORMAT: mono, mono-lsb, mono-pages, gray4, rgb565, "
         "rgb565le, rgb332 or rgb888\n"},
        {tiny_png,
         {"--pixels", "rgb444"},
         "hexroll: unknown pixel format \"rgb444\" for --pixels: choose mono, mono-lsb, mono-pages, gray4, rgb565, "
         "rgb565le, rgb332 or rgb888\n" +
             usage_end},
        {tiny_png,
         {"--pixels", "rgb565", "--threshold", "9"},
         "hexroll: --threshold goes with a one-bit --pixels: mono, mono-lsb or mono-pages\n" + usage_end},
        {tiny_png,
         {"--pixels", "rgb332", "--dither"},
         "hexroll: --dither goes with a one-bit or gray4 --pixels\n" + usage_end},
        {tiny_png,
         {"--pixels", "mono", "--background", "red"},
         "hexroll: --background takes black, white or #RRGGBB (#FFFFFF), not \"red\"\n" + usage_end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write_text(dir / "in", c.input);
        fs::remove(dir / "out.c");
        std::vector<std::string> args = {"--from", "image"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"in", "out.c"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err.substr(0, lines(c.error).size()), lines(c.error)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
                  std::count(c.error.begin(), c.error.end(), '\n') + (c.error.back() == '\n' ? 0 : 1));
        EXPECT_FALSE(fs::exists(dir / "out.c"));
    }
    // Options that only an image reads, with another reader.
    write_text(dir / "in", "0x01\n");
    for (const std::string option :
         {"--pixels=mono", "--threshold=9", "--invert", "--background=white", "--dither", "--preview=in.png"}) {
        const Result r = run_tool(dir.path, {"-b", option, "in", "out.c"});
        const std::string word = option.substr(0, option.find('='));
        EXPECT_EQ(r.err, lines("hexroll: " + word + " goes with --from image\n" + usage_end));
    }
}

// A file that starts as an image is read as one without --from when --pixels is given,
// and named one where it is refused as a listing; listings that start like one (text
// "P1 ", "BM") and standard input keep what they did.
TEST(Images, ChosenByTheSignatureWithoutFrom) {
    TempDir dir;
    if (!reads_images(dir.path)) GTEST_SKIP() << "this hexroll reads no images";
    // 1 x 1, 24 bits, a white pixel.
    const std::string bmp = from_hex(
        "424d3a000000000000003600000028000000010000000100000001001800000000000400000000000000000000000000000000000000"
        "ffffff00");
    const std::string formats = "mono, mono-lsb, mono-pages, gray4, rgb565, rgb565le, rgb332 or rgb888";
    const struct {
        std::string kind, input;
    } pictures[] = {
        {"PNG", tiny_png},
        {"BMP", bmp},
        {"netpbm", std::string("P5 3 2 255\n\x00\xc8\x5a\xff\x7f\x80", 17)},
        {"netpbm", "P1\n# a comment\n3 2\n0 1 0\n1 0 1\n"},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.input.substr(0, 2));
        write_text(dir / "in", picture.input);
        ASSERT_EQ(run_tool(dir.path, {"--from", "image", "--pixels", "mono", "in", "want.c"}).status, 0);
        const Result r = run_tool(dir.path, {"--pixels", "mono", "in", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "out.c"), read_text(dir / "want.c"));
        fs::remove(dir / "out.c");
        const Result bare = run_tool(dir.path, {"in", "out.c"});
        EXPECT_EQ(bare.status, failed);
        EXPECT_EQ(bare.err,
                  lines("An exception occured: in: this is a " + picture.kind +
                        " image, not a hex listing: read it with --from image --pixels FORMAT: " + formats + "\n"));
        EXPECT_FALSE(fs::exists(dir / "out.c"));
    }
    // Listings that only start like an image, and a picture on standard input.
    const std::string pixels_alone = lines("hexroll: --pixels goes with --from image\n" + usage_end);
    const struct {
        std::string input;
        std::vector<std::string> options;
        std::string err;
    } kept[] = {
        {"P1 0x01 0x02\n",
         {},
         lines("An exception occured: in:1: token \"P1\" has no value: a value is one or two hex digits after a "
               "two-character prefix, as in 0x3f\n")},
        {"BM 0x01 0x02\n",
         {},
         lines("An exception occured: in:1: token \"BM\" has no value: a value is one or two hex digits after a "
               "two-character prefix, as in 0x3f\n")},
        {"P1 0x01 0x02\n", {"--pixels", "mono"}, pixels_alone},
        {"BM 0x01 0x02\n", {"--pixels", "mono"}, pixels_alone},
        {"0x50, 0x31, 0x20, 0x33\n", {"--pixels", "mono"}, pixels_alone},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.input);
        write_text(dir / "in", c.input);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"in", "out.c"});
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "out.c"));
    }
    const Result piped = run_tool(dir.path, {"--pixels", "mono", "-", "out.c"}, {.input = tiny_png});
    EXPECT_EQ(piped.err, pixels_alone);
}

// A preview that is another of the run's files, under any name, would destroy it; a PNG
// on the stream the source goes to would be mixed into it.
TEST(Images, PreviewThatIsAnotherFileIsRefused) {
    TempDir dir;
    if (!reads_images(dir.path)) GTEST_SKIP() << "this hexroll reads no images";
    write_text(dir / "in.png", tiny_png);
    write_text(dir / "out.c", "old source\n");
    const struct {
        std::vector<std::string> args;
        std::string preview, role, other;
    } cases[] = {
        {{"--preview", "./out.c", "in.png", "out.c"}, "./out.c", "output", "out.c"},
        {{"--preview", "in.png", "in.png", "out.c"}, "in.png", "input", "in.png"},
        {{"--header", "out.h", "--preview", "out.h", "in.png", "out.c"}, "out.h", "header", "out.h"},
        {{"--preview", "-", "in.png", "-"}, "-", "output", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        std::vector<std::string> args = {"--from", "image", "--pixels", "mono"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, lines("An exception occured: the preview \"" + c.preview + "\" and the " + c.role + " \"" +
                               c.other + "\" are the same file: give --preview a name of its own\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "old source\n");
        EXPECT_EQ(read_text(dir / "in.png"), tiny_png);
        EXPECT_EQ(dir.entries().size(), 4u);  // with the probe's two files
    }
}

}  // namespace

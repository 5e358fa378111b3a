// Failing I/O at every byte: a preloaded library makes the tool's reads fail with EIO,
// or its writes fail with ENOSPC, once N bytes have passed, for every N; and writes
// cut short, closes and renames that fail. Every failing run must end with status -1
// and one error line, never the summary, and leave an existing output file untouched.
#include <gtest/gtest.h>

#include "model.hpp"
#include "tool.hpp"

namespace {

std::string injector() {
#ifdef HEXROLL_INJECT_IO
    return windows_tool() ? "" : HEXROLL_INJECT_IO;
#else
    return "";
#endif
}

std::string listing_of(int count) {
    std::string listing;
    for (int i = 0; i < count; ++i) listing += hex_token(i * 7 % 16 * 16 + 15) + "," + (i % 16 == 15 ? "\n" : " ");
    return listing;
}

// Runs the tool on in.txt with the library preloaded and `setting` in its environment.
Result run_injected(const TempDir& dir, const std::string& setting) {
    return run_tool(dir.path, {"in.txt", "out.c"}, {.env = {"LD_PRELOAD=" + injector(), setting}});
}

TEST(FailingIo, ReadFailsAfterEveryByteCount) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(300);
    write_text(dir / "in.txt", listing);
    // Sanity: with the library loaded but no limit, the run succeeds.
    ASSERT_EQ(run_injected(dir, "HEXROLL_FAIL_READ_AFTER=-1").status, 0);
    for (std::size_t after = 0; after <= listing.size(); ++after) {
        write_text(dir / "out.c", "previous output\n");
        const Result r = run_injected(dir, "HEXROLL_FAIL_READ_AFTER=" + std::to_string(after));
        ASSERT_EQ(r.status, 255) << "read fails after " << after << " bytes\n" << shown(r);
        ASSERT_EQ(r.out, "");
        ASSERT_EQ(r.err, "An exception occured: cannot read input \"in.txt\": Input/output error\n") << after;
        ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
    }
}

// After every failed write the old output is exactly as it was, a fresh name stays
// absent, and no temporary file is left in the folder.
TEST(FailingIo, WriteFailsAfterEveryByteCount) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(300);
    write_text(dir / "in.txt", listing);
    const std::string expected = model_write(model_read(listing, "in.txt").values);
    for (std::size_t after = 0; after < expected.size(); ++after) {
        for (const bool exists : {true, false}) {
            if (exists)
                write_text(dir / "out.c", "previous output\n");
            else
                fs::remove(dir / "out.c");
            const Result r = run_injected(dir, "HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(after));
            ASSERT_EQ(r.status, 255) << "write fails after " << after << " bytes\n" << shown(r);
            ASSERT_EQ(r.out, "");
            ASSERT_EQ(r.err, "An exception occured: cannot write output \"out.c\": No space left on device\n") << after;
            if (exists)
                ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
            else
                ASSERT_FALSE(fs::exists(dir / "out.c")) << after;
            ASSERT_EQ(dir.entries().size(), exists ? 2u : 1u) << "a temporary file was left, after " << after;
        }
    }
    // And with room for every byte, the whole file.
    const Result r = run_injected(dir, "HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(expected.size()));
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), expected);
}

// A close that reports a failed write is an error like any other.
TEST(FailingIo, FailedCloseIsReported) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    write_text(dir / "in.txt", listing_of(20));
    write_text(dir / "out.c", "previous output\n");
    const bool device = make_device(dir / "null", 3);
    for (const std::string output : {"out.c", "new.c", "null"}) {
        if (output == "null" && !device) continue;
        SCOPED_TRACE(output);
        const Result r =
            run_tool(dir.path, {"in.txt", output}, {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_CLOSE=1"}});
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "An exception occured: cannot write output \"" + output + "\": Input/output error\n");
    }
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    EXPECT_EQ(dir.entries().size(), device ? 3u : 2u);
}

// Writes that fail with another reason say it; writes cut short are taken up where
// they stopped, to the exact bytes.
TEST(FailingIo, WriteErrorsAndShortWrites) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    write_text(dir / "in.txt", listing_of(300));
    write_text(dir / "out.c", "previous output\n");
    const Result eio =
        run_tool(dir.path, {"in.txt", "out.c"},
                 {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_WRITE_AFTER=100", "HEXROLL_FAIL_WRITE_ERRNO=5"}});
    EXPECT_EQ(eio.status, 255) << shown(eio);
    EXPECT_EQ(eio.err, "An exception occured: cannot write output \"out.c\": Input/output error\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");

    const std::string listing = listing_of(60'000);  // a source of several blocks
    write_text(dir / "in.txt", listing);
    const std::string expected = model_write(model_read(listing, "in.txt").values);
    for (const std::string most : {"1", "7", "4093"}) {
        SCOPED_TRACE(most);
        fs::remove(dir / "out.c");
        const Result r = run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"},
                                  {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_SHORT_WRITES=" + most}});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_TRUE(read_text(dir / "out.c") == expected) << "output differs";
        EXPECT_EQ(read_text(dir / "out.h"),
                  "/* Array size: 60000 bytes. */\n#ifndef HEXROLL_packed_H\n#define HEXROLL_packed_H\n\n"
                  "#define PACKED_SIZE 60000\n\nextern char __hugeflash packed_ [PACKED_SIZE];\n"
                  "extern char __hugeflash *packed;\n\n#endif\n");
    }
}

// The source and the header are one result. Failing after every byte of either, both
// stay as they were; a rename that fails leaves no temporary file, and when it is the
// header's, after the source's succeeded, the source is new and the header old.
TEST(FailingIo, SourceAndHeaderTogether) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    const auto run_with = [&](const std::string& setting) {
        return run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"},
                        {.env = {"LD_PRELOAD=" + injector(), setting}});
    };
    const auto reset = [&] {
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
    };
    reset();
    ASSERT_EQ(run_with("HEXROLL_FAIL_WRITE_AFTER=-1").status, 0);
    const std::string header = read_text(dir / "out.h");
    for (std::size_t after = 0; after < source.size() + header.size(); ++after) {
        reset();
        const Result r = run_with("HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(after));
        const std::string failing = after < source.size() ? "out.c" : "out.h";
        ASSERT_EQ(r.status, 255) << after << "\n" << shown(r);
        ASSERT_EQ(r.err, "An exception occured: cannot write output \"" + failing + "\": No space left on device\n");
        ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
        ASSERT_EQ(read_text(dir / "out.h"), "previous header\n") << after;
        ASSERT_EQ(dir.entries().size(), 3u) << "a temporary file was left, after " << after;
    }
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        reset();
        const Result r = run_with("HEXROLL_FAIL_RENAME=" + std::to_string(failing));
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "An exception occured: cannot replace output \"" +
                             std::string(failing == 1 ? "out.c" : "out.h") + "\": Input/output error\n");
        EXPECT_EQ(read_text(dir / "out.c"), failing == 1 ? "previous output\n" : source);
        EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
        EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left";
    }
    // One output alone.
    reset();
    const Result alone =
        run_tool(dir.path, {"in.txt", "out.c"}, {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_RENAME=1"}});
    EXPECT_EQ(alone.status, 255);
    EXPECT_EQ(alone.err, "An exception occured: cannot replace output \"out.c\": Input/output error\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    EXPECT_EQ(dir.entries().size(), 3u);
}

}  // namespace

// Failing I/O at every byte: a preloaded library makes the tool's reads fail with EIO,
// or its writes fail with ENOSPC, once N bytes have passed, for every N. Every run
// must end with status -1 and one error line, never the summary, and leave an
// existing output file untouched.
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
    for (const std::string output : {"out.c", "new.c", "/dev/null"}) {
        SCOPED_TRACE(output);
        const Result r =
            run_tool(dir.path, {"in.txt", output}, {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_CLOSE=1"}});
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "An exception occured: cannot write output \"" + output + "\": Input/output error\n");
    }
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    EXPECT_EQ(dir.entries().size(), 2u);
}

}  // namespace

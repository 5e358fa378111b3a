// The generated file is real C: compiled as C99 by the host compiler (pedantic, every
// warning an error but the one for IAR's own #pragma memory, __hugeflash defined
// away, char unsigned as on IAR for AVR) and linked with a checker that reads every
// value through the pointer `packed`.
#include <gtest/gtest.h>

#include <regex>

#include "model.hpp"
#include "tool.hpp"

namespace {

TEST(GeneratedC, CompilesAsC99AndHoldsEveryValue) {
#ifndef HEXROLL_CC
    GTEST_SKIP() << "no C compiler found";
#else
    for (const int count : {1, 8, 9, 16, 100'000}) {
        SCOPED_TRACE(count);
        TempDir dir;
        std::string listing, bytes;
        for (int i = 0; i < count; ++i) {
            const int value = (i * 37 + i / 256) % 256;
            bytes += static_cast<char>(value);
            listing += hex_token(value) + (i % 16 == 15 ? ",\n" : ", ");
        }
        write_text(dir / "data.hex", listing);
        write_text(dir / "expected.bin", bytes);
        const Result converted = run_tool(dir.path, {"data.hex", "data.c"});
        ASSERT_EQ(converted.status, 0) << shown(converted);

        const Result compiled =
            run_process(dir.path, {HEXROLL_CC, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror",
                                   "-Wno-error=unknown-pragmas", "-funsigned-char", "-D__hugeflash=", "-o", "checker",
                                   "data.c", HEXROLL_SOURCE_DIR "/tests/c/checker.c"});
        ASSERT_EQ(compiled.status, 0) << shown(compiled);
        // The compiler may say one thing only: that it does not know #pragma memory.
        std::smatch warning;
        const std::regex any_warning("warning: ([^\n]*)");
        for (auto at = compiled.err.cbegin(); std::regex_search(at, compiled.err.cend(), warning, any_warning);
             at = warning[0].second)
            EXPECT_NE(warning[1].str().find("pragma"), std::string::npos) << warning[0];

        const Result checked = run_process(dir.path, {"./checker", "expected.bin"});
        EXPECT_EQ(checked.status, 0) << shown(checked);
        EXPECT_EQ(checked.out, std::to_string(count) + " values\n");
    }
#endif
}

}  // namespace

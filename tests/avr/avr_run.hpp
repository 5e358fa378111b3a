// Runs blobs on an AVR: tests/avr/read_back.c (or a program of the caller's) is built
// with avr-gcc for a part, together with the blobs' sources, and run in simavr; what it
// reports over the UART comes back as lines. Used by the tests that read a blob back
// through its header on the target.
//
//   const AvrRun run = run_on_avr(dir, "atmega2560", {"font", "logo"});
//   EXPECT_EQ(run.lines, (std::vector<std::string>{fnv_line("font", bytes), ..., "done"}));
//
// dir holds NAME.c and NAME.h for every blob. A build or a run that fails, or a run
// that does not end, is reported in `problem` with the tools' own output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../tool.hpp"

// The tools, where the build found them.
inline bool avr_tools_found() {
#if defined(HEXROLL_AVR_CC) && defined(HEXROLL_SIMAVR)
    return true;
#else
    return false;
#endif
}

struct AvrRun {
    std::string problem;             // empty: built, ran and ended
    std::vector<std::string> lines;  // what the program reported, one entry a line
    std::string log;                 // the tools' output, for a failure's message
};

// "NAME_SIZE" for the blob NAME, as hexroll names it.
inline std::string size_macro(const std::string& name) {
    std::string macro;
    for (const char c : name) macro += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return macro + "_SIZE";
}

// The UART's lines in simavr's output: it shows each in green ("\033[32m" ... "\033[0m")
// with a dot for its line end, among notes of its own.
inline std::vector<std::string> uart_lines(const std::string& output) {
    const std::string green = "\033[32m", plain = "\033[0m";
    std::vector<std::string> result;
    for (auto at = output.find(green); at != std::string::npos; at = output.find(green, at)) {
        at += green.size();
        const auto end = output.find(plain, at);
        std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.pop_back();
        result.push_back(line);
    }
    return result;
}

// Builds `program` (default tests/avr/read_back.c) for `part` with the blobs of `dir`
// and `flags` (say -flto, or -DHEXROLL_CHECKS="crc.h" for a file of `dir`), runs it in
// simavr, and keeps the lines that the program reported. Every tool runs under a
// timeout that only a hang reaches.
inline AvrRun run_on_avr(const fs::path& dir, const std::string& part, const std::vector<std::string>& blobs,
                         const std::vector<std::string>& flags = {}, fs::path program = {}) {
    AvrRun run;
#if defined(HEXROLL_AVR_CC) && defined(HEXROLL_SIMAVR)
    if (program.empty()) program = fs::path(HEXROLL_SOURCE_DIR) / "tests" / "avr" / "read_back.c";
    std::string list;
    // -I.: a checks file of the caller's, in dir, is found from the program's own folder.
    std::vector<std::string> build = {"timeout", "120", HEXROLL_AVR_CC, "-mmcu=" + part, "-Os", "-Wall", "-Wextra",
                                      "-Werror", "-I.", "-o",           "read_back.elf"};
    for (const std::string& name : blobs) {
        build.insert(build.end(), {"-include", name + ".h", name + ".c"});
        list += "BLOB(" + name + ", " + size_macro(name) + ") ";
    }
    build.push_back("-DHEXROLL_BLOBS=" + list);
    build.insert(build.end(), flags.begin(), flags.end());
    build.push_back(program.string());
    const Result built = run_process(dir, build);
    run.log = built.out + built.err;
    if (built.status != 0) {
        run.problem = "avr-gcc failed (status " + std::to_string(built.status) + ")";
        return run;
    }
    // The program ends by sleeping with interrupts off, which ends simavr with status 0.
    const Result ran =
        run_process(dir, {"timeout", "120", HEXROLL_SIMAVR, "-m", part, "-f", "16000000", "read_back.elf"});
    run.log += ran.out + ran.err;
    if (ran.status != 0) run.problem = "simavr failed or did not end (status " + std::to_string(ran.status) + ")";
    run.lines = uart_lines(ran.out + ran.err);
#else
    (void)dir, (void)part, (void)blobs, (void)flags, (void)program;
    run.problem = "no avr-gcc or simavr";
#endif
    return run;
}

// What read_back.c reports for a blob: "NAME SIZE HASH", FNV-1a over its bytes.
inline std::string fnv_line(const std::string& name, const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return name + " " + std::to_string(bytes.size()) + " " + hex;
}

// libFuzzer target over the whole tool: each input is written as a listing and run
// through hexroll's own main (built here under the name hexroll_main), with an output
// file that already holds something. Invariants: no crash and no sanitizer report;
// either success with an output whose values decode back to exactly the listing's
// values, or status -1, the model's error line, and the old output left untouched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "../model.hpp"

int hexroll_main(int argc, char* argv[]);

namespace {

std::filesystem::path work_dir;
std::ostringstream messages;  // the tool's standard output and error, captured

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

[[noreturn]] void broken(const char* what, const std::string& listing, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\nlisting: %s\n%s\n", what, escaped(listing).c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
    std::string pattern = (base / "hexroll-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    work_dir = pattern;
    std::atexit([] { std::filesystem::remove_all(work_dir); });
    std::cout.rdbuf(messages.rdbuf());
    std::cerr.rdbuf(messages.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing(reinterpret_cast<const char*>(data), size);
    const auto input = work_dir / "in.txt";
    const auto output = work_dir / "out.c";
    write_all(input, listing);
    write_all(output, "untouched");
    messages.str("");
    messages.clear();
    std::cout.clear();
    std::cerr.clear();

    std::string arg0 = "hexroll", arg1 = input.string(), arg2 = output.string();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    const int status = hexroll_main(3, argv);
    const std::string written = read_all(output);
    const Conversion expected = model_read(listing, input.string());

    if (status == 0) {
        if (!expected.ok) broken("success where the model fails", listing, expected.error);
        const auto decoded = decode_values(written);
        bool same = decoded.size() == expected.values.size();
        for (std::size_t i = 0; same && i < decoded.size(); ++i)
            same = decoded[i] == static_cast<long long>(static_cast<std::uint32_t>(expected.values[i]));
        if (!same || written != model_write(expected.values))
            broken("output differs from the values", listing, written);
        if (messages.str() != "Size: " + std::to_string(expected.values.size()) + " bytes.\n")
            broken("wrong summary", listing, messages.str());
    } else {
        if (status != -1) broken("status other than 0 and -1", listing, std::to_string(status));
        if (expected.ok) broken("failure where the model succeeds", listing, messages.str());
        if (written != "untouched") broken("a failed run changed the output", listing, written);
        if (messages.str() != "An exception occured: " + expected.error + "\n")
            broken("wrong error line", listing, messages.str());
    }
    return 0;
}

// libFuzzer target over the firmware readers: each input is written to a file and read
// as Intel HEX and as S-records. Invariants: no crash and no sanitizer report; a read
// either succeeds with an image of at most 16 MiB that has an address exactly when it
// has bytes, or fails with one line that names the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "hexroll.hpp"
#include "work_dir.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir("hexroll-fuzz-firmware");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = (work_dir / "in.fw").string();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (const Format format : {Format::ihex, Format::srec}) {
        Settings settings;
        settings.input = input;
        settings.format = format;
        settings.fill = 0xa5;
        settings.strict = size % 2 == 0;
        ByteList list;
        Warnings warnings;
        Origin origin;
        try {
            read_input(settings, list, warnings, origin);
        } catch (const std::exception& error) {
            const std::string what = error.what();
            if (what.rfind(input + ":", 0) != 0) broken("the message does not name the file", what);
            for (const char c : what)
                if (c < 0x20 || c > 0x7e) broken("the message is not one line of printable text", what);
            continue;
        }
        if (list.size() > (std::size_t{16} << 20)) broken("an image over 16 MiB", std::to_string(list.size()));
        if (origin.address.has_value() != (list.size() != 0))
            broken("an address without bytes, or bytes without an address", std::to_string(list.size()));
        if (!list.wide.empty()) broken("values beyond a byte", "");
    }
    return 0;
}

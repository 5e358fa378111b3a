// libFuzzer target over the firmware readers: each input is written to a file and read
// as Intel HEX and as S-records, in two runs of three with a range of addresses taken
// from its last bytes. Invariants: no crash and no sanitizer report; a read either
// succeeds with an image of at most 16 MiB that has an address exactly when it has
// bytes (a range's start, when given; exactly its size, with both ends), or fails with
// one line that names the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert.hpp"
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
        ReadOptions& options = settings.read;
        options.fill = 0xa5;
        options.strict = size % 2 == 0;
        if (size >= 4 && data[size - 1] % 3 != 0) {
            const std::uint64_t start = data[size - 3] * 256U + data[size - 2];
            if (data[size - 1] % 3 == 1 || data[size - 1] % 2 == 0) options.range.start = start;
            if (data[size - 1] % 3 == 2 || data[size - 1] % 2 == 0)
                options.range.end = start + data[size - 4] * 16U + 1;
            options.range.text = "fuzzed";
        }
        Blob blob;
        const ByteList& list = blob.list;
        const Origin& origin = blob.origin;
        Warnings warnings;
        try {
            read_input(settings, blob, warnings);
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
        if (!blob.range_kept) broken("the range not marked as kept", "");
        const Range& range = options.range;
        if (range.start && list.size() != 0 && origin.address != range.start)
            broken("the array does not start at the range's start", std::to_string(*origin.address));
        if (range.start && range.end && list.size() != 0 && list.size() != *range.end - *range.start)
            broken("the array is not the range's size", std::to_string(list.size()));
    }
    return 0;
}

// libFuzzer target over --from c: each input's first byte picks the options
// (--element-size, --big-endian, --array t or t.px, a few -D and -U), the rest is the C file. Invariants: no
// crash and no sanitizer report; a refusal is one line that names the file; a
// success gives values that the written source holds exactly, under a name that the
// source can declare, so that it compiles.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../model.hpp"
#include "convert.hpp"
#include "flash.hpp"
#include "hexroll.hpp"
#include "work_dir.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& source, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\nsource: %s\n%s\n", what, escaped(source).c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir("hexroll-fuzz-c");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr unsigned sizes[] = {0, 1, 2, 4, 8};
    Settings settings;
    settings.input = (work_dir / "in.c").string();
    settings.format = Format::c;
    ReadOptions& options = settings.read;
    options.element_size = sizes[data[0] % 5];
    options.big_endian = (data[0] & 8) != 0;
    if ((data[0] & 16) != 0) options.array = "t";
    if ((data[0] & 32) != 0) options.array = "t.px";  // an array member of a structure
    if ((data[0] & 64) != 0)
        options.macros = {{true, "BIG=2"}, {true, "F(a,...)=a __VA_OPT__(+) __VA_ARGS__"}, {false, "SMALL"}};
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    write_all(settings.input, source);
    const auto output = work_dir / "out.c";
    settings.output = output.string();

    // A name the source cannot declare is refused here, asking for -n.
    Blob blob;
    const ByteList& bytes = blob.list;
    Warnings warnings;
    try {
        blob = convert(settings, warnings);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        if (error.rfind(settings.input + ":", 0) != 0) broken("a refusal that does not name the file", source, error);
        if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos)
            broken("a refusal of more than one line", source, error);
        return 0;
    }
    if (!bytes.wide.empty()) broken("values kept aside", source, "");
    const Form form = form_of(settings, blob);
    for (const char c : form.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            broken("a name C cannot declare", source, form.name);
    if (bytes.size() > largest_declared_array) broken("an array past the size limit", source, "");
    // Past a mebibyte the written text would only cost this harness hundreds of MiB
    // (the writer has tests of its own): the values were read, within the limit.
    if (bytes.size() > (std::size_t{1} << 20)) return 0;
    write_outputs(outputs_of(settings, blob));
    const std::string written = read_all(output);
    const std::vector<long long> decoded = decode_values(written);
    bool same = bytes.size() == 0 ? written.find("{\n};") != std::string::npos : decoded.size() == bytes.size();
    for (std::size_t i = 0; same && bytes.size() > 0 && i < decoded.size(); ++i) same = decoded[i] == bytes.bytes[i];
    if (!same) broken("the source does not hold the values read", source, written);
    if (written.find("char " + form.name + "_ [] = {") == std::string::npos) broken("wrong names", source, written);
    return 0;
}

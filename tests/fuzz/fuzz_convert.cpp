// libFuzzer target over the conversion: each input is written as a listing, read with
// the tool's reader and written with its writer over an output file that already holds
// something. Invariants: no crash and no sanitizer report; either success with the
// model's warnings and an output whose values decode back to exactly the listing's
// values, or the model's error, and the old output left untouched; and with --strict,
// the model's outcome, the first oddity being the error. The same input is also read
// as plain hex digits (--from plain) and checked against the model of that reader.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../model.hpp"
#include "convert.hpp"
#include "hexroll.hpp"
#include "work_dir.hpp"

namespace {

[[noreturn]] void broken(const char* what, const std::string& listing, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\nlisting: %s\n%s\n", what, escaped(listing).c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_work_dir("hexroll-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing(reinterpret_cast<const char*>(data), size);
    const auto input = work_dir / "in.txt";
    const auto output = work_dir / "out.c";
    write_all(input, listing);
    write_all(output, "untouched");

    Settings settings;
    settings.input = input.string();
    settings.output = output.string();
    Blob blob;
    const ByteList& bytes = blob.list;
    Warnings warnings;
    std::string error;
    try {
        blob = convert(settings, warnings);
        write_outputs(outputs_of(settings, blob));
    } catch (const std::exception& e) {
        error = e.what();
    }
    const std::string written = read_all(output);
    const Conversion expected = model_read(listing, input.string());

    if (error.empty()) {
        if (!expected.ok) broken("success where the model fails", listing, expected.error);
        const auto decoded = decode_values(written);
        bool same = decoded.size() == expected.values.size();
        for (std::size_t i = 0; same && i < decoded.size(); ++i)
            same = decoded[i] == static_cast<long long>(static_cast<std::uint32_t>(expected.values[i]));
        if (!same || written != model_write(expected.values))
            broken("output differs from the values", listing, written);
        if (written.size() != source_size(bytes, Form{}))  // the size hint, and what "unchanged" compares first
            broken("source_size is not the written size", listing,
                   std::to_string(source_size(bytes, Form{}).value_or(0)));
        if (warning_lines(input.string(), warnings) != expected.warnings)
            broken("wrong warnings", listing, warnings_text(warning_lines(input.string(), warnings)));
    } else {
        if (expected.ok) broken("failure where the model succeeds", listing, error);
        if (written != "untouched") broken("a failed run changed the output", listing, written);
        if (error != expected.error) broken("wrong error", listing, error);
    }

    // --strict: the model's first oddity is the error, worded as its warning.
    Warnings strict_warnings;
    std::string strict_error;
    try {
        settings.read.strict = true;
        convert(settings, strict_warnings);
    } catch (const std::exception& e) {
        strict_error = e.what();
    }
    const Conversion strict_expected = model_read(listing, input.string(), true);
    if (strict_expected.ok != strict_error.empty() || strict_error != strict_expected.error)
        broken("wrong outcome with --strict", listing, strict_error + " / " + strict_expected.error);
    if (strict_error.empty() && !warning_lines(input.string(), strict_warnings).empty())
        broken("a warning with --strict", listing, warnings_text(warning_lines(input.string(), strict_warnings)));

    Blob plain;
    const ByteList& plain_bytes = plain.list;
    Warnings plain_warnings;
    std::string plain_error;
    try {
        settings.read.strict = false;
        settings.format = Format::plain;
        plain = convert(settings, plain_warnings);
    } catch (const std::exception& e) {
        plain_error = e.what();
    }
    const Conversion plain_expected = model_plain(listing, input.string());
    if (plain_expected.ok != plain_error.empty() || plain_error != plain_expected.error)
        broken("wrong outcome with --from plain", listing, plain_error + " / " + plain_expected.error);
    if (plain_error.empty()) {
        const bool same = std::equal(plain_bytes.bytes.begin(), plain_bytes.bytes.end(), plain_expected.values.begin(),
                                     plain_expected.values.end(), [](unsigned char a, int b) { return a == b; });
        if (!same || !plain_bytes.wide.empty()) broken("wrong bytes with --from plain", listing, "");
        if (warning_lines(input.string(), plain_warnings) != plain_expected.warnings)
            broken("wrong warnings with --from plain", listing, "");
    }
    return 0;
}

// The conversion: read (listing, bytes, C, Intel HEX, S-records, plain hex or an image -> byte
// list) -> range, padding, CRC -> the names and the size check; then the outputs.
#include "convert.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "command_line.hpp"
#include "flash.hpp"
#include "input_file.hpp"
#include "readers.hpp"

namespace {

using Reader = void (*)(const InputFile&, const ReadOptions&, Blob&, Warnings&);

// Each format and its reader: the one place that names them all.
struct FormatReader {
    Format format;
    Reader read;  // cppcheck-suppress unusedStructMember ; called through the table, below
};

const std::array<FormatReader, 7> readers = {{
    {Format::listing, read_listing},
    {Format::binary, read_binary},
    {Format::c, read_c},
    {Format::ihex, read_ihex},
    {Format::srec, read_srec},
    {Format::plain, read_plain},
    {Format::image, read_image},
}};

}  // namespace

void read_input(const Settings& settings, Blob& blob, Warnings& warnings) {
    const InputFile in(settings.input);
    const auto* const reader = std::find_if(readers.begin(), readers.end(),
                                            [&](const FormatReader& each) { return each.format == settings.format; });
    ReadOptions options = settings.read;
    options.most_values =
        most_values(options.memory, settings.compiler == Compiler::gcc, options.range.start.value_or(0));
    reader->read(in, options, blob, warnings);
}

// Without -n a C array gives its own name, which must then make a good name too.
Form form_of(const Settings& settings, const Blob& blob) {
    Form form;
    const Origin& origin = blob.origin;
    if (!settings.name.empty()) {
        form.name = settings.name;
    } else if (!origin.array_name.empty()) {
        if (const std::string problem = name_problem(origin.array_name); !problem.empty())
            throw std::invalid_argument(shown_name(settings.input) + ": " + problem + "; name it with -n NAME");
        form.name = origin.array_name;
    }
    if (settings.read.memory != nullptr) form.memory = settings.read.memory->attribute;
    form.address = origin.address;
    form.crc = blob.crc;
    form.picture = origin.picture;
    form.compiler = settings.compiler;
    form.layout = layout_of(settings, origin);
    return form;
}

Blob convert(const Settings& settings, Warnings& warnings) {
    Blob blob;
    read_input(settings, blob, warnings);
    apply_image_options(settings, blob);
    note_if_empty(settings.input, blob.list, warnings, settings.read.strict);
    const Form form = form_of(settings, blob);
    check_elements(settings, form, blob.list);
    const std::string input = shown_name(settings.input);
    if (settings.compiler == Compiler::gcc) {
        check_gcc_size(input, form.name, blob.list.size());
    } else {
        check_flash_size(settings.read.memory, input, form.name, blob.list.size(), warnings, settings.read.strict);
    }
    return blob;
}

std::vector<Output> outputs_of(const Settings& settings, const Blob& blob) {
    const Form form = form_of(settings, blob);
    std::vector<Output> outputs{source_output(settings.output, blob.list, form)};
    if (!settings.header.empty()) outputs.push_back(header_output(settings.header, blob.list.size(), form));
    if (!settings.preview.empty() && form.picture)
        outputs.push_back(preview_output(settings.preview, blob.list, *form.picture));
    return outputs;
}

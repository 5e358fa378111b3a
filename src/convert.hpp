// The conversion as a library: what main runs between the command line and printing,
// and the fuzz targets with it.
#pragma once

#include <vector>

#include "hexroll.hpp"

// Reads the input with the reader that settings.format names, the input opened here
// and closed before this returns.
void read_input(const Settings& settings, Blob& blob, Warnings& warnings);

// The input read and taken through the steps every input gets (--range, --pad-to,
// --crc), refused when the array cannot be named or does not fit its memory.
// Warnings are kept for the caller to print; nothing is written.
Blob convert(const Settings& settings, Warnings& warnings);

// The names and the memory the output declares for `blob`.
Form form_of(const Settings& settings, const Blob& blob);

// What a converted blob is written as: the source, and the header and the preview
// when asked for, which write_outputs puts in place as one result. `blob` must outlive them.
std::vector<Output> outputs_of(const Settings& settings, const Blob& blob);

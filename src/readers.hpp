// The readers, each of one shape: read_X(input, options, blob, warnings) appends the
// input's values to blob.list and says what else the input tells in blob.origin.
// Errors are thrown as std::exception; with options.strict, what would be a warning
// is thrown too. Beside each reader, the test of whether text looks like its format,
// which the listing reader reads to tell a file of another format.
#pragma once

#include <cstdint>
#include <string_view>

#include "hexroll.hpp"
#include "input_file.hpp"

// listing_reader.cpp: refuses a file that is plainly of another format, unless
// options.format_given (--from listing).
void read_listing(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// binary_reader.cpp
void read_binary(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// c/reader.cpp
void read_c(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// ihex_reader.cpp and srec_reader.cpp: the image laid out over options.range, which
// blob.range_kept then says.
void read_ihex(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
void read_srec(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// plain_reader.cpp
void read_plain(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// image_reader.cpp: options.pixels packs the picture; blob.origin.picture says its size.
void read_image(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings);
// Whether the regular file `name` starts as an image whose header parses, by its first
// block: a picture given an image's options without --from. False for anything else
// (standard input, a FIFO, a file that cannot be read), which is not read at all.
bool starts_as_image(const std::string& name);

// The format tests, over one whitespace-separated token of `size` characters whose
// first characters are `text`; those past `text` are taken as hex digits when
// `rest_hex`.
// ihex_reader.cpp: a ':' and at least ten hex digits.
bool looks_like_ihex(std::string_view text, std::uint64_t size, bool rest_hex);
// srec_reader.cpp: 'S', a record type among `types` ("123": data records), and hex
// digits, at least ten characters in all.
bool looks_like_srec(std::string_view text, std::uint64_t size, bool rest_hex, std::string_view types);
// plain_reader.cpp: hex digits alone.
bool looks_like_plain(std::string_view text, bool rest_hex);

// c/reader.cpp: what a run of tokens tells of C source, one token at a time.
struct CSigns {
    bool hinted = false;       // a brace, "=" after "[...]", a comment, or "#" and a letter
    bool declaration = false;  // "={", or "=" and "{" at the end and start of tokens
    bool directive = false;    // a token starting with #define or #include
    bool braces = false;
    bool after_equals = false;    // the latest character of the latest token is "="
    bool after_brackets = false;  // a "[...]" was seen: a "=" after it makes a declaration
    // A token that says nothing of C, but parts the tokens around it ("0x3f,").
    void neutral() { after_equals = false; }
    // The first `size` characters of a token.
    void token(const unsigned char* text, std::size_t size);
    // Whether the tokens are plainly C source as a whole.
    bool plainly_c() const { return declaration || (directive && braces); }
};

// hexroll's parts and what they share. The spine is main -> convert -> write:
//   command_line.cpp    the options and the two names, turned into Settings once
//   convert.cpp         the conversion: the reader the format names, then range,
//                       padding, CRC, the names and the size check; the outputs
//   readers.hpp         every reader's one shape, each with its format's test
//   listing_reader.cpp  a hex listing -> byte list, with its warnings
//   listing_fast.cpp    its fast rung: the usual tokens, eight at a time in vectors
//                       (listing_bytes.hpp: the byte classes both read)
//   binary_reader.cpp   raw bytes -> byte list
//   input_file.cpp      an input by name, read in blocks (input_file.hpp)
//   c/                  one array of a C file -> byte list, as a compiler lays it out
//                       (text, lexer, tokens, preprocessor, macros, types, constants, declarations,
//                       initializer, and words: C's word tables, which the name check
//                       reads too; read_c in c/reader.cpp is all the rest of the tool sees)
//   ihex_reader.cpp     an Intel HEX image -> byte list
//   srec_reader.cpp     an S-record image -> byte list
//   plain_reader.cpp    plain hex digits (xxd -p) -> byte list
//   image_reader.cpp    a PNG, BMP or netpbm picture -> byte list, packed as --pixels says
//   image_codec.cpp     the image decoder and the preview's encoder (stb_image), bounded
//   pixels.cpp          the pixel formats: a picture packed, and drawn back (pixels.hpp)
//   preview.cpp         --preview: the packed picture drawn back, scaled, as a PNG
//   firmware_image.cpp  what those two share: lines, record checks, the image laid out
//   image_options.cpp   what every input gets after reading: --range, --pad-to, --crc
//   flash.cpp           the flash memories, their limits and the size check (flash.hpp)
//   crc.cpp             the CRC algorithms, table-driven
//   source_writer.cpp   byte list -> the C source, and the header, in a compiler's form:
//   dialect.hpp         what a form writes, behind one interface, and the value notation
//   dialect_iar.cpp     IAR's form (the default)
//   dialect_gcc.cpp     avr-gcc's form
//   value_type.hpp      the element types (--type), one table
//   output_file.cpp     replaces an output file whole, or leaves it alone
//   file_io.cpp         the system's file calls, by UTF-8 name on every platform:
//                       file_io_posix.cpp and file_io_win32.cpp, each built on its own
//                       platform, what both share in file_io.cpp and file_io_shared.hpp
//   simd.hpp            the 16-byte vector shim (SSE2, NEON) the wide kernels are written over
//   hex_digits.hpp      hex digits: their values, the one table, and as written
//   messages.cpp        what every message is made of (messages.hpp): numbers, escaped
//                       text, shown names, option words, the refusal, the warnings
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hex_digits.hpp"
#include "messages.hpp"
#include "pixels.hpp"
#include "value_type.hpp"

// Written line ends are the host's: CR LF on Windows, as its tools expect.
#ifdef _WIN32
constexpr char line_end[] = "\r\n";
#else
constexpr char line_end[] = "\n";
#endif

// The value of a digit of C's constants, in any base up to 16; 16 for anything else,
// which no base takes.
inline int digit_value(char c) {
    return hex_value[static_cast<unsigned char>(c)];
}

// Under AddressSanitizer, the bytes of a buffer past those it holds are put off
// limits, so that a read or write past the data is reported rather than served stale
// or unset bytes; in other builds these do nothing.
#if defined(__SANITIZE_ADDRESS__)
#define HEXROLL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEXROLL_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef HEXROLL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
inline void forbid_access(const void* at, std::size_t bytes) {
    __asan_poison_memory_region(at, bytes);
}
inline void allow_access(const void* at, std::size_t bytes) {
    __asan_unpoison_memory_region(at, bytes);
}
#else
inline void forbid_access(const void* /*at*/, std::size_t /*bytes*/) {}
inline void allow_access(const void* /*at*/, std::size_t /*bytes*/) {}
#endif

// An allocator whose resize leaves the new elements unset, for a buffer that is
// written next: growing by a block costs no zero-filling.
template <typename T>
struct Unfilled : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <typename U>
    explicit Unfilled(const Unfilled<U>& /*other*/) {}
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(at)) U;
        } else {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    }
};

// The values of a conversion, in input order. Nearly every value is a byte, kept in
// one byte; the few that are not (a sign in the listing gives -1 to -15) are kept
// aside by position, with a 0 in their place in `bytes`.
struct ByteList {
    std::vector<unsigned char, Unfilled<unsigned char>> bytes;
    std::vector<std::pair<std::size_t, int>> wide;  // (position, value), positions rising
    std::size_t size() const { return bytes.size(); }
    // Room for `more` values, in large pages where the system offers them.
    void reserve(std::size_t more);
    // Grows `bytes` by `room` unset bytes for a reader to write values straight into,
    // and returns where they start. Under AddressSanitizer the capacity past them is
    // off limits until end_room(), so that a value written past the room is reported.
    unsigned char* open_room(std::size_t room);
    // Ends the room, keeping the bytes before `end`.
    void end_room(const unsigned char* end);
    std::size_t room_spare = 0;  // the capacity past the open room
};

// How INFILE is read (--from).
enum class Format { listing, binary, c, ihex, srec, plain, image };

// Which compiler the output is for (--compiler).
enum class Compiler { iar, gcc };

// --range START:END, END not included: addresses of a firmware image, offsets into
// the bytes of other inputs.
struct Range {
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> end;
    std::string text;  // as given, for messages
    bool given() const { return start || end; }
};

// What the readers are told, checked once by the command line.
struct ReadOptions {
    bool format_given = false;  // --from or -b: a listing is then read as one, whatever it looks like
    bool strict = false;        // --strict: what would be a warning is an error
    bool name_given = false;    // -n: the output does not take a C array's name
    std::string array;          // --array: which array of a C file; empty: its only one
    unsigned element_size = 0;  // --element-size: 1, 2, 4 or 8; 0: as declared (1 for a bare list)
    unsigned int_size = 2;      // --int-size: the bytes of a C file's int, 2 (AVR) or 4 (a host's)
    bool big_endian = false;    // --big-endian: wide elements high byte first
    unsigned char fill = 0xff;  // --fill: gaps in a firmware image, and --pad-to's padding
    Range range;
    // -D (true) and -U (false) with --from c, each with its text ("N=4"), in the order given.
    std::vector<std::pair<bool, std::string>> macros;
    const struct Memory* memory = nullptr;  // --memory (flash.hpp); nullptr: not given
    // The most values a reader holds: past them the array can only be refused
    // (--compiler gcc, --memory), so the input is refused there, though it may not end.
    std::uint64_t most_values = ~std::uint64_t{0};
    PixelOptions pixels;  // --pixels, --threshold, --invert, --background, --dither
};

// How the output lays its values out and where it places them (--type, --section,
// --address, --keep, --align, --eol): the writer's options, as given.
struct ArrayLayout {
    const ValueType* type = plain_char;  // --type; nullptr: auto, the C array's declared type
    bool big_endian = false;             // a value's bytes high byte first
    std::string section;                 // --section; empty: the form's own
    std::optional<std::uint32_t> place;  // --address (IAR's form only)
    bool keep = false;                   // --keep: kept by the linker though nothing refers to it
    std::uint32_t align = 0;             // --align: a power of two; 0: none asked for
    enum class Eol { native, lf, crlf } eol = Eol::native;
};

// What a run was asked to do.
struct Settings {
    std::string input;
    std::string output;
    std::string header;   // empty: no header
    std::string preview;  // --preview: a PNG of the packed picture; empty: none
    std::string name;     // the pointer, the array is name + "_"; empty: from the input, else "packed"
    Format format = Format::listing;
    ReadOptions read;
    std::uint32_t pad_to = 0;                                                 // --pad-to: a power of two; 0: no padding
    const struct CrcAlgorithm* crc = nullptr;                                 // --crc; nullptr: none
    enum class CrcAppend { none, little, big } crc_append = CrcAppend::none;  // --crc-append
    Compiler compiler = Compiler::iar;
    ArrayLayout layout;
};

// A picture's size and the format its pixels are packed in.
struct Picture {
    std::size_t width;
    std::size_t height;
    const PixelFormat* format;
};

// What an input tells about itself besides its values.
struct Origin {
    std::optional<Picture> picture;           // an image's size and its pixels' format
    std::string array_name;                   // a C array's name, which the output takes without -n
    std::optional<std::uint32_t> address;     // a firmware image's lowest address
    const ValueType* element_type = nullptr;  // a C array's declared integer type, for --type auto
};

// A CRC over the array, as the header defines it and the source notes it.
struct Checksum {
    const struct CrcAlgorithm* algorithm;
    std::uint32_t value;
    std::size_t covered;  // the bytes it covers, from the first
    Settings::CrcAppend appended;
};

// What a read gives, and what the steps after it make of it.
struct Blob {
    ByteList list;
    Origin origin;
    bool range_kept = false;      // the reader kept --range itself (a firmware image's addresses)
    std::optional<Checksum> crc;  // --crc, over the array as written
};

// How the source and the header declare the values.
struct Form {
    std::string name = "packed";           // the pointer; the array is name + "_"
    std::string memory = "__hugeflash";    // the memory attribute (IAR's form only)
    std::optional<std::uint32_t> address;  // a firmware image's lowest address, for the header
    std::optional<Checksum> crc;           // --crc
    std::optional<Picture> picture;        // an image's, for the header
    Compiler compiler = Compiler::iar;
    ArrayLayout layout;  // its type resolved: never auto
};

// image_options.cpp: what every input gets after reading, in this order: --range as
// offsets (unless the reader kept the range), --pad-to, --crc and --crc-append, which
// sets blob.crc.
void apply_image_options(const Settings& settings, Blob& blob);

// output_file.cpp
// A growing output in blocks: `put` fills the block, `flush` hands it on.
struct BlockWriter {
    char* begin;
    char* pos;
    char* end;
    std::function<void(const char*, std::size_t)> hand_on;
    void flush() {
        hand_on(begin, static_cast<std::size_t>(pos - begin));
        pos = begin;
    }
    std::size_t room() const { return static_cast<std::size_t>(end - pos); }
};

// One output and what it is to hold: `produce` puts it, `size` is how long it is where
// that is known without producing it (the room reserved on disk, and what an old
// file's length is compared with first; without it, an old file is compared as the
// output is produced).
struct Output {
    std::string name;
    std::optional<unsigned long long> size;
    std::function<void(BlockWriter&)> produce;
};

// Writes `outputs` as one result. An existing file that already holds its bytes is
// left alone; every other regular file (or new name) is first written in full beside
// itself, and only when all are written are they put in place, each in one step, so
// that a failure before that leaves every output as it was. Standard output or error
// by any name ("-", /dev/stdout, the file it is redirected to), devices, FIFOs and a
// file in a folder that takes no new file are written directly, after the others are
// written aside.
void write_outputs(const std::vector<Output>& outputs);
// Refuses a header that is the same file as OUTFILE or INFILE, and a preview that is
// the same file as any of them (or the same stream), under any name: writing it would
// destroy the other.
void check_header_apart(const Settings& settings);

// source_writer.cpp: the C source, and the header that declares what it defines, in the form of
// `form.compiler`; `bytes` must outlive the Output. source_size is the length of the
// source, where the form tells it in advance.
std::optional<std::size_t> source_size(const ByteList& bytes, const Form& form);
Output source_output(const std::string& name, const ByteList& bytes, const Form& form);
Output header_output(const std::string& name, std::size_t count, const Form& form);
// preview.cpp: the picture that `bytes` pack, drawn back as a PNG (refused when it
// cannot be made), each pixel a square of preview_scale pixels; `bytes` need not outlive it.
Output preview_output(const std::string& name, const ByteList& bytes, const Picture& picture);
std::size_t preview_scale(std::size_t width, std::size_t height);
// The writer's options as the output takes them: --type auto is the C array's
// declared type, and --big-endian orders a value's bytes. Refuses auto where the array
// has no such type.
ArrayLayout layout_of(const Settings& settings, const Origin& origin);
// Refuses values that the form's type cannot take: a count of bytes that is not a
// whole number of its values, a value that is not a byte.
void check_elements(const Settings& settings, const Form& form, const ByteList& bytes);
// The source alone, as the fuzz targets write it.
void write_file(const std::string& name, const ByteList& bytes, const Form& form);

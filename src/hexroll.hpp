// hexroll's parts and what they share. The spine is main -> read -> write:
//   command_line.cpp    the options and the two names
//   listing_reader.cpp  a hex listing -> byte list, with its warnings
//   listing_fast.cpp    its fast rung: the usual tokens, eight at a time in vectors
//                       (listing_bytes.hpp: the byte classes both read)
//   binary_reader.cpp   raw bytes -> byte list
//   c/                  one array of a C file -> byte list, as a compiler lays it out
//                       (text, lexer, preprocessor, macros, types, constants, declarations,
//                       initializer; read_c in c/reader.cpp is all the rest of the tool sees)
//   ihex_reader.cpp     an Intel HEX image -> byte list
//   srec_reader.cpp     an S-record image -> byte list
//   plain_reader.cpp    plain hex digits (xxd -p) -> byte list
//   firmware_image.cpp  what those two share: lines, record checks, the image laid out
//   image_options.cpp   what every input gets after reading: --range, --pad-to, --crc
//   crc.cpp             the CRC algorithms, table-driven
//   source_writer.cpp   byte list -> the C source, and the header
//   output_file.cpp     replaces an output file whole, or leaves it alone
//   file_io.cpp         the system's file calls, by UTF-8 name on every platform:
//                       file_io_posix.cpp and file_io_win32.cpp, each built on its own
//                       platform, what both share in file_io.cpp and file_io_shared.hpp
//   simd.hpp            the 16-byte vector shim (SSE2, NEON) the wide kernels are written over
//   hex_digits.hpp      a hex digit's value, the one table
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

// Written line ends are the host's: CR LF on Windows, as its tools expect.
#ifdef _WIN32
constexpr char line_end[] = "\r\n";
#else
constexpr char line_end[] = "\n";
#endif

// An option as messages name it, from its long name: "--from", or "FROM" when
// hexroll runs for hexroll_add_blob (HEXROLL_HINTS=cmake in its environment), so that
// a hint in a build log names what the user writes there.
std::string option_word(const std::string& name);
bool hints_for_cmake();
// -D as messages name it: "DEFINE" in a build's hints.
inline const char* define_word() {
    return hints_for_cmake() ? "DEFINE" : "-D";
}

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
enum class Format { listing, binary, c, ihex, srec, plain };

// Which compiler the output is for (--compiler).
enum class Compiler { iar, gcc };

// What a run was asked to do.
struct Settings {
    std::string input;
    std::string output;
    std::string header;  // empty: no header
    std::string name;    // the pointer, the array is name + "_"; empty: from the input, else "packed"
    Format format = Format::listing;
    bool format_given = false;  // --from or -b: a listing is then read as one, whatever it looks like
    bool strict = false;
    std::string array;          // --array: which array of a C file; empty: its only one
    unsigned element_size = 0;  // --element-size: 1, 2, 4 or 8; 0: as declared (1 for a bare list)
    bool big_endian = false;    // --big-endian: wide elements high byte first
    unsigned char fill = 0xff;  // --fill: gaps in a firmware image, and --pad-to's padding
    std::string memory;         // --memory: flash, farflash or hugeflash; empty: not given
    // --range START:END, END not included: addresses of a firmware image, offsets into
    // the bytes of other inputs; range_text is the range as given, for messages.
    std::optional<std::uint64_t> range_start;
    std::optional<std::uint64_t> range_end;
    std::string range_text;
    std::uint32_t pad_to = 0;                                                 // --pad-to: a power of two; 0: no padding
    const struct CrcAlgorithm* crc = nullptr;                                 // --crc; nullptr: none
    enum class CrcAppend { none, little, big } crc_append = CrcAppend::none;  // --crc-append
    bool has_range() const { return range_start || range_end; }
    // -D (true) and -U (false) with --from c, each with its text ("N=4"), in the order given.
    std::vector<std::pair<bool, std::string>> macros;
    Compiler compiler = Compiler::iar;
};

// The largest object each flash memory holds, in bytes, as IAR's C/C++ compiler
// reference guide for AVR gives them. For __farflash its table of memory attributes
// says 32 Kbytes and its description of the keyword 65,535 bytes: the larger is the
// limit, the smaller a warning.
constexpr std::uint64_t flash_most = 32'768;
constexpr std::uint64_t farflash_most = 65'535;
constexpr std::uint64_t hugeflash_most = 8'388'608;
// The largest array a declared size may make without --memory, in bytes (16 MiB,
// the firmware readers' largest span too): more than any AVR's memory.
constexpr std::uint64_t largest_declared_array = std::uint64_t{1} << 24;

// What an input tells about itself besides its values.
struct Origin {
    std::string array_name;                // a C array's name, which the output takes without -n
    std::optional<std::uint32_t> address;  // a firmware image's lowest address
};

// A CRC over the array, as the header defines it and the source notes it.
struct Checksum {
    const struct CrcAlgorithm* algorithm;
    std::uint32_t value;
    std::size_t covered;  // the bytes it covers, from the first
    Settings::CrcAppend appended;
};

// How the source and the header declare the values.
struct Form {
    std::string name = "packed";           // the pointer; the array is name + "_"
    std::string memory = "__hugeflash";    // the memory attribute (IAR's form only)
    std::optional<std::uint32_t> address;  // a firmware image's lowest address, for the header
    std::optional<Checksum> crc;           // --crc
    Compiler compiler = Compiler::iar;
};

// Inputs that convert but hold what their author is unlikely to have meant; printed
// one line per kind, in this order.
enum class Oddity {
    more_digits,
    no_prefix,
    sign,
    letter_after,
    no_values,
    no_end_record,
    mostly_fill,
    memory_size,
    redefined
};
constexpr std::size_t oddity_count = 9;

struct Warnings {
    struct Seen {
        std::uint64_t count = 0;  // tokens of this kind
        std::uint64_t line = 0;   // where the first one is; 0: not at a line
        std::string what;         // the first one's problem, as in `token "126," has no 0x prefix: ...`
    };
    std::array<Seen, oddity_count> seen;
    std::string hint;  // ends every warning line: what else the input looks like, and its option
};

// One oddity at `line` of the input shown as `shown` (0: the input as a whole): a
// warning, or with `strict` the error "SHOWN:LINE: WHAT".
void note_oddity(Warnings& warnings, Oddity kind, const std::string& shown, std::uint64_t line, const std::string& what,
                 bool strict);

// "NAME:LINE: warning: ..." lines, one per kind seen, in a fixed order.
std::vector<std::string> warning_lines(const std::string& shown_name, const Warnings& warnings);

// 40000 as "40,000".
std::string with_thousands(std::uint64_t number);
// "0x" and `value` in at least `digits` hex digits, capitals for C constants (0x1F800UL).
std::string hex_text(std::uint64_t value, int digits, bool capitals);

// `text` as a message shows it, whatever it holds: printable UTF-8 as it stands; each
// byte of a control character (C0, DEL, C1, the line and paragraph separators, the
// bidirectional overrides) or of invalid UTF-8 as \xNN; cut after `most` characters
// with "...". Every file name and option value a message quotes goes through it, so
// that the message stays one line that a terminal only prints.
std::string printable(std::string_view text, std::size_t most = 1024);

// The input's name as messages show it ("<stdin>" for "-"), through printable.
std::string shown_name(const std::string& name);

// An input by name, "-" for standard input; closed when it goes out of scope.
struct InputFile {
    explicit InputFile(const std::string& input);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Fills `buffer` with up to `size` bytes, fewer only at the end; 0 at the end.
    std::size_t read(char* buffer, std::size_t want) const;
    std::string name;             // as messages show it
    unsigned long long size = 0;  // a regular file's size; 0 when unknown
    int fd;
    bool opened = false;  // by name, and so closed here (it may get descriptor 0, were standard input closed)
};

// Readers: append the input's values. Errors are thrown as std::exception; with
// `strict`, what would be a warning is thrown too.
// The listing reader refuses a file that is plainly of another format, unless
// `settings.format_given` (--from listing).
void read_listing(const Settings& settings, ByteList& list, Warnings& warnings);
void read_binary(const std::string& name, ByteList& list);
void read_plain(const std::string& name, ByteList& list);
void read_c(const Settings& settings, ByteList& list, Warnings& warnings, Origin& origin);
void read_ihex(const Settings& settings, ByteList& list, Warnings& warnings, Origin& origin);
void read_srec(const Settings& settings, ByteList& list, Warnings& warnings, Origin& origin);
// The reader that `settings.format` names.
void read_input(const Settings& settings, ByteList& list, Warnings& warnings, Origin& origin);
void note_if_empty(const std::string& name, const ByteList& bytes, Warnings& warnings, bool strict);
// What every input gets after reading, in this order: --range as offsets (a firmware
// image has had its range laid out), --pad-to, --crc and --crc-append. Returns the
// CRC, if one was asked for.
std::optional<Checksum> apply_image_options(const Settings& settings, ByteList& list);

// How the source writes a value: 0x06, 0xffffffff.
std::string value_text(int value);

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

// One output and what it is to hold: `produce` puts it, `size` is how long it is (a
// hint for the file system, and what an old file is compared with first).
struct Output {
    std::string name;
    unsigned long long size;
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

// Refuses a header that is the same file as OUTFILE or INFILE, under any name: writing
// it would destroy the other.
void check_header_apart(const Settings& settings);

// Writers: the C source, and the header that declares what it defines; `bytes` must
// outlive the Output. source_size is the length of the source.
std::size_t source_size(const ByteList& bytes, const Form& form);
Output source_output(const std::string& name, const ByteList& bytes, const Form& form);
Output header_output(const std::string& name, std::size_t count, const Form& form);
// The source alone, as the fuzz targets write it.
void write_file(const std::string& name, const ByteList& bytes, const Form& form);

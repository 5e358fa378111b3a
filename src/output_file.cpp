// Outputs are never left half-written, and the source and its header are one result:
// each regular file (or new name) among them is written in full to a temporary file
// beside it, and only when all are written are they renamed over their outputs, one
// right after the other, under a lock that another run on the same outputs waits for.
// An output that already holds the bytes is not touched at all, so a build sees no
// change. Standard streams, devices and FIFOs are written directly, and a file in place
// only where its folder takes no new file. A signal that ends the run removes the
// temporary files first (file_io).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "file_io.hpp"
#include "hexroll.hpp"

namespace {

// Blocks large enough to keep system calls rare, and for a small output no larger than
// it (a small block comes from the heap, without mapping memory); every block holds
// at least a line of values.
constexpr std::size_t largest_block = std::size_t{1} << 18;
constexpr std::size_t smallest_block = std::size_t{1} << 12;
// Below this, reserving disk blocks up front costs more than it saves.
constexpr unsigned long long worth_reserving = 1ull << 20;

// What an output is to hold: `produce` puts it, `size` is how long it should be, where
// known; an output of unknown length gets the largest blocks.
struct Source {
    std::optional<unsigned long long> size;
    const std::function<void(BlockWriter&)>& produce;
    std::size_t block_size() const {
        const unsigned long long length = size.value_or(largest_block);
        return length >= largest_block ? largest_block : length < smallest_block ? smallest_block : length + 1;
    }
};

[[noreturn]] void fail(const char* what, const std::string& name) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " output \"" + printable(name) + "\"");
}

// Produces `source` with its blocks going to `hand_on`.
void produce_into(const Source& source, std::function<void(const char*, std::size_t)> hand_on) {
    const std::size_t size = source.block_size();
    const std::unique_ptr<char[]> block(new char[size]);  // not zero-filled: every byte is written first
    BlockWriter out{block.get(), block.get(), block.get() + size, std::move(hand_on)};
    source.produce(out);
    out.flush();
}

// Whether the regular file `name` of `old_size` bytes holds exactly `source`, read a
// block at a time beside the one produced. Stops producing at the first difference,
// or as soon as more is produced than the file holds.
bool holds_already(const std::string& name, unsigned long long old_size, const Source& source) {
    const int fd = file_io::open_for_reading(name);
    if (fd < 0) return false;
    struct Differs {};
    const std::size_t piece = source.block_size();
    const std::unique_ptr<char[]> old_block(new char[piece]);
    unsigned long long compared = 0;
    bool same = true;
    try {
        // What is handed on may be longer than a block (a very long line): it is
        // compared a block at a time.
        produce_into(source, [&](const char* data, std::size_t size) {
            if (size > old_size - compared) throw Differs{};
            compared += size;
            for (std::size_t done = 0; done < size;) {
                const std::size_t part = size - done < piece ? size - done : piece;
                if (file_io::read_full(fd, old_block.get(), part) != static_cast<long long>(part) ||
                    std::memcmp(old_block.get(), data + done, part) != 0)
                    throw Differs{};
                done += part;
            }
        });
    } catch (const Differs&) {
        same = false;
    }
    file_io::close(fd);
    return same && compared == old_size;
}

// Writes `source` to `fd`, reporting failures under `name`.
void produce_to(int fd, const std::string& name, const Source& source) {
    produce_into(source, [&](const char* data, std::size_t size) {
        if (!file_io::write_all(fd, data, size)) fail("cannot write", name);
    });
}

// The standard stream that `name` is, by any name: "-", /dev/stdout, /proc/self/fd/1
// or the file that standard output or error is open on; -1 for none. Written to as
// "-" is (appended where the stream appends), never replaced.
int stream_named(const std::string& name) {
    if (name == "-") return file_io::standard_output;
    if (name.empty()) return -1;
    if (file_io::names_descriptor(name, file_io::standard_output)) return file_io::standard_output;
    if (file_io::names_descriptor(name, file_io::standard_error)) return file_io::standard_error;
    return -1;
}

// An output written directly, to `stream` or else to a descriptor opened by name.
struct Direct {
    const Output* output;
    int stream;
};

// Writes each of `direct` in place: a standard stream, a device, a FIFO, or a file in
// a folder that takes no new file. All are opened before any is changed, so that one
// that cannot be opened leaves every output as it was. Unless `may_wait`, a FIFO that
// has no reader yet is refused rather than waited for.
void write_directly(const std::vector<Direct>& direct, bool may_wait) {
    struct Opened {
        int fd;
        file_io::Status before;
        bool ours;
    };
    std::vector<Opened> opened;
    opened.reserve(direct.size());
    const auto close_from = [&](std::size_t first) {
        for (std::size_t i = first; i < opened.size(); ++i)
            if (opened[i].ours) file_io::close(opened[i].fd);
    };
    try {
        for (const Direct& one : direct) {
            if (one.stream >= 0) {
                opened.push_back({one.stream, {}, false});
                continue;
            }
            const file_io::Status before = file_io::status_of(one.output->name);
            const int fd = file_io::open_for_writing(one.output->name, may_wait);
            if (fd < 0) fail("cannot create", one.output->name);
            opened.push_back({fd, before, true});
        }
        for (std::size_t i = 0; i < direct.size(); ++i) {
            const Output& output = *direct[i].output;
            if (opened[i].ours && !file_io::empty_if_regular(opened[i].fd)) fail("cannot write", output.name);
            produce_to(opened[i].fd, output.name, Source{output.size, output.produce});
            if (opened[i].ours) file_io::keep_special_bits(opened[i].fd, opened[i].before);  // which the writes cleared
        }
    } catch (...) {
        close_from(0);
        throw;
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
        if (!opened[i].ours || file_io::close(opened[i].fd)) continue;
        const int error = errno;  // closing can still report a failed write
        close_from(i + 1);
        errno = error;
        fail("cannot write", direct[i].output->name);
    }
}

// An output written in full to `temp`, to be renamed over `target`.
struct Staged {
    std::string name;
    std::string temp;
    std::string target;
};

// Whether a temporary file that could not be made says that the folder takes no new
// file (so that a writable output there is written in place), rather than that none
// can be made now (a full disk, no free inodes, too many open files).
bool folder_takes_no_file(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Leaves `output` alone when it already holds its bytes, or writes it in full to a
// temporary file, listed in `staged` from the moment it exists. False when `output` is
// to be written directly instead.
bool stage(const Output& output, std::vector<Staged>& staged) {
    const Source source{output.size, output.produce};
    const std::string& name = output.name;
    const file_io::Status status = file_io::status_of(name);
    if (name.empty() || status.kind == file_io::Kind::other) return false;
    // A known length spares reading a file of another length.
    if (status.kind == file_io::Kind::regular && (!output.size || status.size == *output.size) &&
        holds_already(name, status.size, source))
        return true;
    if (!status.writable) {  // as opening it for writing would: a read-only output is not replaced
        errno = EACCES;
        fail("cannot create", name);
    }

    // A symbolic link stays: the file it leads to is the one replaced.
    const std::string target = status.link ? file_io::link_target(name) : name;
    std::string temp;
    const int fd = file_io::create_temp_beside(target, temp);
    if (fd < 0) {
        if (!folder_takes_no_file(errno) || status.kind != file_io::Kind::regular) fail("cannot create", name);
        return false;
    }
    staged.push_back({name, temp, target});
    try {
        if (output.size && *output.size >= worth_reserving) file_io::reserve_space(fd, *output.size);
        produce_to(fd, name, source);
        // After the last write, which would clear set-user-ID and set-group-ID again.
        file_io::set_permissions(fd, status);
    } catch (...) {
        file_io::close(fd);
        throw;
    }
    if (!file_io::close(fd)) fail("cannot write", name);  // closing can still report a failed write
    return true;
}

// The regular file that `name` stands for, with "-" for the standard stream `fd`.
std::optional<file_io::FileId> file_named(const std::string& name, int fd) {
    return name == "-" ? file_io::file_id(fd) : file_io::file_id(name);
}

// Whether `name` is to be replaced by a file written beside it (or, in a folder that
// takes no new file, written in place): a regular file or a new name.
bool is_file(const std::string& name) {
    return !name.empty() && stream_named(name) < 0 && file_io::status_of(name).kind != file_io::Kind::other;
}

// Runs that write the same source and header take turns, from the first comparison
// to the last rename, so that the pair is always one run's. A single file needs no
// turn (its rename is one step), and so a run whose other output is a stream, a
// device or a FIFO (which may wait for a reader for ever) never holds one.
struct Turn {
    int lock = -1;
    explicit Turn(const std::vector<Output>& outputs) {
        const auto files =
            std::count_if(outputs.begin(), outputs.end(), [](const Output& output) { return is_file(output.name); });
        if (files > 1) lock = file_io::lock_folder_of(outputs[0].name);
    }
    ~Turn() { file_io::unlock_folder(lock); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

}  // namespace

void write_outputs(const std::vector<Output>& outputs) {
    file_io::catch_signals();  // before the first byte: a file-size limit fails a write even in place
    const Turn turn(outputs);
    std::vector<Staged> staged;
    staged.reserve(outputs.size());  // so that listing a temporary file cannot fail
    try {
        std::vector<Direct> direct;
        for (const Output& output : outputs) {
            const int stream = stream_named(output.name);
            if (stream >= 0 || !stage(output, staged)) direct.push_back({&output, stream});
        }
        // Written in place only once the others are safely written aside.
        write_directly(direct, turn.lock < 0);
    } catch (...) {
        for (const Staged& done : staged) file_io::remove(done.temp);
        throw;
    }
    // Back to back, so that only a failure of one of these calls leaves some outputs
    // new and the others old.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (file_io::replace(staged[i].temp, staged[i].target)) continue;
        const int error = errno;
        for (std::size_t rest = i; rest < staged.size(); ++rest) file_io::remove(staged[rest].temp);
        errno = error;
        fail("cannot replace", staged[i].name);
    }
}

namespace {

// One of a run's files by its name, as the refusal below names it.
struct Named {
    const char* role;
    const std::string& name;
    int fd;  // the standard stream that "-" stands for
};

// Refuses `written` (by the option of that name) being the same file as any of
// `others`. A header on the stream the source goes to comes after it there, and so
// destroys nothing; a preview's PNG does not go there with text, and is refused.
void check_apart(const Named& written, const std::vector<Named>& others) {
    const std::optional<file_io::FileId> id = file_named(written.name, written.fd);
    const int stream = stream_named(written.name);
    const bool header = std::string(written.role) == "header";
    for (const Named& other : others) {
        const bool both_streams = other.fd == file_io::standard_output && stream >= 0 && stream_named(other.name) >= 0;
        if (header && both_streams) continue;
        const bool same =
            (id && file_named(other.name, other.fd) == id) || (both_streams && stream == stream_named(other.name));
        if (same)
            throw std::invalid_argument(
                "the " + std::string(written.role) + " \"" + printable(written.name) + "\" and the " + other.role +
                " \"" + (other.fd == file_io::standard_input ? shown_name(other.name) : printable(other.name)) +
                "\" are the same file: give " + option_word(written.role) + " a name of its own");
    }
}

}  // namespace

void check_header_apart(const Settings& settings) {
    const Named output{"output", settings.output, file_io::standard_output};
    const Named input{"input", settings.input, file_io::standard_input};
    const Named header{"header", settings.header, file_io::standard_output};
    if (!settings.header.empty()) check_apart(header, {output, input});
    if (!settings.preview.empty()) {
        std::vector<Named> others{output, input};
        if (!settings.header.empty()) others.push_back(header);
        check_apart({"preview", settings.preview, file_io::standard_output}, others);
    }
}

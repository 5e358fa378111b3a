// Inputs by name, "-" for standard input, every failure naming the input; and the
// room the readers reserve for what they read.
#include <cerrno>
#include <system_error>

#include "input_file.hpp"

#include "file_io.hpp"
#include "hexroll.hpp"

// Adds capacity only; the size stays. The large-page hint covers just the unused tail, and follows
// the reserve because that may move the buffer.
void ByteList::reserve(std::size_t more) {
    bytes.reserve(bytes.size() + more);
    file_io::prefer_large_pages(bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
}

// Lets a reader write through a bare pointer, up to `room` bytes. Capacity beyond that is off
// limits until end_room, which must follow before the list is used again.
unsigned char* ByteList::open_room(std::size_t room) {
    const std::size_t used = bytes.size();
    bytes.resize(used + room);
    room_spare = bytes.capacity() - bytes.size();
    forbid_access(bytes.data() + bytes.size(), room_spare);
    return bytes.data() + used;
}

// `end` is one past the last byte written: with 100 bytes held, 50 opened and 30 written, the size
// goes from 150 to 130. Access is given back first, while the size still marks where the closed
// part starts.
void ByteList::end_room(const unsigned char* end) {
    allow_access(bytes.data() + bytes.size(), room_spare);
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
}

InputFile::InputFile(const std::string& input) : name(shown_name(input)) {
    if (input == "-") {
        fd = file_io::standard_input;
    } else {
        errno = 0;
        fd = file_io::open_for_reading(input);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open input \"" + name + "\"");
        opened = true;
    }
    size = file_io::regular_size(fd);
}

InputFile::~InputFile() {
    if (opened) file_io::close(fd);  // a failed close loses nothing of an input
}

// Failure throws, so a short count can only mean the end, as read_blocks relies on.
std::size_t InputFile::read(char* buffer, std::size_t want) const {
    const long long got = file_io::read_full(fd, buffer, want);
    if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read input \"" + name + "\"");
    return static_cast<std::size_t>(got);
}

// C source: one array of the file, laid out as a compiler for AVR lays it out.
#include <stdexcept>

#include "hexroll.hpp"

void read_c(const Settings& /*settings*/, ByteList& /*list*/, Origin& /*origin*/) {
    throw std::invalid_argument("--from c is not available yet");
}

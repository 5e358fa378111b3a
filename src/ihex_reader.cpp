// Intel HEX: records checked one by one, the image laid out from its lowest address.
#include <stdexcept>

#include "hexroll.hpp"

void read_ihex(const Settings& /*settings*/, ByteList& /*list*/, Warnings& /*warnings*/, Origin& /*origin*/) {
    throw std::invalid_argument("--from ihex is not available yet");
}

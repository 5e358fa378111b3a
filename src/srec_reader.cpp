// Motorola S-records: records checked one by one, the image laid out from its lowest address.
#include <stdexcept>

#include "hexroll.hpp"

void read_srec(const Settings& /*settings*/, ByteList& /*list*/, Warnings& /*warnings*/, Origin& /*origin*/) {
    throw std::invalid_argument("--from srec is not available yet");
}

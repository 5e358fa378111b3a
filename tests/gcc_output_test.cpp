// --compiler gcc on the host: the source and the header as written, their sizes, and
// the refusals.
#include <gtest/gtest.h>

#include "tool.hpp"

namespace {

}  // namespace

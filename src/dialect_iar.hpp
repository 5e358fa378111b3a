// IAR's form of the output (the default): the array NAME_ between the two memory
// pragmas, eight values to a line, and the flash pointer NAME.
#pragma once

#include "dialect.hpp"

const Dialect& iar_dialect();

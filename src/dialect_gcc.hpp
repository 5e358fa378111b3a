// avr-gcc's form of the output (--compiler gcc): the values as the assembler's .byte
// lines in a top-level __asm__ block, and a header with the read-back code.
#pragma once

#include "dialect.hpp"

const Dialect& gcc_dialect();

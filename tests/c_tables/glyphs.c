#include "glyphs.h"

/* 8x4 glyphs, rows shorter than 4 are padded, {} is a blank glyph */
const unsigned char glyphs[5][4] = {
    {0x3c, 0x42, 0x42, 0x3c},
    {0x08, 0x18},
    {},
    {0x7e,
     0x40},
    {0xff, 0x81, 0x81, 0xff},
};

// several tables in one file, and names for them
#pragma once
#include <stdint.h>

#define ICON_W 8

typedef uint8_t glyph_row;

const glyph_row font5x7[] = { 0x00, 0x7f, 0x41 };
// Short rows are zero-filled: the second holds 0x7e and then seven zeros.
const glyph_row font8x8[2][ICON_W] = { { 0x18, 0x3c }, { 0x7e } };
static const uint8_t icons[] = { 0x01, 0x02, 0x04 };
const char *const icon_names[] = { "font5x7", "font8x8", "icons" };

struct icon { uint8_t w, h; };
static const struct icon icon_sizes[] = { {8, 8}, {5, 7} };

// The caller must keep i within 0 to 2; 0 gives 5.
uint8_t icon_width(uint8_t i) { static const uint8_t widths[] = { 5, 8, 8 }; return widths[i]; }

/* 4x2 splash image, RGB565, row by row */
#include <stdint.h>

static const uint16_t splash[8] __attribute__((section(".progmem.data"))) = {
    0xF800, 0x07E0, 0x001F, 0xFFFF, /* red green blue white */
    0x0000, 0x8410 /* grey */, 0xFFE0,
    0xF81F
};

// signed offsets of the centre line
const int16_t offsets[] = { -1, -300, 0, 299, -32768, 32767 };

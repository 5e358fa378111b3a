// frames of an animation, declared inside the routine that draws them
#include <avr/pgmspace.h>
#define ANIM_SIZE 4

static uint8_t current;

static void render_frame(uint8_t n) {
    static const char PROGMEM frame[2][ANIM_SIZE] = {
        {0x00, 0x18, 0x3c, 0x18},
        {0x3c, 0x7e, 0x7e, 0x3c},
    };
    uint8_t shown[ANIM_SIZE], i = 0;
    // Only frames 0 and 1 exist, so a larger n draws frame 0.
    if (n > 1) {
        n = 0;
    }
    // PROGMEM keeps the table in flash, so its bytes are copied to RAM before use.
    for (i = 0; i < ANIM_SIZE; i++) shown[i] = pgm_read_byte(&frame[n][i]);
    switch (n) {
    case 0:
        current = shown[0] ? 1 : 0;
        break;
    default:
        current = n, n = 0;
    }
    oled_write_raw(shown, sizeof shown);
}

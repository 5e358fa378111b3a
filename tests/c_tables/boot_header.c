#include <stdint.h>

/* bootloader header: the rest of the 0x200 bytes are zero */
const uint8_t header[0x200] = {0x00, 0xFF, 0xA5, 0x5A, 0x01};

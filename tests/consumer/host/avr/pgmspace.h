/* The host build's stand-in for avr-libc's <avr/pgmspace.h>: flash is ordinary memory,
   so that a blob written for avr-gcc is read back here through its own header. */
#include <stdint.h>

#define pgm_get_far_address(var) ((uintptr_t) & (var))
#define pgm_read_byte(address) (*(const uint8_t *)(address))
#define pgm_read_byte_far(address) (*(const uint8_t *)(address))

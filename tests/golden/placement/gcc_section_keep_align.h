/* Array size: 16 bytes. */
/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */
#ifndef HEXROLL_cal_H
#define HEXROLL_cal_H

#include <stdint.h>
#include <avr/pgmspace.h>

#define CAL_SIZE 16UL
#define CAL_COUNT 8UL

extern const int16_t cal_[];
#define CAL_FAR pgm_get_far_address(cal_)

static inline int16_t cal_read(uint32_t i) {
#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */
    return (int16_t)pgm_read_word_far(CAL_FAR + i * 2);
#else
    return (int16_t)pgm_read_word(cal_ + (uint16_t)i);
#endif
}

#endif

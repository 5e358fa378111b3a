/* Array size: 16 bytes. */
/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */
#ifndef HEXROLL_cal_H
#define HEXROLL_cal_H

#include <stdint.h>
#include <avr/pgmspace.h>

#define CAL_SIZE 16UL
#define CAL_COUNT 2UL

extern const int64_t cal_[];
#define CAL_FAR pgm_get_far_address(cal_)

static inline int64_t cal_read(uint32_t i) {
#ifdef __AVR_HAVE_ELPM__ /* more than 64 KB of flash */
    const uint32_t at = CAL_FAR + i * 8;
    return (int64_t)((uint64_t)pgm_read_dword_far(at + 4) << 32 | pgm_read_dword_far(at));
#else
    const uint32_t *at = (const uint32_t *)(cal_ + (uint16_t)i);
    return (int64_t)((uint64_t)pgm_read_dword(at + 1) << 32 | pgm_read_dword(at));
#endif
}

#endif

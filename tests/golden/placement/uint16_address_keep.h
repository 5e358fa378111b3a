/* Array size: 16 bytes. */
#ifndef HEXROLL_cal_H
#define HEXROLL_cal_H

#include <stdint.h>

#define CAL_SIZE 16
/* Elements, not bytes: 16 bytes / 2 per uint16_t = 8. */
#define CAL_COUNT 8

extern uint16_t __hugeflash cal_ [CAL_COUNT];
extern uint16_t __hugeflash *cal;

#endif

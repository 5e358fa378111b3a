/* Array size: 16 bytes. */
#ifndef HEXROLL_cal_H
#define HEXROLL_cal_H

#include <stdint.h>

#define CAL_SIZE 16
/* Elements, not bytes: 16 bytes / 8 per int64_t = 2. */
#define CAL_COUNT 2

extern int64_t __flash cal_ [CAL_COUNT];
extern int64_t __flash *cal;

#endif

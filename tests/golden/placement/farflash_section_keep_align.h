/* Array size: 16 bytes. */
#ifndef HEXROLL_cal_H
#define HEXROLL_cal_H

/* Bytes and elements agree here, as a char is one byte. */
#define CAL_SIZE 16

extern char __farflash cal_ [CAL_SIZE];
extern char __farflash *cal;

#endif

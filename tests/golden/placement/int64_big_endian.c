/* Array size: 16 bytes. */
#include <stdint.h>
#pragma memory = __flash
/* The minimum is a subtraction because 9223372036854775808 fits no int64_t. */
int64_t cal_ [] = {
(-9223372036854775807 - 1), -505698022588288 };
#pragma memory = default
int64_t __flash *cal = cal_;

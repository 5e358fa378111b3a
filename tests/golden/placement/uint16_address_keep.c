/* Array size: 16 bytes. */
#include <stdint.h>
#pragma memory = __hugeflash
#pragma location = 0x1F000
#pragma data_alignment = 2
/* __root keeps cal_ in the link even when nothing refers to it. */
__root uint16_t cal_ [] = {
0x0080, 0x0000, 0x0000, 0x0000, 0xfeff, 0x1234, 0x0001, 0x8000 
};
#pragma memory = default
uint16_t __hugeflash *cal = cal_;

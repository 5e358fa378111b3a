/* Array size: 8 bytes. */
#pragma memory = __hugeflash
char packed_ [] = {
0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 
};
#pragma memory = default
char __hugeflash *packed = packed_;

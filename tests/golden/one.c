/* Array size: 1 bytes. */
#pragma memory = __hugeflash
char packed_ [] = {
0x2a };
#pragma memory = default
char __hugeflash *packed = packed_;

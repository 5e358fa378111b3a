/* Array size: 0 bytes. */
#pragma memory = __hugeflash
char packed_ [] = {
};
#pragma memory = default
char __hugeflash *packed = packed_;

/* Linked with a typed array that hexroll generated (--type HEXROLL_TYPE, the header
   packed.h; compiled with the IAR form's attributes defined away): reads every value
   of packed_ through the flash pointer packed and compares it with the expected
   bytes, given as a binary file, taken as documented: the type's size a value, low
   byte first, or high byte first where HEXROLL_BIG_ENDIAN is 1. */
#include <stdint.h>
#include <stdio.h>

#include "packed.h"

#ifndef PACKED_COUNT /* char, the default: the values are the bytes */
#define PACKED_COUNT PACKED_SIZE
#endif

int main(int argc, char **argv) {
    unsigned char bytes[sizeof packed_[0]];
    FILE *expected;
    long index = 0;
    if (argc != 2 || (expected = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: typed_checker EXPECTED.bin\n");
        return 2;
    }
    if (packed != packed_) {
        fprintf(stderr, "packed does not point to packed_\n");
        return 1;
    }
    while (fread(bytes, 1, sizeof bytes, expected) == sizeof bytes) {
        uint64_t bits = 0;
        size_t i;
        for (i = 0; i < sizeof bytes; ++i)
            bits |= (uint64_t)bytes[HEXROLL_BIG_ENDIAN ? sizeof bytes - 1 - i : i] << (8 * i);
        if (packed[index] != (HEXROLL_TYPE)bits) {
            fprintf(stderr, "value %ld differs from the bytes 0x%016llx\n", index, (unsigned long long)bits);
            return 1;
        }
        ++index;
    }
    if (index != PACKED_COUNT) {
        fprintf(stderr, "%ld values, PACKED_COUNT %ld\n", index, (long)PACKED_COUNT);
        return 1;
    }
    printf("%ld values\n", index);
    return 0;
}

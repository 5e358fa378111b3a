/* Linked with a file that hexroll generated (compiled with __hugeflash defined away):
   reads every value of packed_ through the flash pointer packed and compares it with
   the expected bytes, given as a binary file. */
#include <stdio.h>

extern char packed_[];
extern char *packed;

int main(int argc, char **argv) {
    FILE *expected;
    long index = 0;
    int byte;
    if (argc != 2 || (expected = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: checker EXPECTED.bin\n");
        return 2;
    }
    if (packed != packed_) {
        fprintf(stderr, "packed does not point to packed_\n");
        return 1;
    }
    while ((byte = fgetc(expected)) != EOF) {
        if ((unsigned char)packed[index] != byte) {
            fprintf(stderr, "value %ld: 0x%02x, expected 0x%02x\n", index, (unsigned char)packed[index], byte);
            return 1;
        }
        ++index;
    }
    printf("%ld values\n", index);
    return 0;
}

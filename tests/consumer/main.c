/* Prints the generated array through the flash pointer, one value a line. */
#include <stdio.h>

extern char packed_[];
extern char *packed;

int main(int argc, char **argv) {
    int i, count;
    if (argc != 2 || sscanf(argv[1], "%d", &count) != 1) return 2;
    for (i = 0; i < count; ++i) printf("0x%02x\n", (unsigned char)packed[i]);
    return 0;
}

/* Prints both generated arrays through their flash pointers, with the sizes from the
   generated headers: "font N" and "splash N", then one value a line. */
#include <stdio.h>

#include "font.h"
#include "splash.h"

int main(void) {
    int i;
    printf("font %d\n", FONT_SIZE);
    for (i = 0; i < FONT_SIZE; ++i) printf("0x%02x\n", (unsigned char)font[i]);
    printf("splash %d\n", SPLASH_SIZE);
    for (i = 0; i < SPLASH_SIZE; ++i) printf("0x%02x\n", (unsigned char)splash[i]);
    return 0;
}

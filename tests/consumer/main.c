/* Prints the generated arrays through their flash pointers, with the sizes from the
   generated headers: "font N", "splash N", "logo N", "key N", "page N", "words N" and
   "sized N", each then one value a line, and the page's CRC as "crc 0xNNNN"; and
   "sprite N" read through its accessor. */
#include <stdio.h>

#include "font.h"
#include "key.h"
#include "logo_data.h"
#include "page.h"
#include "sized.h"
#include "splash.h"
#include "words.h"
#include "sprite.h"

static void print(const char *name, int size, const char *values) {
    int i;
    printf("%s %d\n", name, size);
    for (i = 0; i < size; ++i) printf("0x%02x\n", (unsigned char)values[i]);
}

int main(void) {
    print("font", FONT_SIZE, font);
    print("splash", SPLASH_SIZE, splash);
    print("logo", LOGO_SIZE, logo);
    print("key", KEY_SIZE, key);
    print("page", PAGE_SIZE, page);
    printf("crc 0x%04x\n", (unsigned)PAGE_CRC);
    print("words", WORDS_SIZE, words);
    print("sized", SIZED_SIZE, sized);
    printf("sprite %lu\n", SPRITE_SIZE);
    for (uint32_t i = 0; i < SPRITE_SIZE; ++i) printf("0x%02x\n", sprite_read(i));
    return 0;
}

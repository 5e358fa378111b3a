/* Reports over USART0, a line each: "greeting" and the program's own PROGMEM string,
   "sprite N" and "font N" with each value read through the blob's accessor, then
   "done"; then sleeps with interrupts off, which ends a simulator's run. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>

#include "font.h"
#include "sprite.h"

static const char greeting[] PROGMEM = "Main menu";

static void put_char(char c) {
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}

static void put_text(const char *text) {
    while (*text) put_char(*text++);
}

static void put_byte(uint8_t value) {
    put_text(" 0x");
    put_char("0123456789abcdef"[value >> 4]);
    put_char("0123456789abcdef"[value & 15]);
}

static void put_blob(const char *name, uint32_t size, uint8_t (*read)(uint32_t)) {
    put_text(name);
    put_char(' ');
    put_char((char)('0' + size % 10)); /* the test's blobs have fewer than ten bytes */
    for (uint32_t i = 0; i < size; ++i) put_byte(read(i));
    put_char('\n');
}

int main(void) {
    char c;
    UCSR0B = 1 << TXEN0;
    put_text("greeting ");
    for (uint8_t i = 0; (c = (char)pgm_read_byte(&greeting[i])) != 0; ++i) put_char(c);
    put_char('\n');
    put_blob("sprite", SPRITE_SIZE, sprite_read);
    put_blob("font", FONT_SIZE, font_read);
    put_text("done\n");
    while (!(UCSR0A & (1 << TXC0))) {
    }
    cli();
    sleep_mode();
    for (;;) {
    }
}

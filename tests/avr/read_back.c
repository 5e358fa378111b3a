/* Reads blobs back on an AVR through their headers' accessors and reports each over
   USART0 as "NAME SIZE HASH" (FNV-1a, 32 bits, 8 hex digits), then "done". It then
   sleeps with interrupts off, which ends a simulator run. The build names the blobs
   and includes their headers:

     avr-gcc -mmcu=atmega2560 -include font.h -include logo.h
             '-DHEXROLL_BLOBS=BLOB(font, FONT_SIZE) BLOB(logo, LOGO_SIZE)' read_back.c font.c logo.c

   HEXROLL_CHECKS, if defined, names a file included here for checks of its own: it
   defines `void more_checks(void)`, run after the blobs, which reports with put_text
   and put_hex. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

static void put_char(char c) {
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}

static void put_text(const char *text) {
    while (*text) put_char(*text++);
}

static void put_hex(uint32_t value, uint8_t digits) {
    while (digits-- > 0) put_char("0123456789abcdef"[(value >> (4 * digits)) & 15]);
}

static void put_decimal(uint32_t value) {
    char digits[11];
    uint8_t count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) put_char(digits[--count]);
}

/* Every value from first to last, through the accessor, in order; a value of more
   than one byte (--type) hashed low byte first, so that a blob of any type hashes as
   the bytes of its values. */
#define BLOB(name, size)                                                              \
    {                                                                                 \
        uint32_t hash = 2166136261UL;                                                 \
        for (uint32_t i = 0; i < (size) / sizeof name##_read(0); ++i) {               \
            uint64_t value = (uint64_t)name##_read(i);                                \
            for (uint8_t b = 0; b < sizeof name##_read(0); ++b, value >>= 8)         \
                hash = (hash ^ (uint8_t)value) * 16777619UL;                          \
        }                                                                             \
        put_text(#name " ");                                                          \
        put_decimal(size);                                                            \
        put_char(' ');                                                                \
        put_hex(hash, 8);                                                             \
        put_char('\n');                                                               \
    }

#ifdef HEXROLL_CHECKS
#include HEXROLL_CHECKS
#endif

int main(void) {
    UCSR0B = 1 << TXEN0;
    HEXROLL_BLOBS
#ifdef HEXROLL_CHECKS
    more_checks();
#endif
    put_text("done\n");
    while (!(UCSR0A & (1 << TXC0))) {
    }
    cli();
    sleep_mode();
    for (;;) {
    }
}

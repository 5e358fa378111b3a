/* Recomputes a blob's CRC on an AVR with avr-libc's CRC-16/XMODEM and reports it over
   USART0 as "crc RECOMPUTED DEFINED ALL": the CRC of the first FW_SIZE - 2 bytes, the
   header's FW_CRC, and the CRC of all FW_SIZE bytes (0 when the CRC is appended high
   byte first). It then sleeps with interrupts off, which ends a simulator run. Built
   with the blob fw.c and its header, the memory attribute defined away:

     avr-gcc -mmcu=atmega2560 -Os -D__hugeflash= -Wno-unknown-pragmas crc_check.c fw.c */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/crc16.h>

#include "fw.h"

static void put_char(char c) {
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}

static void put_hex(uint16_t value) {
    put_char(' ');
    for (int8_t shift = 12; shift >= 0; shift -= 4) put_char("0123456789abcdef"[(value >> shift) & 15]);
}

int main(void) {
    uint16_t crc = 0;
    uint16_t i;
    UCSR0B = 1 << TXEN0;
    for (i = 0; i < FW_SIZE - 2; ++i) crc = _crc_xmodem_update(crc, (uint8_t)fw[i]);
    put_char('c'), put_char('r'), put_char('c');
    put_hex(crc);
    put_hex(FW_CRC);
    crc = _crc_xmodem_update(_crc_xmodem_update(crc, (uint8_t)fw[FW_SIZE - 2]), (uint8_t)fw[FW_SIZE - 1]);
    put_hex(crc);
    put_char('\n');
    while (!(UCSR0A & (1 << TXC0))) {
    }
    cli();
    sleep_mode();
    for (;;) {
    }
}

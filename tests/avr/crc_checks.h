/* Checks of read_back.c's own for the blob fw (-DHEXROLL_CHECKS="crc_checks.h"):
   avr-libc's CRC-16/XMODEM over its first FW_SIZE - 2 bytes, read through its accessor,
   reported as "crc RECOMPUTED DEFINED ALL" with the header's FW_CRC and the CRC of all
   FW_SIZE bytes, which is 0 when the CRC is appended high byte first. */
#include <util/crc16.h>

static void more_checks(void) {
    uint16_t crc = 0;
    uint32_t i;
    for (i = 0; i < FW_SIZE - 2; ++i) crc = _crc_xmodem_update(crc, fw_read(i));
    put_text("crc ");
    put_hex(crc, 4);
    put_char(' ');
    put_hex(FW_CRC, 4);
    put_char(' ');
    crc = _crc_xmodem_update(_crc_xmodem_update(crc, fw_read(FW_SIZE - 2)), fw_read(FW_SIZE - 1));
    put_hex(crc, 4);
    put_char('\n');
}

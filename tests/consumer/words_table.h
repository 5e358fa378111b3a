// Two 16-bit words, written high byte first by ELEMENT_SIZE 2 BIG_ENDIAN.
const unsigned short words[] = {0x1234, 0xabcd};

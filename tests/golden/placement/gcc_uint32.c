/* Array size: 16 bytes. */
/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */
__asm__(
"\t.pushsection .fini0,\"ax\",@progbits\n"
"\t.p2align 1\n"
"\t.word 0x94f8,0xcfff\n" /* cli; rjmp .-2: where _exit runs on to */
"\t.global cal_\n"
"\t.type cal_, @object\n"
"\t.size cal_, 16\n"
"cal_:\n"
"\t.4byte 0x00000080,0x00000000,0x1234feff,0x80000001\n"
"\t.p2align 1\n"
"\t.popsection\n");

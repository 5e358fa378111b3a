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
"\t.8byte (-9223372036854775807 - 1),-505698022588288\n"
"\t.p2align 1\n"
"\t.popsection\n");

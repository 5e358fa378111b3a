/* Array size: 16 bytes. */
/* Written by hexroll for avr-gcc and avr-libc (--compiler gcc), not for IAR. */
__asm__(
"\t.pushsection .bootdata,\"a\",@progbits\n"
"\t.balign 256\n"
"\t.global cal_\n"
"\t.type cal_, @object\n"
"\t.size cal_, 16\n"
"cal_:\n"
"\t.2byte 128,0,0,0,-257,4660,1,-32768\n"
"\t.popsection\n"
/* cal_ kept under --gc-sections: .init9, which the linker keeps whole, refers to it */
"\t.pushsection .init9,\"ax\",@progbits\n"
"\t.reloc ., R_AVR_NONE, cal_\n"
"\t.popsection\n");

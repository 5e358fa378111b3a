/* Array size: 16 bytes. */
__asm__(
"\t.pushsection .progmemx.data,\"a\",@progbits\n"
"\t.global cal_\n"
"\t.type cal_, @object\n"
"\t.size cal_, 16\n"
"cal_:\n"
"\t.4byte 0x00000080,0x00000000,0x1234feff,0x80000001\n"
"\t.popsection\n");

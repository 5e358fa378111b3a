/* Array size: 16 bytes. */
__asm__(
"\t.pushsection .progmemx.data,\"a\",@progbits\n"
"\t.global cal_\n"
"\t.type cal_, @object\n"
"\t.size cal_, 16\n"
"cal_:\n"
"\t.8byte (-9223372036854775807 - 1),-505698022588288\n"
"\t.popsection\n");

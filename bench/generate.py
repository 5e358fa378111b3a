#!/usr/bin/env python3
"""Writes a benchmark case: N pseudo-random values (fixed by SEED) as
   DIR/listing.hex   a hex listing, "0x3f," tokens, 16 to a line, LF line ends
   DIR/data.bin      the same values as N raw bytes (for xxd -i and srec_cat)
   DIR/expected.c    the C source hexroll must write for the listing
The expected file is formatted here, not by hexroll, so every run checks its output."""
import os
import random
import sys


def generate(count, seed, folder):
    data = random.Random(seed).randbytes(count)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "data.bin"), "wb") as out:
        out.write(data)

    token = [b"0x%02x," % v for v in range(256)]
    with open(os.path.join(folder, "listing.hex"), "wb") as out:
        for start in range(0, count, 16 * 4096):
            block = data[start:start + 16 * 4096]
            out.write(b"".join(b" ".join(token[v] for v in block[i:i + 16]) + b"\n"
                               for i in range(0, len(block), 16)))

    value = [b"0x%02x, " % v for v in range(256)]
    with open(os.path.join(folder, "expected.c"), "wb") as out:
        out.write(b"/* Array size: %d bytes. */\n#pragma memory = __hugeflash\nchar packed_ [] = {\n" % count)
        for start in range(0, count, 8 * 8192):
            block = data[start:start + 8 * 8192]
            text = b"".join(b"".join(value[v] for v in block[i:i + 8]) + b"\n" for i in range(0, len(block), 8))
            if start + len(block) == count:  # the last value has no comma; "};" follows its space
                if count % 8 == 0:
                    text = text[:-3] + b" \n};\n"
                else:
                    text = text[:-3] + b" };\n"
            out.write(text)
        if count == 0:
            out.write(b"};\n")
        out.write(b"#pragma memory = default\nchar __hugeflash *packed = packed_;\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: generate.py COUNT SEED FOLDER")
    generate(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3])

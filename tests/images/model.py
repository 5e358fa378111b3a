"""hexroll's --from image against a model of every pixel format: pictures of every PNG
colour type and bit depth, BMP variant and netpbm kind are written here byte by byte,
decoded by Pillow, packed as doc/inputs.md defines each format, and compared with the
bytes hexroll writes for them; and each format's --preview, decoded by Pillow again,
compared with the model's drawing of those bytes.
  python3 model.py HEXROLL    (exit status 77: Pillow is missing, or hexroll reads no images)
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from PIL import Image
except ImportError:
    sys.exit(77)

TOOL = sys.argv[1]
SIZES = [(1, 1), (7, 9), (8, 8), (9, 7), (127, 3), (128, 2), (129, 5), (3, 127), (2, 128), (5, 129)]


def sample(x, y, c, top):  # a pattern that reaches every level
    return (x * 37 + y * 91 + c * 53 + x * y) % (top + 1)


# --- the files, written here from their formats' definitions ---

def pack_bits(values, depth):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc, n = acc << depth | v, n + depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def png(width, height, colour_type, depth, interlaced=False):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    top = (1 << depth) - 1
    chunks = []
    if colour_type == 3:
        entries = 1 << depth
        chunks.append((b"PLTE", bytes((i * 67 + c * 101) % 256 for i in range(entries) for c in range(3))))
        chunks.append((b"tRNS", bytes((i * 97) % 256 for i in range(entries))))

    def row(y, xs):
        values = [sample(x, y, c, top) for x in xs for c in range(channels)]
        if depth == 16:
            return b"\0" + b"".join(struct.pack(">H", v) for v in values)
        return b"\0" + pack_bits(values, depth)

    if interlaced:  # Adam7: seven passes, each a small picture of its own
        raw = b""
        for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                               (0, 1, 1, 2)]:
            xs = list(range(x0, width, dx))
            if xs:
                raw += b"".join(row(y, xs) for y in range(y0, height, dy))
    else:
        raw = b"".join(row(y, range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    chunks = [(b"IHDR", header)] + chunks + [(b"IDAT", zlib.compress(raw)), (b"IEND", b"")]
    return b"\x89PNG\r\n\x1a\n" + b"".join(
        struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d)) for t, d in chunks)


def bmp(width, height, bits, top_down=False):
    palette = b""
    if bits <= 8:
        palette = b"".join(bytes(((i * 53) % 256, (i * 29) % 256, (i * 71) % 256, 0)) for i in range(1 << bits))
    rows = []
    for y in range(height):
        if bits <= 8:
            data = pack_bits([sample(x, y, 0, (1 << bits) - 1) for x in range(width)], bits)
        else:  # B G R (and alpha, opaque: readers differ on 32-bit alpha)
            data = b"".join(bytes((sample(x, y, 2, 255), sample(x, y, 1, 255), sample(x, y, 0, 255)) +
                                  ((255,) if bits == 32 else ())) for x in range(width))
        rows.append(data + b"\0" * (-len(data) % 4))
    pixels = b"".join(rows if top_down else rows[::-1])
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0, len(pixels), 2835,
                       2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def netpbm(width, height, kind):
    channels = 3 if kind in "36" else 1
    top = 1 if kind in "14" else 255
    head = ("P%s\n# made by model.py\n%d %d\n" % (kind, width, height) + ("" if top == 1 else "255\n")).encode()
    if kind == "4":
        return head + b"".join(pack_bits([sample(x, y, 0, 1) for x in range(width)], 1) for y in range(height))
    values = [[sample(x, y, c, top) for x in range(width) for c in range(channels)] for y in range(height)]
    if kind in "56":
        return head + b"".join(bytes(v) for v in values)
    return head + b"".join((" ".join(map(str, v)) + "\n").encode() for v in values)


def pictures():
    kinds = [("png-grey%d" % d, lambda w, h, d=d: png(w, h, 0, d)) for d in (1, 2, 4, 8, 16)]
    kinds += [("png-rgb%d" % d, lambda w, h, d=d: png(w, h, 2, d)) for d in (8, 16)]
    kinds += [("png-palette%d" % d, lambda w, h, d=d: png(w, h, 3, d)) for d in (1, 2, 4, 8)]
    kinds += [("png-greyalpha%d" % d, lambda w, h, d=d: png(w, h, 4, d)) for d in (8, 16)]
    kinds += [("png-rgba%d" % d, lambda w, h, d=d: png(w, h, 6, d)) for d in (8, 16)]
    kinds += [("png-interlaced-rgba", lambda w, h: png(w, h, 6, 8, True)),
              ("png-interlaced-grey2", lambda w, h: png(w, h, 0, 2, True))]
    kinds += [("bmp%d" % b, lambda w, h, b=b: bmp(w, h, b)) for b in (1, 4, 8, 24, 32)]
    kinds += [("bmp24-top-down", lambda w, h: bmp(w, h, 24, True))]
    kinds += [("p%s" % k, lambda w, h, k=k: netpbm(w, h, k)) for k in "123456"]
    for i, (name, make) in enumerate(kinds):
        for width, height in (SIZES[i % len(SIZES)], SIZES[(i + 3) % len(SIZES)]):
            yield "%s-%dx%d" % (name, width, height), make(width, height)


# --- the model ---

def rgba_of(path):
    image = Image.open(path)
    if image.mode in ("I", "I;16", "I;16B"):  # 16-bit grey: the high byte, as for every 16-bit sample
        grey = Image.new("L", image.size)
        grey.putdata([v >> 8 for v in image.getdata()])
        image = grey
    return image.convert("RGBA")


def pack(image, fmt, threshold=128, invert=False, background=(0, 0, 0), dither=False):
    width, height = image.size
    rgb = Image.new("RGB", image.size)
    rgb.putdata([tuple((c * p[3] + b * (255 - p[3]) + 127) // 255 for c, b in zip(p[:3], background))
                 for p in image.getdata()])
    grey = list(rgb.convert("L").getdata())  # Pillow's ITU-R BT.601 weights
    at = lambda x, y: grey[y * width + x]
    top = 15 if fmt == "gray4" else 1
    level = [[0] * width for _ in range(height)]
    error = [[0] * (width + 2) for _ in range(height + 1)]
    for y in range(height):
        for x in range(width):
            if not dither:
                level[y][x] = (at(x, y) >= threshold) if top == 1 else at(x, y) >> 4
                continue
            g = at(x, y) * 16 + error[y][x + 1]
            step = 255 // top
            chosen = int(g >= threshold * 16) if top == 1 else min(max(int((g + step * 8) / (step * 16)), 0), top)
            level[y][x] = chosen
            e = g - chosen * step * 16
            for dx, dy, w in ((1, 0, 7), (-1, 1, 3), (0, 1, 5), (1, 1, 1)):
                error[y + dy][x + 1 + dx] += int(e * w / 16)
    if invert:
        level = [[top - v for v in row] for row in level]
    out = bytearray()
    if fmt in ("mono", "mono-lsb"):
        for y in range(height):
            for x0 in range(0, width, 8):
                bits = [level[y][x] if x < width else 0 for x in range(x0, x0 + 8)]
                out.append(sum(b << (7 - i if fmt == "mono" else i) for i, b in enumerate(bits)))
    elif fmt == "mono-pages":
        for y0 in range(0, height, 8):
            for x in range(width):
                out.append(sum(level[y][x] << (y - y0) for y in range(y0, min(y0 + 8, height))))
    elif fmt == "gray4":
        for y in range(height):
            for x in range(0, width, 2):
                out.append(level[y][x] << 4 | (level[y][x + 1] if x + 1 < width else 0))
    else:
        for r, g, b in rgb.getdata():
            if invert:
                r, g, b = 255 - r, 255 - g, 255 - b
            if fmt == "rgb888":
                out += bytes((r, g, b))
            elif fmt == "rgb332":
                out.append((r >> 5) << 5 | (g >> 5) << 2 | b >> 6)
            else:
                v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                out += struct.pack(">H" if fmt == "rgb565" else "<H", v)
    return bytes(out)


LIT = (0x80, 0xD0, 0xFF)  # a one-bit format's lit pixels in the preview


def draw(data, width, height, fmt):
    """What packed bytes show, pixel by pixel, as doc/inputs.md's preview section says."""
    pixels = []
    for y in range(height):
        for x in range(width):
            i = y * width + x
            if fmt in ("mono", "mono-lsb", "mono-pages"):
                row = (width + 7) // 8
                if fmt == "mono-pages":
                    bit = data[y // 8 * width + x] >> (y % 8)
                else:
                    bit = data[y * row + x // 8] >> (7 - x % 8 if fmt == "mono" else x % 8)
                pixels.append(LIT if bit & 1 else (0, 0, 0))
            elif fmt == "gray4":
                byte = data[y * ((width + 1) // 2) + x // 2]
                grey = ((byte >> 4 if x % 2 == 0 else byte) & 15) * 17
                pixels.append((grey, grey, grey))
            elif fmt == "rgb888":
                pixels.append(tuple(data[3 * i:3 * i + 3]))
            elif fmt == "rgb332":
                v = data[i]
                pixels.append(((v >> 5) * 255 // 7, (v >> 2 & 7) * 255 // 7, (v & 3) * 85))
            else:
                v = struct.unpack(">H" if fmt == "rgb565" else "<H", data[2 * i:2 * i + 2])[0]
                pixels.append(((v >> 11) * 255 // 31, (v >> 5 & 63) * 255 // 63, (v & 31) * 255 // 31))
    picture = Image.new("RGB", (width, height))
    picture.putdata(pixels)
    scale = max(1, 1024 // max(width, height))
    return picture.resize((width * scale, height * scale), Image.NEAREST)


FORMATS = ["mono", "mono-lsb", "mono-pages", "gray4", "rgb565", "rgb565le", "rgb332", "rgb888"]
# Each picture in every format as it stands, and in a few with each option.
VARIANTS = [(f, []) for f in FORMATS] + [
    ("mono", ["--threshold", "60", "--invert"]), ("mono-pages", ["--background", "#FFFFFF"]),
    ("gray4", ["--invert", "--background", "#80FF20"]), ("rgb565", ["--invert"]),
    ("rgb332", ["--background", "white"]), ("mono", ["--dither"]), ("gray4", ["--dither"]),
    ("mono-pages", ["--dither", "--threshold", "200", "--invert"]),
]


def model_options(args):
    options = {}
    for i, arg in enumerate(args):
        if arg == "--threshold":
            options["threshold"] = int(args[i + 1])
        elif arg == "--background":
            value = {"white": "#FFFFFF", "black": "#000000"}.get(args[i + 1], args[i + 1])
            options["background"] = tuple(int(value[j:j + 2], 16) for j in (1, 3, 5))
        elif arg in ("--invert", "--dither"):
            options[arg[2:]] = True
    return options


def written_bytes(source):
    body = source[source.index("{"):source.index("}")]
    return bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})", body))


def round_trips(folder):
    """Each format's preview of two odd-sized pictures, against the model's drawing."""
    failures = 0
    for width, height in ((9, 7), (129, 5)):
        path = os.path.join(folder, "round.png")
        with open(path, "wb") as f:
            f.write(png(width, height, 6, 8))
        image = rgba_of(path)
        for fmt in FORMATS:
            preview = os.path.join(folder, "preview.png")
            run = subprocess.run([TOOL, "--from", "image", "--pixels", fmt, "--preview", preview, path, "out.c"],
                                 cwd=folder, capture_output=True, text=True)
            want = draw(pack(image, fmt), width, height, fmt)
            got = Image.open(preview).convert("RGB") if run.returncode == 0 else None
            if got is None or got.size != want.size or list(got.getdata()) != list(want.getdata()):
                failures += 1
                print("preview %dx%d %s: %s" % (width, height, fmt, run.stdout + run.stderr if got is None else
                                                "differs from the model's drawing"))
            os.remove(preview) if os.path.exists(preview) else None
    return failures


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        probe = subprocess.run([TOOL, "--from", "image", "--pixels", "mono", "none", "out.c"], cwd=folder,
                               capture_output=True, text=True)
        if "built without" in probe.stderr + probe.stdout:
            return 77
        for name, data in pictures():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            image = rgba_of(path)
            for fmt, args in VARIANTS:
                run = subprocess.run([TOOL, "--from", "image", "--pixels", fmt] + args + [path, "out.c"], cwd=folder,
                                     capture_output=True, text=True)
                want = pack(image, fmt, **model_options(args))
                got = written_bytes(open(os.path.join(folder, "out.c")).read()) if run.returncode == 0 else None
                if got != want:
                    failures += 1
                    print("%s %s %s: %s" % (name, fmt, " ".join(args), run.stdout + run.stderr if got is None else
                                            "differs at byte %d of %d" % (
                                                next(i for i in range(len(want)) if i >= len(got) or got[i] != want[i]),
                                                len(want))))
        failures += round_trips(folder)
    print("%d differ" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

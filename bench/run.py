#!/usr/bin/env python3
"""Benchmarks hexroll against the I/O floor (cat) and the converters users reach for
instead (xxd -i, and srec_cat where installed), measures binary input (-b), the same
bytes as an Intel HEX image (--from ihex) and as plain hex digits (--from plain, as
xxd -p writes them) beside it, and checks hexroll's output byte for byte at every size.

    python3 bench/run.py                        # N = 1k, 64k, 10M, 31 timed runs each
    python3 bench/run.py --sizes 1M,10M,50M     # the scaling
    python3 bench/run.py --sizes 10k --runs 0   # check the outputs only
    python3 bench/run.py --growth               # the hostile shapes at 1x, 4x and 16x

Each command runs alternately with the others after one warm-up run; the table gives
medians of wall time, and hexroll's peak resident memory as the kernel accounts it for
the child process (GNU time's maximum resident set size). Output files are removed
before every run, so no tool pays for truncating an earlier one, except in the two
columns that measure the usual case in a build: replacing an older output
("replace") and an output that already holds the bytes ("unchanged")."""
import argparse
import filecmp
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

TIME = "/usr/bin/time"  # GNU time (Debian: apt-get install time)
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate import generate  # noqa: E402


def count(text):
    scale = {"k": 10**3, "m": 10**6}
    return int(text[:-1]) * scale[text[-1].lower()] if text[-1].lower() in scale else int(text)


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "hexroll"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "hexroll")


def write_ihex(data_path, hex_path):
    """The same bytes as Intel HEX from address 0, as objcopy writes them: 16 to a
    record, an extended linear address record before every further 64 KiB."""
    data = open(data_path, "rb").read()
    record = lambda kind, offset, body: ":%s%02X\n" % (  # noqa: E731
        bytes([len(body), offset >> 8, offset & 255, kind]).hex().upper() + body.hex().upper(),
        -(len(body) + (offset >> 8) + (offset & 255) + kind + sum(body)) & 255)
    with open(hex_path, "w") as out:
        for start in range(0, len(data), 16):
            if start and start % 65536 == 0:
                out.write(record(4, 0, bytes([start >> 24, (start >> 16) & 255])))
            out.write(record(0, start & 65535, data[start:start + 16]))
        out.write(":00000001FF\n")


def write_plain(data_path, plain_path):
    """The same bytes as plain hex digits, 60 to a line, as xxd -p writes them."""
    data = open(data_path, "rb").read()
    with open(plain_path, "w") as out:
        for start in range(0, len(data), 30 * 4096):
            block = data[start:start + 30 * 4096]
            out.write("".join(block[i:i + 30].hex() + "\n" for i in range(0, len(block), 30)))


def remove(path):
    """Removes an earlier run's output, so that no tool pays for truncating it."""
    if os.path.exists(path):
        os.unlink(path)


def timed(argv, stdout_path, output_path, prepare=None):
    """Wall seconds of one run; the output is removed first, or made by `prepare`."""
    remove(output_path)
    if prepare:
        prepare()
    with open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=stdout, stderr=subprocess.DEVNULL)
        status = child.wait()
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return wall


def peak_kib(argv, output_path):
    """Peak resident KiB of one run of argv, from GNU time's account of its child:
    a child of this Python process would report Python's own pages from before exec."""
    remove(output_path)
    result = subprocess.run([TIME, "-f", "%M", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def ihex_record(kind, offset, body):
    fields = bytes([len(body), offset >> 8, offset & 255, kind]) + body
    return ":%s%02X\n" % (fields.hex().upper(), -sum(fields) & 255)


def srec_record(kind, address, body):
    fields = bytes([len(body) + 5]) + address.to_bytes(4, "big") + body
    return "S%d%s%02X\n" % (kind, fields.hex().upper(), ~sum(fields) & 255)


def far_addresses(count):
    """Byte addresses that jump 8 MiB back and forth, each its own record."""
    return [(i // 2) + (i % 2) * (8 << 20) for i in range(count)]


# The inputs each reader handles worst, at scale 1 (times 4 and 16 for the others):
# name -> (file name, hexroll options, the file's bytes for a scale).
GROWTH_SHAPES = {
    "C: many arrays": ("arrays.c", ["--from", "c"], lambda k: "".join(
        f"char a{i}[] = {{1}};\n" for i in range(10_000 * k)).encode()),
    "C: long macro chain": ("chain.c", ["--from", "c"], lambda k: (
        "#define M0 1\n" + "".join(f"#define M{i} M{i - 1}\n" for i in range(1, 1_000 * k)) +
        "char t[] = {" + ", ".join([f"M{1_000 * k - 1}"] * 1_000) + "};\n").encode()),
    "C: many parameters": ("parameters.c", ["--from", "c"], lambda k: (
        "#define F(" + ",".join(f"p{i}" for i in range(5_000 * k)) + ") " +
        " ".join(f"p{i}," for i in range(5_000 * k)) + "\nconst char t[] = {F(" + ",".join(["1"] * 5_000 * k) +
        ")};\n").encode()),
    "C: pasted chain": ("pasted.c", ["--from", "c"], lambda k: (
        "#define P(a) 0x ## " + " ## ".join(["a"] * 2_000 * k) + " ## 1\nconst char t[] = {" +
        ", ".join(["P(0)"] * 10) + "};\n").encode()),
    "C: chained sizes": ("sizes.c", ["--from", "c"], lambda k: "".join(
        f"char c{j}_0[2];\n" + "".join(f"char c{j}_{i}[sizeof c{j}_{i - 1} / sizeof c{j}_{i - 1}[0]];\n"
                                       for i in range(1, 20)) for j in range(500 * k)).encode() +
        ("const char t[] = {" + ", ".join(f"sizeof c{j}_19" for j in range(500 * k)) + "};\n").encode()),
    "C: unfinished declaration": ("unended.c", ["--from", "c"], lambda k: b"char t " + b"x " * (256 << 10) * k),
    "Intel HEX: far jumps": ("jumps.hex", ["--from", "ihex"], lambda k: "".join(
        ihex_record(4, 0, (a >> 16).to_bytes(2, "big")) + ihex_record(0, a & 0xFFFF, b"\x5a")
        for a in far_addresses(20_000 * k)).encode() + b":00000001FF\n"),
    "S-records: far jumps": ("jumps.s19", ["--from", "srec"], lambda k: "".join(
        srec_record(3, a, b"\x5a") for a in far_addresses(20_000 * k)).encode() + b"S70500000000FA\n"),
    "listing: one long token": ("token.txt", [], lambda k: b"0x41" + b"z" * (4 << 20) * k),
}


def growth(hexroll, work, limit):
    """Time and peak memory of each shape at 1x, 4x and 16x, and the ratio from 1x to
    16x: a reader that keeps to linear time and memory stays well under 20."""
    os.makedirs(work, exist_ok=True)
    print(f"machine: {machine()}")
    print("| shape | input 1x MB | 1x ms | 4x ms | 16x ms | time 16x/1x | 1x MiB | 4x MiB | 16x MiB | "
          "memory 16x/1x | 16x MiB per input MB | status 16x |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, (file_name, options, make) in GROWTH_SHAPES.items():
        cells = {}
        size = 0
        for scale in (1, 4, 16):
            path = os.path.join(work, file_name)
            with open(path, "wb") as out:
                out.write(make(scale))
            if scale == 1:
                size = os.path.getsize(path)
            argv = [TIME, "-f", "%e %M", hexroll, *options, path, os.path.join(work, "out.c")]
            start = time.perf_counter()
            try:
                run = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                     timeout=limit)
                wall = time.perf_counter() - start
                peak = int(run.stderr.strip().splitlines()[-1].split()[1]) / 1024
                cells[scale] = (wall, peak, "ok" if run.returncode == 0 else "refused")
            except subprocess.TimeoutExpired:
                cells[scale] = (None, None, f"over {limit} s")
        ratio = lambda a, b: f"{b / a:.1f}" if a and b else "-"  # noqa: E731
        shown_ms = lambda cell: f"{cell[0] * 1000:.0f}" if cell[0] is not None else cell[2]  # noqa: E731
        shown_mib = lambda cell: f"{cell[1]:.1f}" if cell[1] is not None else "-"  # noqa: E731
        print(f"| {name} | {size / 1e6:.2f} | " + " | ".join(shown_ms(cells[k]) for k in (1, 4, 16)) +
              f" | {ratio(cells[1][0], cells[16][0])} | " + " | ".join(shown_mib(cells[k]) for k in (1, 4, 16)) +
              f" | {ratio(cells[1][1], cells[16][1])} | {ratio(size * 16 / 2**20, cells[16][1])} | {cells[16][2]} |")


def machine():
    model = platform.processor() or "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            model = next(line.split(":", 1)[1].strip() for line in info if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{os.cpu_count()} cores, {model}, {platform.system()} {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sizes", default="1k,64k,10M", help="value counts, comma-separated (k and M allowed)")
    parser.add_argument("--runs", type=int, default=31, help="timed runs of each command per size (0: check only)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench", "data"), help="folder for the files")
    parser.add_argument("--growth", action="store_true", help="time and memory of the hostile shapes at 1x, 4x, 16x")
    parser.add_argument("--limit", type=float, default=120, help="with --growth: seconds a run may take")
    args = parser.parse_args()

    hexroll = build(os.path.join(ROOT, "build-bench"))
    if args.growth:
        return growth(hexroll, os.path.join(args.work, "growth"), args.limit)
    os.makedirs(args.work, exist_ok=True)
    have_srec = shutil.which("srec_cat") is not None
    if shutil.which("xxd") is None:
        sys.exit("xxd is missing (Debian: apt-get install xxd)")
    if not os.access(TIME, os.X_OK):
        sys.exit("GNU time is missing (Debian: apt-get install time)")

    rows = []
    ok = True
    for size in [count(s) for s in args.sizes.split(",")]:
        folder = os.path.join(args.work, f"n{size}-s{args.seed}")
        if not os.path.exists(os.path.join(folder, "expected.c")):
            generate(size, args.seed, folder)
        f = lambda name: os.path.join(folder, name)  # noqa: E731
        if not os.path.exists(f("table.c")):  # the listing as a C array, for --from c
            with open(f("table.c"), "wb") as out, open(f("listing.hex"), "rb") as listing:
                out.write(b"const unsigned char packed[] = {\n")
                shutil.copyfileobj(listing, out)
                out.write(b"};\n")
        if not os.path.exists(f("table-macros.c")):  # the same with a macro for every value
            with open(f("table-macros.c"), "wb") as out, open(f("listing.hex"), "rb") as listing:
                out.write(b"#define V(x) x\nconst unsigned char packed[] = {\n")
                for line in listing:
                    out.write(b" ".join(b"V(" + value[:-1] + b")," if value.endswith(b",") else value
                                        for value in line.split()) + b"\n")
                out.write(b"};\n")
        commands = {
            "hexroll": ([hexroll, f("listing.hex"), f("hexroll.c")], f("hexroll.stdout"), f("hexroll.c")),
            "cat": (["cat", f("listing.hex")], f("cat.out"), f("cat.out")),
            "xxd -i": (["xxd", "-i", f("data.bin"), f("xxd.c")], f("xxd.stdout"), f("xxd.c")),
            "replace": ([hexroll, f("listing.hex"), f("replace.c")], f("replace.stdout"), f("replace.c"),
                        lambda: shutil.copyfile(f("listing.hex"), f("replace.c"))),
            "unchanged": ([hexroll, f("listing.hex"), f("unchanged.c")], f("unchanged.stdout"), f("unchanged.c"),
                          lambda: shutil.copyfile(f("expected.c"), f("unchanged.c"))),
            "-b": ([hexroll, "-b", f("data.bin"), f("binary.c")], f("binary.stdout"), f("binary.c")),
            "--from c": ([hexroll, "--from", "c", f("table.c"), f("from-c.c")], f("from-c.stdout"), f("from-c.c")),
            "macros": ([hexroll, "--from", "c", f("table-macros.c"), f("macros.c")], f("macros.stdout"), f("macros.c")),
        }
        if not os.path.exists(f("plain.txt")):
            write_plain(f("data.bin"), f("plain.txt"))
        commands["--from plain"] = ([hexroll, "--from", "plain", f("plain.txt"), f("plain.c")], f("plain.stdout"),
                                    f("plain.c"))
        if size <= 16 << 20:  # the same bytes as a firmware image, which may span 16 MiB
            if not os.path.exists(f("image.hex")):
                write_ihex(f("data.bin"), f("image.hex"))
            commands["ihex"] = ([hexroll, "--from", "ihex", f("image.hex"), f("ihex.c")], f("ihex.stdout"), f("ihex.c"))
        # The floor at small sizes: starting a program that does nothing.
        commands["true"] = (["true"], f("true.stdout"), f("true.out"))
        if have_srec:
            commands["srec_cat"] = (["srec_cat", f("data.bin"), "-binary", "-o", f("srec.c"), "-C-Array", "packed"],
                                    f("srec.stdout"), f("srec.c"))
        times = {name: [] for name in commands}
        names = list(commands)
        for round_ in range(args.runs + 1):
            for name in names[round_ % len(names):] + names[:round_ % len(names)]:
                wall = timed(*commands[name])
                if round_ > 0:  # round 0 is the warm-up
                    times[name].append(wall)
        argv, _, output = commands["hexroll"]
        peak = peak_kib(argv, output) * 1024
        match = all(filecmp.cmp(f(out), f("expected.c"), shallow=False)
                    for out in ["hexroll.c", "replace.c", "unchanged.c", "binary.c", "ihex.c", "from-c.c", "macros.c",
                                "plain.c"]
                    if os.path.exists(f(out))) \
            and filecmp.cmp(f("hexroll.c"), f("expected.c"), shallow=False)
        ok = ok and match
        listing = os.path.getsize(f("listing.hex"))
        median = {name: statistics.median(t) for name, t in times.items()} if args.runs else {}
        rows.append((size, listing, median, peak, match))

    print(f"machine: {machine()}")
    peers = [n for n in ["cat", "xxd -i", "srec_cat"] if n in names]
    header = ["N", "listing MB", "hexroll ms"] + [f"{n} ms" for n in peers] + [
        "x cat", "x xxd -i", "replace ms", "unchanged ms", "-b ms", "-b x xxd -i", "ihex ms", "ihex x -b", "--from c ms", "c x hexroll", "macros ms", "macros x hexroll", "plain ms", "plain x hexroll", "peak MiB", "x listing", "output"]
    header += ["true ms", "x true"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    ms = lambda seconds: f"{seconds * 1000:.2f}" if seconds < 0.1 else f"{seconds * 1000:.0f}"  # noqa: E731
    for size, listing, median, peak, match in rows:
        cells = [f"{size:,}", f"{listing / 1e6:.2f}" if listing < 1e7 else f"{listing / 1e6:.0f}"]
        if median:
            cells += [ms(median["hexroll"])] + [ms(median[n]) for n in peers]
            cells += [f"{median['hexroll'] / median['cat']:.2f}", f"{median['hexroll'] / median['xxd -i']:.2f}"]
            cells += [ms(median["replace"]), ms(median["unchanged"]), ms(median["-b"]),
                      f"{median['-b'] / median['xxd -i']:.2f}"]
            cells += [ms(median["ihex"]), f"{median['ihex'] / median['-b']:.2f}"] if "ihex" in median else ["-", "-"]
            cells += [ms(median["--from c"]), f"{median['--from c'] / median['hexroll']:.2f}"]
            cells += [ms(median["macros"]), f"{median['macros'] / median['hexroll']:.2f}"]
            cells += [ms(median["--from plain"]), f"{median['--from plain'] / median['hexroll']:.2f}"]
        else:
            cells += ["-"] * (len(peers) + 15)
        cells += [f"{peak / 2**20:.1f}", f"{peak / max(listing, 1):.2f}", "matches" if match else "DIFFERS"]
        cells += [ms(median["true"]), f"{median['hexroll'] / median['true']:.2f}"] if median else ["-", "-"]
        print("| " + " | ".join(cells) + " |")

    timed_rows = [r for r in rows if r[2]]
    for size, _, median, _, _ in timed_rows:
        print(f"per value at N={size:,}: {median['hexroll'] / size * 1e9:.2f} ns")
    if not ok:
        sys.exit("hexroll's output differs from the expected file")


if __name__ == "__main__":
    main()

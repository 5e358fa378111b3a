#!/usr/bin/env python3
"""Mutation campaign over hexroll's sources: do the tests notice a small wrong change?

Each mutant is one change from a fixed set of operators (a comparison, a logical or
arithmetic operator, a constant, a boolean, a "!", an increment, a statement) at one
place of one file under src/. A seeded sample of all candidates is built and tested,
each in one of a few private copies of the tree under a scratch folder: the copy's
hexroll is rebuilt with the change, and the native test binary of an existing build
runs against it (the tests drive the tool as a program, through $HEXROLL), with the
tests that cover the file. A mutant is killed when a test fails or times out,
survives when all pass, and does not count when it does not compile or compiles to
the very same tool (code for another CPU, or a change the compiler sees through).

    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j 6
    python3 tools/mutate.py --sample 200 --fresh-seed --jobs 4 --credit-sanitized
    python3 tools/mutate.py --files src/c/lexer.cpp --sample 40 --sanitize
    sudo python3 tools/mutate.py --private --sample 200 --seed 7 --jobs 8

A mutant tool runs with the tests' arguments, and a wrong one can write where a right one
only reads: --private (as root) runs the campaign in a mount namespace of its own, with a
/dev of its own, so that a mutant that replaces /dev/null replaces only the namespace's.

The tests read their fixtures (and the README) from this tree: leave it unchanged
while a campaign runs. Results go to mutants.jsonl in the scratch folder (one line a mutant), the summary
by file to standard output; --list shows the candidates without running them.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Run in a new mount namespace: a fresh /dev holding the few nodes the tests use.
PRIVATE_DEV = r"""set -e
mount --make-rprivate /
mount -t tmpfs -o mode=755,nosuid tmpfs /dev
mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/zero c 1 5 && mknod -m 666 /dev/full c 1 7
mknod -m 666 /dev/random c 1 8 && mknod -m 666 /dev/urandom c 1 9 && mknod -m 666 /dev/tty c 5 0
mkdir -m 1777 /dev/shm /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
ln -s /proc/self/fd /dev/fd && ln -s fd/0 /dev/stdin && ln -s fd/1 /dev/stdout && ln -s fd/2 /dev/stderr
shift; exec "$@"
"""


def enter_private_namespace():
    if os.environ.get("HEXROLL_MUTATE_PRIVATE") == "1":
        return
    if os.geteuid() != 0:
        raise SystemExit("--private needs root (a mount namespace and a /dev of its own)")
    env = dict(os.environ, HEXROLL_MUTATE_PRIVATE="1")
    os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private", "sh", "-c", PRIVATE_DEV, "sh", "--",
                           sys.executable] + sys.argv, env)

# The tests that cover each part, as a GoogleTest filter; the rest of the native suite
# covers the rest. The fault-injection tests (FailingIo) preload the library that the
# test binary names (built beside it, as ctest runs them), and run only for the files
# whose failure paths they reach: they make every read and write fail in turn.
C_TESTS = "CReader.*:GeneratedC.*:CCompiler.*:Hostile.CInput*"
FIRMWARE_TESTS = "Firmware.*:FixedSeeds/AgainstSrecCat.*"
MEMORY_TESTS = "Memory.*:Options.*:GccOutput.*:CReader.*:Hostile.*"
OTHER_TESTS = "*:-FailingIo.*"
FILE_TESTS = "*"
# Every file under src/ by its name without the suffix (src/c/ by its folder): a file
# missing here stops the campaign, so that a new file is placed on purpose.
TESTS_OF = {
    "c/": C_TESTS,
    "c/words": C_TESTS + ":Options.*",  # the keyword tables also check --name
    "firmware_image": FIRMWARE_TESTS, "ihex_reader": FIRMWARE_TESTS, "srec_reader": FIRMWARE_TESTS,
    # the reads and writes, whose failure paths only the fault-injection tests reach
    "file_io": FILE_TESTS, "file_io_posix": FILE_TESTS, "file_io_win32": FILE_TESTS,
    "file_io_shared": FILE_TESTS, "output_file": FILE_TESTS, "input_file": FILE_TESTS,
    "flash": MEMORY_TESTS,
    # every reader and step, the command line, the writers, the messages: the whole suite
    **{stem: OTHER_TESTS for stem in (
        "binary_reader", "command_line", "convert", "crc", "dialect", "dialect_gcc", "dialect_iar",
        "hex_digits", "hexroll", "image_codec", "image_options", "image_reader", "listing_bytes",
        "listing_fast", "listing_reader", "main", "messages", "pixels", "plain_reader", "preview", "readers", "simd",
        "source_writer", "value_type")},
}


def tests_for(path, chosen=None):
    if chosen:
        return chosen
    name = Path(path).relative_to("src").with_suffix("").as_posix()
    if name in TESTS_OF:
        return TESTS_OF[name]
    if name.startswith("c/"):
        return TESTS_OF["c/"]
    raise SystemExit("tools/mutate.py: %s has no tests in TESTS_OF; add it there" % path)


# Tokens of a line of C++, with their columns.
TOKEN = re.compile(
    r"0[xX][0-9a-fA-F']+[uUlL]*|0[bB][01']+[uUlL]*|\d[\d']*[uUlL]*|[A-Za-z_]\w*|"
    r"<<=|>>=|->|\+\+|--|&&|\|\||<<|>>|<=|>=|==|!=|\+=|-=|\*=|/=|\|=|&=|\^=|::|\S"
)
SWAPS = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
    "&&": "||", "||": "&&", "+": "-", "-": "+", "<<": ">>", ">>": "<<",
    "&": "|", "|": "&", "^": "|", "+=": "-=", "-=": "+=", "|=": "&=", "&=": "|=",
    "++": "--", "--": "++", "true": "false", "false": "true", "/": "*", "%": "/",
}
OPERATOR_OF = {
    "<": "comparison", "<=": "comparison", ">": "comparison", ">=": "comparison", "==": "comparison",
    "!=": "comparison", "&&": "logical", "||": "logical", "true": "boolean", "false": "boolean",
    "++": "increment", "--": "increment",
}
# Words after which "<" opens a template's arguments.
TEMPLATES = {
    "vector", "array", "map", "unordered_map", "optional", "pair", "static_cast", "reinterpret_cast",
    "const_cast", "numeric_limits", "unique_ptr", "less", "template", "Unfilled", "function", "is_same",
    "basic_string", "set", "tuple", "atomic", "initializer_list", "make_unique", "span", "uint8x16_t",
    "make_layout", "take_step", "max", "min", "decltype", "string_view",
}
# Words that start a declaration or a statement that is not worth deleting.
NOT_DELETED = re.compile(r"^(return|const|constexpr|static|auto|using|typedef|case|default|break|continue|"
                         r"throw|if|for|while|do|else|switch|struct|class|enum|namespace|template|inline|"
                         r"std::|unsigned|int|char|bool|void|[A-Z]\w*\s+[&*]?\w+\s*[=;({])")


def code_of(text):
    """The text with comments, strings and preprocessor lines blanked, columns kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if line_start and c == "#":
            j = text.find("\n", i)
            j = n if j < 0 else j
            while j > i and text[j - 1] == "\\" and j < n:  # a directive over lines
                j2 = text.find("\n", j + 1)
                j = n if j2 < 0 else j2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 is a number
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def constant_mutants(token):
    match = re.fullmatch(r"(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)", token.replace("'", ""))
    if not match:
        return []
    digits, suffix = match.groups()
    value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 8 if len(digits) > 1 and
                                                                     digits[0] == "0" else 10)
    shown = (lambda v: hex(v)) if digits[:2] in ("0x", "0X") else str
    changed = {value + 1, value - 1 if value > 0 else 1}
    return [shown(v) + suffix for v in sorted(changed)]


def candidates(path):
    """Every mutant of one file: dicts with line, column, old and new text, operator."""
    text = (ROOT / path).read_text()
    found = []
    raw_lines = text.split("\n")
    for number, line in enumerate(code_of(text).split("\n"), start=1):
        tokens = [(m.start(), m.group()) for m in TOKEN.finditer(line)]
        if not tokens:
            continue
        # template argument lists are left alone
        depth = 0
        kinds = []
        for k, (col, tok) in enumerate(tokens):
            before = tokens[k - 1][1] if k > 0 else ""
            if tok == "<" and before in TEMPLATES:
                depth += 1
                kinds.append("template")
            elif tok in (">", ">>") and depth > 0:
                depth -= 1 if tok == ">" else min(depth, 2)
                kinds.append("template")
            else:
                kinds.append("")
        for k, (col, tok) in enumerate(tokens):
            if kinds[k]:
                continue
            before = tokens[k - 1][1] if k > 0 else ""
            after = tokens[k + 1][1] if k + 1 < len(tokens) else ""
            operand_before = bool(re.fullmatch(r"\w+|\)|\]", before)) and before not in ("return", "case")
            if tok in SWAPS:
                binary = tok in ("+", "-", "&", "|", "^", "/", "%", "<<", ">>")
                if binary and not operand_before:
                    continue  # a unary operator, a pointer or a reference
                if tok in ("&", "|") and (after in ("&", "|") or before in ("const", "auto")):
                    continue
                if tok in ("&",) and re.fullmatch(r"[A-Z]\w*|char|int|auto|string|Token", before):
                    continue  # a reference: const Token& x
                found.append(dict(line=number, column=col, old=tok, new=SWAPS[tok],
                                  operator=OPERATOR_OF.get(tok, "arithmetic")))
            elif tok == "!" and after not in ("=",):
                found.append(dict(line=number, column=col, old="!", new="", operator="negation"))
            elif tok[0].isdigit() and before not in ("[",) and not re.search(r"<\s*$", line[:col]):
                for new in constant_mutants(tok):
                    found.append(dict(line=number, column=col, old=tok, new=new, operator="constant"))
        statement = line.strip()
        if (statement.endswith(";") and not NOT_DELETED.match(statement) and statement.count("(") ==
                statement.count(")") and raw_lines[number - 1].strip() == statement and
                re.match(r"^(\+\+|--)?[\w.\->\[\]*()]+\s*(=|\+=|-=|\|=|&=|<<=|>>=|\+\+|--|\()", statement) and
                not re.match(r"^[\w:<>]+\s+[\w*&]+\s*(=|;|\(|\{)", statement)):  # a declaration
            col = len(raw_lines[number - 1]) - len(raw_lines[number - 1].lstrip())
            found.append(dict(line=number, column=col, old=statement, new=";", operator="statement"))
    for mutant in found:
        mutant["file"] = path
    return found


def apply(text, mutant):
    """The text with the mutant's change, or None where the file no longer has its place."""
    lines = text.split("\n")
    if mutant["line"] > len(lines):
        return None
    line = lines[mutant["line"] - 1]
    col, old = mutant["column"], mutant["old"]
    if line[col:col + len(old)] != old:
        return None
    lines[mutant["line"] - 1] = line[:col] + mutant["new"] + line[col + len(old):]
    return "\n".join(lines)


def shown(mutant):
    return "%s:%d:%d %s: %r -> %r" % (mutant["file"], mutant["line"], mutant["column"] + 1, mutant["operator"],
                                      mutant["old"], mutant["new"])


class Copy:
    """A private copy of the tree, with a build of the tool alone."""

    def __init__(self, scratch, index, sanitize, build_jobs):
        self.root = scratch / ("copy%d" % index)
        self.build = self.root / "build"
        self.build_jobs = build_jobs
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT, check=True,
                               capture_output=True).stdout.decode().split("\0")
        for name in filter(None, files):
            source, copied = ROOT / name, self.root / name
            # A file that differs gets a new time, so that a copy used before (whose last
            # build may hold a mutant, or whose file may still hold one) is rebuilt.
            if source.is_file() and not (copied.is_file() and copied.read_bytes() == source.read_bytes()):
                copied.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(source, copied)
                shutil.copymode(source, copied)
        env = dict(os.environ)
        configure = ["cmake", "-S", str(self.root), "-B", str(self.build), "-DBUILD_TESTING=OFF"]
        if sanitize:
            env["CXX"] = "clang++"
            configure += ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DHEXROLL_SANITIZE=ON"]
        else:
            configure += ["-DCMAKE_BUILD_TYPE=Release"]
        subprocess.run(configure, check=True, capture_output=True, env=env)
        if not self.compile():
            raise SystemExit("the unchanged tree does not build in " + str(self.root))
        self.unchanged = self.tool.read_bytes()

    def compile(self):
        r = subprocess.run(["cmake", "--build", str(self.build), "--target", "hexroll", "-j", str(self.build_jobs)],
                           capture_output=True)
        return r.returncode == 0

    @property
    def tool(self):
        return self.build / "hexroll"


def run_tests(test_binary, tool, test_filter, timeout):
    env = dict(os.environ, HEXROLL=str(tool))
    start = time.monotonic()
    # In a session of its own, so that a hung mutant's hexroll goes with the tests on a timeout
    # instead of spinning on after them.
    with subprocess.Popen([str(test_binary), "--gtest_filter=" + test_filter, "--gtest_fail_fast", "--gtest_brief=1"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True) as tests:
        try:
            out, _ = tests.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(tests.pid, signal.SIGKILL)
            tests.communicate()
            return "timeout", time.monotonic() - start, ""
        finally:
            try:
                os.killpg(tests.pid, signal.SIGKILL)  # whatever the tests left behind
            except ProcessLookupError:
                pass
    failed = re.findall(r"^\[  FAILED  \] (\S+)", out.decode(errors="replace"), re.M)
    return ("passed" if tests.returncode == 0 else "failed"), time.monotonic() - start, " ".join(sorted(set(failed)))


SEEDS = ROOT / "tools" / "mutate-seeds.txt"


def used_seeds():
    """The seeds of earlier measuring campaigns, from tools/mutate-seeds.txt."""
    if not SEEDS.exists():
        return set()
    return {int(line.split()[0]) for line in SEEDS.read_text().splitlines() if line.strip()[:1].isdigit()}


def record_seed(seed, note):
    with open(SEEDS, "a") as out:
        out.write("%d %s %s\n" % (seed, time.strftime("%Y-%m-%d"), note))


def campaign(sample, build, sanitize, jobs, scratch, chosen_filter):
    """Test each mutant of the sample in private copies built as `build` is; the results."""
    test_binary = (ROOT / build / "tests" / "hexroll_tests").resolve()
    if not test_binary.exists():
        raise SystemExit("no test binary at %s: build the tree first" % test_binary)
    scratch.mkdir(parents=True, exist_ok=True)
    print("copies and results in", scratch)
    with ThreadPoolExecutor(max_workers=jobs) as pool:  # each built at -j 1, all at once
        copies = list(pool.map(lambda i: Copy(scratch, i, sanitize, 1), range(jobs)))
    # A copy of the test binary, so that a rebuild meanwhile changes nothing here.
    shutil.copy2(test_binary, scratch / "hexroll_tests")
    test_binary = scratch / "hexroll_tests"

    # Each filter's time on the unchanged tool bounds a mutant's (a hang is a kill).
    limits = {}
    for test_filter in sorted({tests_for(m["file"], chosen_filter) for m in sample}):
        outcome, seconds, failed = run_tests(test_binary, copies[0].tool, test_filter, None)
        if outcome != "passed":
            raise SystemExit("the unchanged tool fails %s: %s" % (test_filter, failed))
        limits[test_filter] = max(30.0, 4 * seconds)
        print("tests %s: %.1f s unchanged" % (test_filter, seconds))

    free = list(copies)
    lock = threading.Lock()
    results_path = scratch / "mutants.jsonl"
    results = []

    def test(mutant):
        with lock:
            copy = free.pop()
        try:
            source = copy.root / mutant["file"]
            original = source.read_text()
            changed = apply(original, mutant)
            source.write_text(changed or original)
            try:
                if changed is None:
                    outcome, seconds, failed = "moved", 0.0, ""  # a rerun after the file changed
                elif not copy.compile():
                    outcome, seconds, failed = "no-compile", 0.0, ""
                elif copy.tool.read_bytes() == copy.unchanged:
                    outcome, seconds, failed = "same-tool", 0.0, ""
                else:
                    test_filter = tests_for(mutant["file"], chosen_filter)
                    outcome, seconds, failed = run_tests(test_binary, copy.tool, test_filter, limits[test_filter])
                    if not stat.S_ISCHR(os.stat("/dev/null").st_mode) and os.environ.get("HEXROLL_MUTATE_PRIVATE"):
                        # Only this namespace's copy: make it again, and the mutant counts as killed.
                        os.remove("/dev/null")
                        os.mknod("/dev/null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))
                        os.chmod("/dev/null", 0o666)
                        outcome, failed = "failed", "replaced /dev/null"
                    elif not stat.S_ISCHR(os.stat("/dev/null").st_mode):  # a mutant replaced it: stop at once
                        print("/dev/null is no device after %s:%d; as root: rm /dev/null && mknod -m 666 /dev/null c 1 3"
                              % (mutant["file"], mutant["line"]), file=sys.stderr, flush=True)
                        os._exit(2)
            finally:
                source.write_text(original)
            result = dict(mutant, outcome={"failed": "killed", "timeout": "killed", "passed": "survived"}.get(
                outcome, outcome), how=outcome, seconds=round(seconds, 1), failed=failed)
            with lock:
                results.append(result)
                with open(results_path, "a") as out:
                    out.write(json.dumps(result) + "\n")
                print("[%d/%d] %s %s" % (len(results), len(sample), result["outcome"], shown(mutant)), flush=True)
        finally:
            with lock:
                free.append(copy)

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(test, sample))
    return results


def report(results, sanitized):
    """The kill rate by file; with `sanitized` (the survivors' results in the sanitizer build),
    also the rate when a kill there counts, as CI's sanitized pass would catch it."""
    killed_there = {key(r) for r in sanitized or [] if r["outcome"] == "killed"}
    print("\n%-28s %7s %9s %10s %9s %6s%s" % ("file", "killed", "survived", "no-compile", "same-tool", "rate",
                                          "  +sanitized" if sanitized is not None else ""))
    by_file = {}
    for r in results:
        by_file.setdefault(r["file"], []).append(r)
    totals = [0, 0, 0]  # killed, counted, killed with the sanitized pass

    def rate(part, whole):
        return "%5.1f%%" % (100.0 * part / whole) if whole else "   -"

    for name in sorted(by_file) + ["all"]:
        if name == "all":
            killed, counted, credited, broken, same = totals + ["", ""]
        else:
            rows = by_file[name]
            killed = sum(r["outcome"] == "killed" for r in rows)
            counted = killed + sum(r["outcome"] == "survived" for r in rows)
            credited = killed + sum(r["outcome"] == "survived" and key(r) in killed_there for r in rows)
            broken = sum(r["outcome"] == "no-compile" for r in rows)
            same = sum(r["outcome"] == "same-tool" for r in rows)
            totals = [totals[0] + killed, totals[1] + counted, totals[2] + credited]
            if not counted and not broken and not same:
                continue
        print("%-28s %7s %9s %10s %9s %6s%s" % (name, killed, counted - killed, broken, same, rate(killed, counted),
                                            "  " + rate(credited, counted) if sanitized is not None else ""))
    print("\nsurvivors (each one a test that is missing, or a change that alters nothing):")
    for r in sorted(results, key=lambda r: (r["file"], r["line"])):
        if r["outcome"] == "survived":
            print("  " + shown(r) + ("  (killed by the sanitizer build)" if key(r) in killed_there else ""))


def key(mutant):
    return tuple(mutant[k] for k in ("file", "line", "column", "old", "new"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build whose tests/hexroll_tests runs (default build)")
    parser.add_argument("--files", nargs="*", help="sources to mutate (default: every .cpp and .hpp under src/)")
    parser.add_argument("--sample", type=int, default=100, help="mutants to test (0: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--fresh-seed", action="store_true", help="draw the sample with a seed taken from the clock "
                        "that no earlier campaign used, print it and add it to tools/mutate-seeds.txt")
    parser.add_argument("--jobs", type=int, default=4, help="copies of the tree tested in parallel")
    parser.add_argument("--sanitize", action="store_true", help="build the copies with the sanitizers")
    parser.add_argument("--credit-sanitized", action="store_true", help="test the survivors again in copies built "
                        "with the sanitizers, against --sanitized-build's tests, and report the rate with them too")
    parser.add_argument("--sanitized-build", default="build-sanitize", help="the sanitizer build whose tests "
                        "--credit-sanitized runs (default build-sanitize)")
    parser.add_argument("--scratch", help="the folder of the copies and results (default: a new one under /tmp)")
    parser.add_argument("--rerun", help="test again the survivors of an earlier campaign's mutants.jsonl "
                        "(with --sanitize: which of them read or write out of bounds)")
    parser.add_argument("--filter", help="the tests to run for every file, as a GoogleTest filter")
    parser.add_argument("--list", action="store_true", help="list the sample and stop")
    parser.add_argument("--private", action="store_true", help="run in a mount namespace with a /dev of its own "
                        "(root only)")
    args = parser.parse_args()
    if args.fresh_seed and "HEXROLL_MUTATE_SEED" not in os.environ:
        seed = int(time.time())
        while seed in used_seeds():
            seed += 1
        os.environ["HEXROLL_MUTATE_SEED"] = str(seed)  # the same seed after entering the namespace
    if args.fresh_seed:
        args.seed = int(os.environ["HEXROLL_MUTATE_SEED"])
    if args.private and not args.list:
        enter_private_namespace()

    files = args.files or sorted(str(p.relative_to(ROOT)) for p in (ROOT / "src").rglob("*") if p.suffix in
                                 (".cpp", ".hpp"))
    for name in files:
        tests_for(name, args.filter)  # every file has its tests before anything is built
    everything = [m for f in files for m in candidates(f)]
    rng = random.Random(args.seed)
    sample = everything if args.sample == 0 or args.sample >= len(everything) else rng.sample(everything,
                                                                                               args.sample)
    if args.rerun:
        keys = ("file", "line", "column", "old", "new", "operator")
        sample = [{k: r[k] for k in keys} for r in map(json.loads, open(args.rerun)) if r["outcome"] == "survived"]
    sample.sort(key=lambda m: (m["file"], m["line"], m["column"]))
    print("%d candidates in %d files, %d sampled (seed %d)" % (len(everything), len(files), len(sample), args.seed))
    if args.list:
        for mutant in sample:
            print(shown(mutant))
        return 0
    if not args.rerun and 0 < args.sample < len(everything):
        if args.seed in used_seeds() and not args.fresh_seed:
            print("seed %d was used before (tools/mutate-seeds.txt): rows written for its survivors make this "
                  "sample no measure of the suite; --fresh-seed draws a new one" % args.seed, flush=True)
        elif args.seed not in used_seeds():
            record_seed(args.seed, "--sample %d%s" % (args.sample, " --files " + " ".join(args.files)
                                                      if args.files else ""))

    scratch = Path(args.scratch or tempfile.mkdtemp(prefix="hexroll-mutate-"))
    results = campaign(sample, args.build, args.sanitize, args.jobs, scratch, args.filter)
    sanitized = None
    if args.credit_sanitized:
        survivors = [r for r in results if r["outcome"] == "survived"]
        print("\n%d survivors, again in the sanitizer build:" % len(survivors), flush=True)
        sanitized = campaign(survivors, args.sanitized_build, True, args.jobs, scratch / "sanitized",
                             args.filter) if survivors else []
    report(results, sanitized)
    return 0


if __name__ == "__main__":
    sys.exit(main())

// Hostile shapes and places: exhausted memory, huge tokens and lines, the ends of the
// reader's and the writer's blocks, a FIFO as input, devices as output, untrusted bytes
// in messages, interrupts during the write, and two runs on the same outputs.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <csignal>
#include <future>
#include <thread>

#include "model.hpp"
#include "tool.hpp"

namespace {

#ifdef HEXROLL_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Writes `count` repetitions of `piece` without holding them all in memory.
void write_repeated(const fs::path& path, const std::string& head, const std::string& piece, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::string block;
    for (int i = 0; i < 4096; ++i) block += piece;
    for (std::size_t done = 0; done < count; done += 4096) {
        out << (count - done >= 4096 ? block : block.substr(0, (count - done) * piece.size()));
    }
}

// Makes a FIFO at `path` and writes `text` into it from a thread once a reader opens
// it. A reader that gives up early only ends the writing (no SIGPIPE).
std::thread feed_fifo(const fs::path& path, std::string text) {
    std::signal(SIGPIPE, SIG_IGN);
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return std::thread([path, text = std::move(text)] { std::ofstream(path, std::ios::binary) << text; });
}

// The smallest address-space limit (in steps of 4 MiB) under which a small listing converts.
long smallest_working_limit(const TempDir& dir) {
    write_text(dir / "small.txt", "0x01, 0x02\n");
    for (long limit = 8L << 20; limit <= (1L << 30); limit += 4L << 20)
        if (run_tool(dir.path, {"small.txt", "small.c"}, {.address_space = limit}).status == 0) return limit;
    return -1;
}

TEST(Hostile, ExhaustedMemoryIsReportedNotCrashed) {
    if (sanitized) GTEST_SKIP() << "the sanitizers reserve address space of their own";
    if (windows_tool()) GTEST_SKIP() << "Wine reserves address space of its own";
    TempDir dir;
    const long base = smallest_working_limit(dir);
    ASSERT_GT(base, 0) << "hexroll does not run under any address-space limit up to 1 GiB";
    // 60 MB of listing: 10 million values, a byte each, need more than 8 MiB above the
    // base, and a quarter of the listing's size (what the reader reserves) fits in 24.
    write_repeated(dir / "big.txt", "", "0x3f, ", 10'000'000);
    const Result fits = run_tool(dir.path, {"big.txt", "fits.c"}, {.address_space = base + (24L << 20)});
    EXPECT_EQ(fits.status, 0) << shown(fits);
    EXPECT_EQ(fits.out, "Size: 10000000 bytes.\n");

    const long limit = base + (8L << 20);

    write_text(dir / "out.c", "previous output\n");
    const Result from_file = run_tool(dir.path, {"big.txt", "out.c"}, {.address_space = limit});
    EXPECT_EQ(from_file.status, 255) << shown(from_file);
    EXPECT_EQ(from_file.out, "");
    EXPECT_EQ(from_file.err, "An exception occured: std::bad_alloc\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");

    // From a FIFO the size is not known beforehand and the list grows until it cannot.
    std::ifstream listing(dir / "big.txt", std::ios::binary);
    std::thread writer = feed_fifo(dir / "pipe", std::string(std::istreambuf_iterator<char>(listing), {}));
    const Result from_pipe = run_tool(dir.path, {"pipe", "out.c"}, {.address_space = limit});
    writer.join();
    EXPECT_EQ(from_pipe.status, 255) << shown(from_pipe);
    EXPECT_EQ(from_pipe.err, "An exception occured: std::bad_alloc\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
}

TEST(Hostile, HundredMegabyteTokenTakesNoMemory) {
    TempDir dir;
    write_repeated(dir / "in.txt", "0x41", std::string(1024, 'z'), 100 * 1024);  // one token of 100 MiB
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), model_write({0x41}, nl()));
    if (!sanitized && !windows_tool()) {  // Wine's own memory would count too
        EXPECT_LT(r.peak_kib, 24 * 1024) << "peak resident KiB";
    }

    // The same token without a value is reported, shortened to its first characters.
    write_repeated(dir / "bad.txt", "0x", std::string(1024, 'z'), 100 * 1024);
    const Result bad = run_tool(dir.path, {"bad.txt", "bad.c"});
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.err, lines("An exception occured: bad.txt:1: token \"0x" + std::string(22, 'z') +
                             "...\" has no value: a value is one or two hex digits after a two-character prefix, "
                             "as in 0x3f\n"));
}

TEST(Hostile, HundredMegabyteLine) {
    TempDir dir;
    std::string cycle;
    std::vector<int> values;
    for (int v = 0; v < 256; ++v) {
        cycle += hex_token(v) + ", ";
        values.push_back(v);
    }
    const std::size_t cycles = 100'000'000 / cycle.size() + 1;  // no line end anywhere
    write_repeated(dir / "in.txt", "", cycle, cycles);
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: " + std::to_string(cycles * 256) + " bytes.\n"));
    std::vector<int> all;
    all.reserve(cycles * 256);
    for (std::size_t i = 0; i < cycles; ++i) all.insert(all.end(), values.begin(), values.end());
    EXPECT_TRUE(read_text(dir / "out.c") == model_write(all, nl())) << "output differs";
}

// Listings whose tokens meet the ends of the reader's 64 KiB blocks in every way: many
// five-byte tokens, and whitespace up to a block's end before a last token with no
// line end.
TEST(Hostile, TokensAtBlockEnds) {
    TempDir dir;
    std::string tokens;
    for (int i = 0; i < 13'106; ++i) tokens += "0x3f ";  // 65,530 bytes
    for (std::size_t pad = 0; pad < 14; ++pad) {
        SCOPED_TRACE(pad);
        for (const std::string last : {"0x41", "0x4", "ab12", "0x41,", "0x41= {1}"}) {
            const std::string listing = tokens + std::string(pad, pad % 2 ? '\n' : ' ') + last;
            write_text(dir / "in.txt", listing);
            const Conversion expected = model_read(listing, "in.txt");
            const Result r = run_tool(dir.path, {"in.txt", "out.c"});
            if (!expected.ok) {  // "0x41=" is a token of the usual shape, also at a block's end
                ASSERT_EQ(r.status, failed);
                ASSERT_EQ(r.err, "An exception occured: " + lines(expected.error + "\n"));
                continue;
            }
            ASSERT_EQ(r.status, 0) << shown(r);
            ASSERT_EQ(r.err, warnings_text(expected.warnings, nl()));
            ASSERT_TRUE(read_text(dir / "out.c") == model_write(expected.values, nl())) << last;
        }
    }
    std::string many;
    for (int i = 0; i < 400'000; ++i) many += "0x3f ";
    write_text(dir / "in.txt", many);
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_TRUE(read_text(dir / "out.c") == model_write(std::vector<int>(400'000, 0x3f), nl()));
}

// Tens of thousands of negative values, the writer's longest form, between bytes.
TEST(Hostile, ManyNegativeValues) {
    TempDir dir;
    std::string listing;
    std::vector<int> values;
    for (int i = 0; i < 60'000; ++i) {
        const bool negative = i % 3 != 1;
        listing += negative ? "0x-" + std::string(1, "123456789abcdef"[i % 15]) + "\n" : hex_token(i % 256) + ", ";
        values.push_back(negative ? -(i % 15 + 1) : i % 256);
    }
    write_text(dir / "in.txt", listing);
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    ASSERT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.err, lines("in.txt:1: warning: token \"0x-1\" has a sign: it is written as 0xffffffff, which does "
                           "not fit a char (and 39,999 more)\n"));
    EXPECT_TRUE(read_text(dir / "out.c") == model_write(values, nl())) << "output differs";
}

TEST(Hostile, FifoAsInput) {
    if (windows_tool()) GTEST_SKIP() << "a Unix FIFO";
    TempDir dir;
    std::string listing;
    std::vector<int> values;
    for (int i = 0; i < 200'000; ++i) {
        listing += hex_token(i % 16 * 16) + ",\n";
        values.push_back((i % 16) * 16);
    }
    std::thread writer = feed_fifo(dir / "pipe", listing);
    const Result r = run_tool(dir.path, {"pipe", "out.c"});
    writer.join();
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), model_write(values));
}

// Devices of the test's own (never the system's: a fault that replaced one would
// break the machine) are written directly and stay devices, the header too; a link to
// standard output writes there.
TEST(Hostile, DevicesAsOutput) {
    TempDir dir;
    write_text(dir / "in.txt", "0x01, 0x02, 0x03\n");
    if (make_device(dir / "null", 3)) {
        for (const auto& args : {std::vector<std::string>{"in.txt", "null"}, {"--header", "null", "in.txt", "null"}}) {
            SCOPED_TRACE(testing::PrintToString(args));
            const Result r = run_tool(dir.path, args);
            EXPECT_EQ(r.status, 0) << shown(r);
            EXPECT_EQ(r.out, lines("Size: 3 bytes.\n"));
            EXPECT_TRUE(fs::is_character_file(dir / "null"));
            EXPECT_EQ(dir.entries().size(), 2u);
        }
    }
    if (windows_tool()) return;  // what follows is Unix
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    const Result to_stdout = run_tool(dir.path, {"in.txt", "stdout"}, {.stdout_pipe = true});
    EXPECT_EQ(to_stdout.status, 0) << shown(to_stdout);
    EXPECT_EQ(to_stdout.out, model_write({1, 2, 3}) + "Size: 3 bytes.\n");
    EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
    if (!fs::exists(dir / "null")) GTEST_SKIP() << "no device of the test's own (not root?)";
}

// The writer fills blocks of 256 KiB. Sources of about that size, from counts and name
// lengths that put the last value line and each closing line right before, at and
// after the end of a block, some with wide values in the last line, byte for byte as
// the model writes them; under the sanitizers, any write past a block is caught.
TEST(Hostile, SourceLinesAtWriterBlockEnds) {
    constexpr std::size_t block = 256 * 1024;
    const std::size_t end = nl().size();
    TempDir dir;
    int tried = 0;
    int at_end = 0;
    for (const std::size_t length : {1, 24, 25, 26, 27, 51, 52}) {
        const std::string name(length, 'n');
        // The model's layout: the frame's lines, six bytes a value but the last, and a
        // line end after every eighth value.
        const std::size_t no_values = model_write({}, nl(), name).size() - 1;  // with "0" for the count
        const std::size_t first = (block - no_values - 300) * 8 / (48 + end);
        for (std::size_t count = first; count < first + 600 / 6; ++count) {
            const std::size_t size = no_values + std::to_string(count).size() + count * 6 - 1 + (count - 1) / 8 * end +
                                     (count % 8 == 0 ? end : 0);
            if (size + 8 < block || size > block + 144) continue;
            at_end += size == block;
            if (windows_tool() && ++tried % 3 != 0) continue;  // Wine starts slowly: a third of them
            SCOPED_TRACE("name length " + std::to_string(length) + ", " + std::to_string(count) + " values");
            std::string listing;
            std::vector<int> values;
            for (std::size_t i = 0; i < count; ++i) {
                const bool wide = count % 2 == 1 && i + 8 >= count;
                values.push_back(wide ? -static_cast<int>(i % 15 + 1) : static_cast<int>(i % 256));
                listing +=
                    wide ? "0x-" + std::string(1, "123456789abcdef"[i % 15]) + " " : hex_token(values.back()) + " ";
            }
            write_text(dir / "in.txt", listing);
            const Result r = run_tool(dir.path, {"-n", name, "in.txt", "out.c"});
            ASSERT_EQ(r.status, 0) << shown(r);
            const std::string expected = model_write(values, nl(), name);
            ASSERT_TRUE(read_text(dir / "out.c") == expected)
                << "output differs; expected " << expected.size() << " bytes";
        }
    }
    // With CRLF line ends (the Windows build's) no count of values lands exactly on a block.
    if (nl().size() == 1) {
        EXPECT_GT(at_end, 0) << "no source of exactly a block";
    }
}

// Names at and past the longest allowed (1,024 characters): the longest makes the
// longest lines, written whole and compared with the old output, both when it holds
// the bytes and when one byte of such a line differs; a longer one, even far longer
// than the writer's block, is refused with one line before anything is written.
TEST(Hostile, LongestNames) {
    TempDir dir;
    const std::string name(1024, 'n');
    write_text(dir / "in.txt", "0x01, 0x02, 0x03\n");
    const std::string expected = model_write({1, 2, 3}, nl(), name);
    const std::vector<std::string> args = {"-n", name, "--header", "out.h", "in.txt", "out.c"};
    ASSERT_EQ(run_tool(dir.path, args).status, 0);
    ASSERT_TRUE(read_text(dir / "out.c") == expected);
    const auto day_ago = fs::last_write_time(dir / "out.c") - std::chrono::hours(24);
    fs::last_write_time(dir / "out.c", day_ago);
    const Result again = run_tool(dir.path, args);
    EXPECT_EQ(again.status, 0) << shown(again);
    EXPECT_EQ(again.out, lines("Size: 3 bytes.\n"));
    EXPECT_EQ(fs::last_write_time(dir / "out.c"), day_ago) << "an unchanged output was replaced";

    std::string old = expected;
    old[old.size() - 100] = 'X';  // inside the long last line
    write_text(dir / "out.c", old);
    const Result changed = run_tool(dir.path, args);
    EXPECT_EQ(changed.status, 0) << shown(changed);
    EXPECT_TRUE(read_text(dir / "out.c") == expected);

    for (const auto& [length, shown_length] :
         {std::pair<std::size_t, std::string>{1025, "1,025"}, {131'070, "131,070"}}) {
        if (length > 30'000 && windows_tool()) continue;  // Windows takes no argument this long
        const Result r = run_tool(dir.path, {"-n", std::string(length, 'n'), "in.txt", "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.err, lines("hexroll: cannot name the array: a name of " + shown_length +
                               " characters is longer than the 1,024 a name may have\n"));
        EXPECT_TRUE(read_text(dir / "out.c") == expected);
    }
}

// Bytes from outside (option values, file names) reach a message escaped and cut:
// printable UTF-8 as it stands, control characters and invalid UTF-8 as \xNN, and at
// most 1,024 characters. Each is refused with one line and leaves the old output alone.
TEST(Hostile, UntrustedBytesInMessagesAreEscaped) {
    const std::string usage_lines = "\n" + usage_end;
    const std::string long_value(3000, 'v');
    const std::string cut = std::string(1024, 'v') + "...";
    // The edges of UTF-8: the first and last character of each lead byte's range, and
    // the characters either side of the controls and the format characters, up to the name's last byte; and just
    // past them: overlong forms, U+110000, C1 controls, the line separators and the
    // isolates, and sequences cut short by a byte that does not continue them or by the
    // name's end.
    const std::string utf8_edges =
        "~ "
        "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xe0\xbf\xbf\xf0\xbf\xbf\xbf\xf4\x80\x80\x80\xe1\x80\x80\xec\xbf\xbf\xed\x80\x80"
        "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90"
        "\x80\x80\xf1\x80\x80\x80\xf3\xbf\xbf\xbf\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xb0\xf4\x8f\xbf\xbf";
    const std::string past_utf8_edges =
        "\x1f\xc2\x80\xc2\x9f\xc1\x81\xe0\x9f\xbf\xf0\x8f\xbf\xbf\xf4\x90\x80\x80\xf5\x80\x80\x80\xe2\x80\xa8\xe2\x80"
        "\xae\xe2\x81\xa6\xe2\x81\xa9\xe1\x80"
        "A\xf1\x80\x80\xc0\xf4\x8f\xbf";
    const struct {
        std::vector<std::string> args;
        std::string err;
        bool unix_only = false;  // invalid UTF-8 and control characters make no Windows file name
    } cases[] = {
        {{"--fill", "\x1b]0;x\x07", "-f", "ihex", "in.hex", "out.c"},
         "hexroll: --fill takes a byte, 0 to 255 (0xff, 0377), not \"\\x1b]0;x\\x07\"" + usage_lines},
        {{"--memory",
          "\xc2\x9b"
          "31m",
          "in.hex", "out.c"},  // C1 CSI, as UTF-8
         "hexroll: --memory takes flash, farflash or hugeflash, not \"\\xc2\\x9b31m\"" + usage_lines},
        {{"-f", "c", "--element-size", "\xff\xfe", "in.hex", "out.c"},
         "hexroll: --element-size takes 1, 2, 4 or 8, not \"\\xff\\xfe\"" + usage_lines,
         true},
        {{"--from", "c\r\n", "in.hex", "out.c"},
         "hexroll: unknown format \"c\\x0d\\x0a\" for --from: choose listing, binary, c, ihex, srec or plain" +
             usage_lines},
        {{"--compiler", "gcc\x1b[0m", "in.hex", "out.c"},
         "hexroll: --compiler takes iar or gcc, not \"gcc\\x1b[0m\"" + usage_lines},
        {{"--\x1b[2J", "in.hex", "out.c"}, "hexroll: unknown option \"--\\x1b[2J\"" + usage_lines},
        {{"-b\x7f", "in.hex", "out.c"}, "hexroll: unknown option \"-b\\x7f\"" + usage_lines},
        {{"--memory", long_value, "in.hex", "out.c"},
         "hexroll: --memory takes flash, farflash or hugeflash, not \"" + cut + "\"" + usage_lines},
        {{"-n", "f\xc3\xb6nt\x1b", "in.hex", "out.c"},
         "hexroll: cannot name the array \"f\xc3\xb6nt\\x1b\": a name is a C identifier (letters, digits and _, "
         "not starting with a digit)\n"},
        {{"-f", "c", "--array", "t\x1b[0m", "in.hex", "out.c"},
         "An exception occured: in.hex: no array \"t\\x1b[0m\" in the file; it defines t\n"},
        {{"in\x1b[31m.hex", "out.c"},
         "An exception occured: cannot open input \"in\\x1b[31m.hex\": No such file or directory\n",
         true},
        {{"J\xc3\xb6rg\xe2\x80\xae.hex", "out.c"},  // a bidirectional override after printable UTF-8
         "An exception occured: cannot open input \"J\xc3\xb6rg\\xe2\\x80\\xae.hex\": No such file or directory\n",
         true},
        {{"\xc3(\xed\xa0\x80.hex", "out.c"},  // a cut sequence and an encoded surrogate
         "An exception occured: cannot open input \"\\xc3(\\xed\\xa0\\x80.hex\": No such file or directory\n",
         true},
        {{utf8_edges, "out.c"},
         "An exception occured: cannot open input \"" + utf8_edges + "\": No such file or directory\n",
         true},
        {{past_utf8_edges, "out.c"},
         "An exception occured: cannot open input \""
         "\\x1f\\xc2\\x80\\xc2\\x9f\\xc1\\x81\\xe0\\x9f\\xbf\\xf0\\x8f\\xbf\\xbf\\xf4\\x90\\x80\\x80\\xf5\\x80\\x80\\x8"
         "0\\xe2\\x80\\xa8\\xe2\\x80\\xae\\xe2\\x81\\xa6\\xe2\\x81\\xa9\\xe1\\x80A\\xf1\\x80\\x80\\xc0\\xf4\\x8f\\xbf"
         "\": No such file or directory\n",
         true},
        {{"-f", "c", "in.hex", "no\x01/out.c"},
         "An exception occured: cannot create output \"no\\x01/out.c\": No such file or directory\n",
         true},
        {{"-f", "c", "--header", "in.hex\x1b", "in.hex", "out.c"}, "", true},  // a header of that name is written
    };
    for (const auto& c : cases) {
        if (c.unix_only && windows_tool()) continue;
        SCOPED_TRACE(testing::PrintToString(c.args));
        TempDir dir;
        write_text(dir / "in.hex", "const char t[] = {1};\n");
        write_text(dir / "out.c", "old output\n");
        const Result r = run_tool(dir.path, c.args);
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << shown(r);
            continue;
        }
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, lines(c.err));
        EXPECT_EQ(read_text(dir / "out.c"), "old output\n");
    }
}

// The tool run on a thread of its own, so that the test can act while it runs; `pid`
// is known once it has started.
struct Started {
    Started(const TempDir& dir, std::vector<std::string> args, bool ignore_hangup = false, bool no_stdin = false)
        : thread([this, &dir, args = std::move(args), ignore_hangup, no_stdin] {
              done = run_tool(dir.path, args,
                              {.no_stdin = no_stdin,
                               .started = [this](pid_t id) { started.set_value(id); },
                               .ignore_hangup = ignore_hangup});
          }),
          pid(started.get_future().get()) {}
    ~Started() {
        if (thread.joinable()) thread.join();
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    Result result() {
        thread.join();
        return done;
    }
    std::promise<pid_t> started;
    Result done;
    std::thread thread;
    pid_t pid;
};

// An interrupt during the write removes the temporary files and ends the run as the
// signal does, the old outputs untouched. The source goes to a FIFO, which is written
// after the header is written aside: once the test has read from the FIFO, the run
// is inside that write with the header's temporary file in place, and the signal comes
// while the write waits for the test to read on. With descriptor 0 closed at the start,
// the input takes it and gives it back, and the temporary file gets it.
TEST(Hostile, InterruptDuringTheWriteLeavesNoTemporaryFile) {
    if (windows_tool()) GTEST_SKIP() << "POSIX signals";
    TempDir dir;
    write_repeated(dir / "in.txt", "", "0x3f, ", 1'000'000);  // a source of 6 MB, far more than a pipe holds
    write_text(dir / "out.h", "old header\n");
    const struct {
        int signal;
        bool no_stdin;
    } runs[] = {{SIGINT, false},  {SIGTERM, false},   {SIGHUP, false},  {SIGQUIT, false},
                {SIGALRM, false}, {SIGUSR1, false},   {SIGUSR2, false}, {SIGXCPU, false},
                {SIGPROF, false}, {SIGVTALRM, false}, {SIGINT, true}};
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;  // SIGQUIT and SIGXCPU would leave a core file in the folder
    setrlimit(RLIMIT_CORE, &core);
    for (const auto& [signal, no_stdin] : runs) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (no_stdin ? ", descriptor 0 closed" : ""));
        ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
        Started run(dir, {"--header", "out.h", "in.txt", "pipe"}, false, no_stdin);
        const int fifo = open((dir / "pipe").c_str(), O_RDONLY);  // returns once the run opened it
        char some[4096];
        const bool writing = fifo >= 0 && read(fifo, some, sizeof some) > 0;
        if (writing) {
            EXPECT_EQ(dir.entries().size(), 4u) << "no temporary header beside out.h";
            kill(run.pid, signal);
        }
        const Result r = run.result();
        if (fifo >= 0) close(fifo);
        ASSERT_TRUE(writing) << shown(r);
        EXPECT_EQ(r.status, 1000 + signal) << shown(r);
        EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left behind";
        EXPECT_EQ(read_text(dir / "out.h"), "old header\n");
        fs::remove(dir / "pipe");
    }
}

// A reader that closes the pipe while the source is written to standard output ends
// the run with SIGPIPE (a signal at its default, as a shell leaves it) or, when the run
// was started ignoring it, with a failed write; either way the header's temporary
// file is removed and the old header stays.
TEST(Hostile, ClosedPipeLeavesNoTemporaryFile) {
    if (windows_tool()) GTEST_SKIP() << "POSIX signals";
    TempDir dir;
    TempDir control;
    write_repeated(dir / "in.txt", "", "0x3f, ", 1'000'000);  // a source of 6 MB, far more than a pipe holds
    write_text(dir / "out.h", "old header\n");
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        std::string tool = tool_path();
        std::string header = "--header", name = "out.h", input = "in.txt", output = "-";
        char* argv[] = {tool.data(), header.data(), name.data(), input.data(), output.data(), nullptr};
        const std::string err = (control / "err").string();
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(pipe_fds[1], 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            close(pipe_fds[0]);
            execv(argv[0], argv);
            _exit(127);
        }
        close(pipe_fds[1]);
        char some[4096];
        const bool writing = read(pipe_fds[0], some, sizeof some) > 0;  // the header is written aside by now
        close(pipe_fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(writing);
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
            EXPECT_EQ(read_text(control / "err"), "An exception occured: cannot write output \"-\": Broken pipe\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
            EXPECT_EQ(read_text(control / "err"), "");
        }
        EXPECT_EQ(dir.entries().size(), 2u) << "a temporary file was left behind";
        EXPECT_EQ(read_text(dir / "out.h"), "old header\n");
    }
}

// A run started ignoring SIGHUP, as under nohup, goes on ignoring it: the hang-up that
// comes while it writes ends nothing, and both outputs are written in full.
TEST(Hostile, HangUpIgnoredAtTheStartStaysIgnored) {
    if (windows_tool()) GTEST_SKIP() << "POSIX signals";
    TempDir dir;
    write_repeated(dir / "in.txt", "", "0x3f, ", 1'000'000);
    write_text(dir / "out.h", "old header\n");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    Started run(dir, {"--header", "out.h", "in.txt", "pipe"}, true);
    const int fifo = open((dir / "pipe").c_str(), O_RDONLY);
    std::string source;
    char some[65536];
    for (ssize_t got = 0; fifo >= 0 && (got = read(fifo, some, sizeof some)) > 0;) {
        if (source.empty()) kill(run.pid, SIGHUP);  // while the rest waits to be read
        source.append(some, static_cast<std::size_t>(got));
    }
    if (fifo >= 0) close(fifo);
    const Result r = run.result();
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_NE(read_text(dir / "out.h"), "old header\n");
    EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left behind";
    ASSERT_EQ(run_tool(dir.path, {"in.txt", "out.c"}).status, 0);
    EXPECT_TRUE(source == read_text(dir / "out.c")) << "the source is cut short";
}

// Whether process `pid` waits for a lock, as /proc/locks lists waiters ("->").
bool waits_for_lock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, advisory, access;
        pid_t owner = 0;
        if (words >> number >> arrow >> kind >> advisory >> access >> owner && arrow == "->" && owner == pid)
            return true;
    }
    return false;
}

// Runs that write the same source and header take turns: while another holds the
// folder's lock, a run waits without a word and touches nothing, then writes its pair.
// One that cannot take the lock (a folder it may not read) goes on without.
TEST(Hostile, RunsOnTheSameOutputsTakeTurns) {
    if (windows_tool()) GTEST_SKIP() << "Windows takes no lock";
    if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a waiting run";
    TempDir dir;
    write_text(dir / "in.txt", "0x01, 0x02\n");
    write_text(dir / "out.c", "old source\n");
    write_text(dir / "out.h", "old header\n");
    const int lock = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // the run must not inherit it
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    Started run(dir, {"--header", "out.h", "in.txt", "out.c"});
    bool waited = false;
    for (int poll = 0; poll < 100'000 && !waited; ++poll) waited = waits_for_lock(run.pid);
    EXPECT_TRUE(waited) << "the run did not wait for the lock";
    if (waited) {
        EXPECT_EQ(read_text(dir / "out.c"), "old source\n");
        EXPECT_EQ(read_text(dir / "out.h"), "old header\n");
        EXPECT_EQ(dir.entries().size(), 3u);
    }
    close(lock);
    const Result r = run.result();
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(r.out, lines("Size: 2 bytes.\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_text(dir / "out.c"), model_write({1, 2}, nl()));

    fs::create_directory(dir / "blind");
    chmod((dir / "blind").c_str(), 0333);
    const Result blind =
        run_tool(dir.path, {"--header", "blind/out.h", "in.txt", "blind/out.c"}, {.unprivileged = true});
    EXPECT_EQ(blind.status, 0) << shown(blind);
    chmod((dir / "blind").c_str(), 0755);
    EXPECT_EQ(read_text(dir / "blind" / "out.c"), model_write({1, 2}, nl()));
}

}  // namespace

namespace {

// C sources whose arrays would grow far beyond the input, or whose text would make
// the reader hold far more than the input: each refused (or taken) in one line, early,
// with the old output unchanged, under an address-space limit a little above the
// smallest that works.
TEST(Hostile, CSourcesBoundedBeforeTheWork) {
    TempDir dir;
    const long base = sanitized || windows_tool() ? 0 : smallest_working_limit(dir);
    const std::string rows = [] {
        std::string text = "char a[][16777216] = {\"\"";
        for (int i = 1; i < 1000; ++i) text += ", \"\"";
        return text + "};\n";
    }();
    const struct {
        std::string source;
        std::vector<std::string> args;
        std::string err;  // after "An exception occured: in.c"; "" when it converts
        std::string out;
    } cases[] = {
        // rows of an unsized first dimension, counted as they come
        {rows,
         {},
         ":1: \"a\" holds more than 16,777,216 bytes: hexroll takes an array of at most 16 MiB "
         "(16,777,216 bytes) from a declaration",
         ""},
        // a declared size, refused before a value is read
        {"long long a[16777216] = {1};",
         {},
         ":1: \"a\" declares 134,217,728 bytes: hexroll takes an array of at "
         "most 16 MiB (16,777,216 bytes) from a declaration",
         ""},
        {"char a[40000] = {1};",
         {"--memory", "flash"},
         ":1: \"a\" declares 40,000 bytes: __flash holds at most "
         "32,768 bytes",
         ""},
        {"char a[][8388608] = {{1}, {2}};",
         {"--memory", "hugeflash"},
         ":1: \"a\" holds more than 8,388,608 bytes: __hugeflash holds at most 8,388,608 bytes",
         ""},
        // exactly 16 MiB is taken (beyond __hugeflash: a warning)
        {"long long a[2097152] = {1};", {}, "", "Size: 16777216 bytes.\n"},
        // a declaration that never ends, of NUL bytes: bounded, then named as binary data
        {std::string(4 << 20, '\0'), {}, ": binary data, not C source: read it with -b", ""},
        // one inside a function, whose tokens past the bound would be lost
        {[] {
             std::string text = "void f(void) {\nstatic const uint8_t t[1";
             for (int i = 0; i < 40000; ++i) text += " + 0";
             return text + "] = {1};\n}\n";
         }(),
         {},
         ":2: a declaration of more than 65,536 tokens without \";\": not C that the reader can follow",
         ""},
        // 16 MiB of line splices before a one-byte table
        {[] {
             std::string text;
             for (int i = 0; i < (8 << 20); ++i) text += "\\\n";
             return text + "const char t[] = {1};";
         }(),
         {},
         "",
         "Size: 1 bytes.\n"},
        // many arrays: found in one pass, listed up to a few dozen
        {[] {
             std::string text;
             for (int i = 0; i < 20'000; ++i) text += "const char a" + std::to_string(i) + "[] = {1};\n";
             return text;
         }(),
         {},
         [] {
             std::string names = ": 20,000 arrays: a0";
             for (int i = 1; i < 32; ++i) names += ", a" + std::to_string(i);
             return names + " ... and 19,968 more; choose one with --array NAME";
         }(),
         ""},
        // tokens pasted by ## counted as they are made: each of 1,000 operands put in 65,535 tokens
        {[] {
             std::string text = "#define B0 1\n";
             for (int k = 1; k <= 15; ++k)
                 text += "#define B" + std::to_string(k) + " B" + std::to_string(k - 1) + "+B" + std::to_string(k - 1) +
                         "\n";
             text += "#define P(a) a";
             for (int i = 1; i < 1000; ++i) text += " ## a";
             return text + "\n#define Q(x) P(x)\nconst char t[] = {Q(B15)};\n";
         }(),
         {},
         ":19: macro \"Q\" expands to more than 1048576 tokens",
         ""},
        // names: 1,024 characters are taken, more refused, shown shortened
        {"const char " + std::string(1024, 'n') + "[] = {1};", {}, "", "Size: 1 bytes.\n"},
        {"const char " + std::string(1 << 20, 'n') + "[] = {1};",
         {},
         ":1: the name \"" + std::string(40, 'n') +
             "...\" has 1048576 characters: the reader takes names of at "
             "most 1,024",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 60) + " " + testing::PrintToString(c.args));
        write_text(dir / "in.c", c.source);
        write_text(dir / "out.c", "old output\n");
        std::vector<std::string> args = {"--from", "c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"in.c", "out.c"});
        Options options;
        if (base > 0) options.address_space = base + (64L << 20);
        const Result r = run_tool(dir.path, args, options);
        EXPECT_EQ(r.out, lines(c.out));
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << shown(r);
            continue;
        }
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, lines("An exception occured: in.c" + c.err + "\n"));
        EXPECT_EQ(read_text(dir / "out.c"), "old output\n");
    }
}

// -n takes names of up to 1,024 characters, as a C file does (20,000 fit a command
// line on every system).
TEST(Hostile, LongNamesFromTheCommandLine) {
    TempDir dir;
    write_text(dir / "in.txt", "0x01\n");
    EXPECT_EQ(run_tool(dir.path, {"-n", std::string(1024, 'n'), "in.txt", "out.c"}).status, 0);
    const Result r = run_tool(dir.path, {"-n", std::string(20'000, 'n'), "in.txt", "out.c"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, lines("hexroll: cannot name the array: a name of 20,000 characters is longer than the 1,024 "
                           "a name may have\n"));
}

}  // namespace

namespace {

// A C input that another program truncates while hexroll reads it (mapped): one line
// and status -1, never SIGBUS. The run is stopped once the input shows among its
// mappings, the file truncated, and the run let go on; should the reading have ended
// just before, the conversion of what was read stands.
TEST(Hostile, CInputTruncatedWhileRead) {
    if (windows_tool()) GTEST_SKIP() << "a mapped file cannot be truncated on Windows";
    TempDir dir;
    write_repeated(dir / "table.c", "const unsigned char t[] = {", "0x3f + 0, ", 4'000'000);  // the slow lane
    std::ofstream(dir / "table.c", std::ios::app) << "};\n";
    const std::string input = (fs::canonical(dir.path) / "in.c").string();
    int truncated = 0;
    for (int attempt = 0; attempt < 5 && truncated == 0; ++attempt) {
        fs::copy_file(dir / "table.c", input, fs::copy_options::overwrite_existing);
        fs::remove(dir / "out.c");
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 1);
            dup2(err, 2);
            execl(tool_path().c_str(), "hexroll", "--from", "c", "in.c", "out.c", static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
        const auto mapped = [&] { return read_text(maps).find(input) != std::string::npos; };
        int status = 0;
        bool stopped = false;
        while (!stopped && waitpid(pid, &status, WNOHANG) == 0) {
            if (!mapped()) continue;
            kill(pid, SIGSTOP);
            waitpid(pid, &status, WUNTRACED);
            stopped = true;
            if (mapped()) {
                fs::resize_file(input, 0);
                ++truncated;
            }
            kill(pid, SIGCONT);
        }
        if (stopped) waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const std::string said = read_text(dir / "err.txt");
        if (WEXITSTATUS(status) == 255) {
            EXPECT_EQ(said, "An exception occured: input \"in.c\" changed while it was read\n");
            EXPECT_FALSE(fs::exists(dir / "out.c"));
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << said;
            EXPECT_EQ(said.find("changed while it was read"), std::string::npos) << said;
        }
    }
    if (truncated == 0) GTEST_SKIP() << "each run ended its reading before it could be stopped";
}

}  // namespace

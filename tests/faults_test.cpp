// Failing I/O at every byte: a preloaded library makes the tool's reads fail with EIO,
// or its writes fail with ENOSPC, once N bytes have passed, for every N; and writes
// cut short, closes and renames that fail. Every failing run must end with status -1
// and one error line, never the summary, and leave an existing output file untouched.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <cstring>
#include <future>

#include "model.hpp"
#include "tool.hpp"

namespace {

std::string injector() {
#ifdef HEXROLL_INJECT_IO
    return windows_tool() ? "" : HEXROLL_INJECT_IO;
#else
    return "";
#endif
}

std::string listing_of(int count) {
    std::string listing;
    for (int i = 0; i < count; ++i) listing += hex_token(i * 7 % 16 * 16 + 15) + "," + (i % 16 == 15 ? "\n" : " ");
    return listing;
}

// Runs the tool on in.txt with the library preloaded and `setting` in its environment.
Result run_injected(const TempDir& dir, const std::string& setting) {
    return run_tool(dir.path, {"in.txt", "out.c"}, {.env = {"LD_PRELOAD=" + injector(), setting}});
}

TEST(FailingIo, ReadFailsAfterEveryByteCount) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(300);
    write_text(dir / "in.txt", listing);
    // Sanity: with the library loaded but no limit, the run succeeds.
    ASSERT_EQ(run_injected(dir, "HEXROLL_FAIL_READ_AFTER=-1").status, 0);
    for (std::size_t after = 0; after <= listing.size(); ++after) {
        write_text(dir / "out.c", "previous output\n");
        const Result r = run_injected(dir, "HEXROLL_FAIL_READ_AFTER=" + std::to_string(after));
        ASSERT_EQ(r.status, 255) << "read fails after " << after << " bytes\n" << shown(r);
        ASSERT_EQ(r.out, "");
        ASSERT_EQ(r.err, "An exception occured: cannot read input \"in.txt\": Input/output error\n") << after;
        ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
    }
}

// After every failed write the old output is exactly as it was, a fresh name stays
// absent, and no temporary file is left in the folder.
TEST(FailingIo, WriteFailsAfterEveryByteCount) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(300);
    write_text(dir / "in.txt", listing);
    const std::string expected = model_write(model_read(listing, "in.txt").values);
    for (std::size_t after = 0; after < expected.size(); ++after) {
        for (const bool exists : {true, false}) {
            if (exists)
                write_text(dir / "out.c", "previous output\n");
            else
                fs::remove(dir / "out.c");
            const Result r = run_injected(dir, "HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(after));
            ASSERT_EQ(r.status, 255) << "write fails after " << after << " bytes\n" << shown(r);
            ASSERT_EQ(r.out, "");
            ASSERT_EQ(r.err, "An exception occured: cannot write output \"out.c\": No space left on device\n") << after;
            if (exists)
                ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
            else
                ASSERT_FALSE(fs::exists(dir / "out.c")) << after;
            ASSERT_EQ(dir.entries().size(), exists ? 2u : 1u) << "a temporary file was left, after " << after;
        }
    }
    // And with room for every byte, the whole file.
    const Result r = run_injected(dir, "HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(expected.size()));
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), expected);
}

// A close that reports a failed write is an error like any other.
TEST(FailingIo, FailedCloseIsReported) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    write_text(dir / "in.txt", listing_of(20));
    write_text(dir / "out.c", "previous output\n");
    const bool device = make_device(dir / "null", 3);
    for (const std::string output : {"out.c", "new.c", "null"}) {
        if (output == "null" && !device) continue;
        SCOPED_TRACE(output);
        const Result r =
            run_tool(dir.path, {"in.txt", output}, {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_CLOSE=1"}});
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "An exception occured: cannot write output \"" + output + "\": Input/output error\n");
    }
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    EXPECT_EQ(dir.entries().size(), device ? 3u : 2u);
}

// Writes that fail with another reason say it; writes cut short are taken up where
// they stopped, to the exact bytes.
TEST(FailingIo, WriteErrorsAndShortWrites) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    write_text(dir / "in.txt", listing_of(300));
    write_text(dir / "out.c", "previous output\n");
    const Result eio =
        run_tool(dir.path, {"in.txt", "out.c"},
                 {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_WRITE_AFTER=100", "HEXROLL_FAIL_WRITE_ERRNO=5"}});
    EXPECT_EQ(eio.status, 255) << shown(eio);
    EXPECT_EQ(eio.err, "An exception occured: cannot write output \"out.c\": Input/output error\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");

    const std::string listing = listing_of(60'000);  // a source of several blocks
    write_text(dir / "in.txt", listing);
    const std::string expected = model_write(model_read(listing, "in.txt").values);
    for (const std::string most : {"1", "7", "4093"}) {
        SCOPED_TRACE(most);
        fs::remove(dir / "out.c");
        const Result r = run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"},
                                  {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_SHORT_WRITES=" + most}});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_TRUE(read_text(dir / "out.c") == expected) << "output differs";
        EXPECT_EQ(read_text(dir / "out.h"),
                  "/* Array size: 60000 bytes. */\n#ifndef HEXROLL_packed_H\n#define HEXROLL_packed_H\n\n"
                  "#define PACKED_SIZE 60000\n\nextern char __hugeflash packed_ [PACKED_SIZE];\n"
                  "extern char __hugeflash *packed;\n\n#endif\n");
    }
}

// The source and the header are one result. Failing after every byte of either, both
// stay as they were; a rename that fails leaves no temporary file, and when it is the
// header's, after the source's succeeded, the source is new and the header old.
TEST(FailingIo, SourceAndHeaderTogether) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    const auto run_with = [&](const std::string& setting) {
        return run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"},
                        {.env = {"LD_PRELOAD=" + injector(), setting}});
    };
    const auto reset = [&] {
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
    };
    reset();
    ASSERT_EQ(run_with("HEXROLL_FAIL_WRITE_AFTER=-1").status, 0);
    const std::string header = read_text(dir / "out.h");
    for (std::size_t after = 0; after < source.size() + header.size(); ++after) {
        reset();
        const Result r = run_with("HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(after));
        const std::string failing = after < source.size() ? "out.c" : "out.h";
        ASSERT_EQ(r.status, 255) << after << "\n" << shown(r);
        ASSERT_EQ(r.err, "An exception occured: cannot write output \"" + failing + "\": No space left on device\n");
        ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
        ASSERT_EQ(read_text(dir / "out.h"), "previous header\n") << after;
        ASSERT_EQ(dir.entries().size(), 3u) << "a temporary file was left, after " << after;
    }
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        reset();
        const Result r = run_with("HEXROLL_FAIL_RENAME=" + std::to_string(failing));
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "An exception occured: cannot replace output \"" +
                             std::string(failing == 1 ? "out.c" : "out.h") + "\": Input/output error\n");
        EXPECT_EQ(read_text(dir / "out.c"), failing == 1 ? "previous output\n" : source);
        EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
        EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left";
    }
    // One output alone.
    reset();
    const Result alone =
        run_tool(dir.path, {"in.txt", "out.c"}, {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_RENAME=1"}});
    EXPECT_EQ(alone.status, 255);
    EXPECT_EQ(alone.err, "An exception occured: cannot replace output \"out.c\": Input/output error\n");
    EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
    EXPECT_EQ(dir.entries().size(), 3u);
}

// A preview is one more output of the same result: a write that fails in any of the
// three leaves all three as they were, and a failed rename of the preview, the last,
// leaves the old preview in place.
TEST(FailingIo, PreviewWithSourceAndHeader) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir dir;
    write_text(dir / "in.pgm", std::string("P5 3 2 255\n\x00\xc8\x5a\xff\x7f\x80", 17));
    const std::vector<std::string> args = {"--from", "image",     "--pixels", "mono",   "--header",
                                           "out.h",  "--preview", "out.png",  "in.pgm", "out.c"};
    const auto run_with = [&](const std::string& setting) {
        return run_tool(dir.path, args, {.env = {"LD_PRELOAD=" + injector(), setting}});
    };
    const auto reset = [&] {
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
        write_text(dir / "out.png", "previous preview\n");
    };
    reset();
    const Result whole = run_with("HEXROLL_FAIL_WRITE_AFTER=-1");
    if (whole.status != 0) GTEST_SKIP() << "this hexroll reads no images: " << shown(whole);
    const std::string source = read_text(dir / "out.c");
    const std::string header = read_text(dir / "out.h");
    const std::size_t preview = fs::file_size(dir / "out.png");
    const std::size_t total = source.size() + header.size() + preview;
    for (const std::size_t after : {std::size_t{0}, source.size(), source.size() + header.size(),
                                    source.size() + header.size() + preview / 2, total - 1}) {
        reset();
        const Result r = run_with("HEXROLL_FAIL_WRITE_AFTER=" + std::to_string(after));
        const std::string failing = after < source.size()                   ? "out.c"
                                    : after < source.size() + header.size() ? "out.h"
                                                                            : "out.png";
        ASSERT_EQ(r.status, 255) << after << "\n" << shown(r);
        ASSERT_EQ(r.err, "An exception occured: cannot write output \"" + failing + "\": No space left on device\n");
        ASSERT_EQ(read_text(dir / "out.c"), "previous output\n") << after;
        ASSERT_EQ(read_text(dir / "out.h"), "previous header\n") << after;
        ASSERT_EQ(read_text(dir / "out.png"), "previous preview\n") << after;
        ASSERT_EQ(dir.entries().size(), 4u) << "a temporary file was left, after " << after;
    }
    reset();
    const Result r = run_with("HEXROLL_FAIL_RENAME=3");
    EXPECT_EQ(r.status, 255) << shown(r);
    EXPECT_EQ(r.err, "An exception occured: cannot replace output \"out.png\": Input/output error\n");
    EXPECT_EQ(read_text(dir / "out.c"), source);
    EXPECT_EQ(read_text(dir / "out.png"), "previous preview\n");
    EXPECT_EQ(dir.entries().size(), 4u) << "a temporary file was left";
}

// A temporary file that cannot be made for a reason of the moment (a full disk, no free
// inodes, a quota, too many open files, a name too long) is an error that leaves both
// outputs as they were; only a folder that takes no new file (permission, read-only)
// has the outputs written in place, and then both, the old files kept as files.
TEST(FailingIo, TemporaryFileThatCannotBeMade) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    const struct {
        int error;
        std::string reason;  // empty: written in place
    } cases[] = {
        {ENOSPC, "No space left on device"},
        {EDQUOT, "Disk quota exceeded"},
        {EMFILE, "Too many open files"},
        {ENAMETOOLONG, "File name too long"},
        {EIO, "Input/output error"},
        {EACCES, ""},
        {EPERM, ""},
        {EROFS, ""},
    };
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
        const auto inode = fs::hard_link_count(dir / "out.c");
        const Result r =
            run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"},
                     {.env = {"LD_PRELOAD=" + injector(), "HEXROLL_FAIL_TEMP=" + std::to_string(c.error)}});
        EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left";
        EXPECT_EQ(fs::hard_link_count(dir / "out.c"), inode);
        if (!c.reason.empty()) {
            EXPECT_EQ(r.status, 255) << shown(r);
            EXPECT_EQ(r.err, "An exception occured: cannot create output \"out.c\": " + c.reason + "\n");
            EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
            EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
            continue;
        }
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "out.c"), source);
        EXPECT_NE(read_text(dir / "out.h"), "previous header\n");
    }
}

// The tool run on a thread of its own with the injection library and `env`, so that
// the test can act while the run is held (see inject_io.cpp); `pid` is known once it
// has started. When the run ends without having been held, the test's wait for it
// ends too.
struct Held {
    Held(const TempDir& dir, const fs::path& fifo, std::vector<std::string> args, std::vector<std::string> env)
        : fifo(fifo),
          thread([this, &dir, args = std::move(args), env = std::move(env)]() mutable {
              env.insert(env.end(), {"LD_PRELOAD=" + injector(), "HEXROLL_PAUSE_FIFO=" + this->fifo.string()});
              done = run_tool(dir.path, args, {.env = env, .started = [this](pid_t id) { started.set_value(id); }});
              ended = true;
              const int unblock = open(this->fifo.c_str(), O_RDONLY | O_NONBLOCK);
              if (unblock >= 0) close(unblock);
          }),
          pid(started.get_future().get()) {}
    ~Held() {
        if (hold >= 0) close(hold);
        if (thread.joinable()) thread.join();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Waits until the run is held; false when it ended first.
    bool wait_until_held() {
        hold = open(fifo.c_str(), O_WRONLY);
        return hold >= 0 && !ended;
    }
    Result result() {
        if (hold >= 0) close(hold);
        hold = -1;
        thread.join();
        return done;
    }
    fs::path fifo;
    std::promise<pid_t> started;
    Result done;
    std::atomic<bool> ended = false;
    std::thread thread;
    pid_t pid;
    int hold = -1;
};

// Whether another process could take the folder's lock now, shared or exclusive.
bool folder_lock_free(const TempDir& dir, int kind) {
    const int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, kind | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// Every signal whose default ends the run, sent while the run is held in the middle
// of writing its source or its header (also a source of 248 and of 255 bytes of name,
// which leave no room for the usual temporary name): the run ends as the signal ends
// it, with no temporary file left and both old outputs as they were. A file-size
// limit's signal is ignored, so that the run goes on. While the run holds the pair, no
// other process can take the folder's lock, shared or exclusive.
TEST(FailingIo, SignalsWhileWriting) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;  // SIGQUIT and SIGXCPU would leave a core file in the folder
    setrlimit(RLIMIT_CORE, &core);
    // The runs start with SIGPIPE at its default, as a shell starts them, though other
    // tests of this process ignore it (and a signal ignored at the start stays so).
    struct PipeSignalAtDefault {
        void (*before)(int) = std::signal(SIGPIPE, SIG_DFL);
        ~PipeSignalAtDefault() { std::signal(SIGPIPE, before); }
    } pipe_signal;
    TempDir control;
    ASSERT_EQ(mkfifo((control / "pause").c_str(), 0600), 0);
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    for (const std::string& name : {std::string("out.c"), std::string(248, 'o'), std::string(255, 'o')}) {
        SCOPED_TRACE(name.size());
        const auto reset = [&] {
            write_text(dir / name, "previous output\n");
            write_text(dir / "out.h", "previous header\n");
        };
        reset();
        // Replaced, not written in place: another link to the old file keeps its bytes.
        fs::create_hard_link(dir / name, dir / "other");
        const Result plain = run_tool(dir.path, {"--header", "out.h", "in.txt", name});
        EXPECT_EQ(plain.status, 0) << shown(plain);
        EXPECT_EQ(read_text(dir / name), source);
        EXPECT_EQ(read_text(dir / "other"), "previous output\n");
        fs::remove(dir / "other");
        EXPECT_EQ(dir.entries().size(), 3u);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                 SIGVTALRM, SIGPROF, SIGXFSZ}) {
            for (const std::size_t at : {std::size_t{100}, source.size() + 10}) {
                SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(at) + " bytes");
                reset();
                Held run(dir, control / "pause", {"--header", "out.h", "in.txt", name},
                         {"HEXROLL_PAUSE_WRITE_AFTER=" + std::to_string(at)});
                ASSERT_TRUE(run.wait_until_held()) << shown(run.result());
                EXPECT_EQ(dir.entries().size(), at < source.size() ? 4u : 5u) << "no temporary file";
                EXPECT_FALSE(folder_lock_free(dir, LOCK_SH)) << "the run holds no lock";
                EXPECT_FALSE(folder_lock_free(dir, LOCK_EX)) << "the run holds no lock";
                kill(run.pid, signal);
                const Result r = run.result();
                EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left";
                if (signal == SIGXFSZ) {
                    EXPECT_EQ(r.status, 0) << shown(r);
                    EXPECT_EQ(read_text(dir / name), source);
                    continue;
                }
                EXPECT_EQ(r.status, 1000 + signal) << shown(r);
                EXPECT_EQ(read_text(dir / name), "previous output\n");
                EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
            }
        }
        fs::remove(dir / name);
    }
}

// A FIFO as the header does not hold the folder's lock while it waits for a reader:
// held just before it opens the FIFO, the run leaves the lock free and another run on
// the same folder's pair goes through; then both outputs come out whole.
TEST(FailingIo, FifoHeaderHoldsNoLock) {
    if (injector().empty()) GTEST_SKIP() << "no injection library in this build";
    TempDir control;
    ASSERT_EQ(mkfifo((control / "pause").c_str(), 0600), 0);
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    Held run(dir, control / "pause", {"--header", "pipe", "in.txt", "out.c"}, {"HEXROLL_PAUSE_OPEN=pipe"});
    ASSERT_TRUE(run.wait_until_held()) << shown(run.result());
    const bool free = folder_lock_free(dir, LOCK_EX);
    EXPECT_TRUE(free) << "the run waiting for the FIFO holds the folder's lock";
    if (free) {
        const Result other = run_tool(dir.path, {"--header", "other.h", "in.txt", "other.c"});
        EXPECT_EQ(other.status, 0) << shown(other);
        EXPECT_EQ(read_text(dir / "other.c"), source);
    }
    std::string header;
    std::thread reader([&] { header = read_text(dir / "pipe"); });
    const Result r = run.result();
    reader.join();
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), source);
    EXPECT_NE(header.find("#define PACKED_SIZE 40"), std::string::npos) << header;
    EXPECT_EQ(dir.entries().size(), free ? 5u : 3u) << "a temporary file was left";
}

// Standard output or error by any name, or by the name of the file it is open on, is
// written as "-" is: appended to a log that the shell opened for appending, whose
// earlier lines and the summary stay, never replaced by another file.
TEST(FailingIo, StandardStreamsByAnyName) {
    if (windows_tool()) GTEST_SKIP() << "Unix names of the standard streams";
    const std::string source = model_write({1, 2});
    const std::string summary = "Size: 2 bytes.\n";
    TempDir dir;
    write_text(dir / "in.txt", "0x01, 0x02\n");
    ASSERT_EQ(run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"}).status, 0);
    const std::string header = read_text(dir / "out.h");
    fs::remove(dir / "out.c");
    fs::remove(dir / "out.h");
    const struct {
        std::vector<std::string> args;
        std::string redirect;
        std::string log;  // after the earlier line
        std::string out;  // what the tool's own standard output gets
    } cases[] = {
        {{"in.txt", "/dev/stdout"}, ">>", source + summary, ""},
        {{"in.txt", "/dev/fd/1"}, ">>", source + summary, ""},
        {{"in.txt", "/proc/self/fd/1"}, ">>", source + summary, ""},
        {{"in.txt", "build.log"}, ">>", source + summary, ""},
        {{"--header", "/dev/stdout", "in.txt", "out.c"}, ">>", header + summary, ""},
        {{"--header", "/dev/stdout", "in.txt", "-"}, ">>", source + header, ""},
        {{"--header", "build.log", "in.txt", "/dev/stdout"}, ">>", source + header + summary, ""},
        {{"in.txt", "/dev/stderr"}, "2>>", source, summary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.redirect);
        write_text(dir / "build.log", "earlier line\n");
        std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" " + c.redirect + " build.log", tool_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Result r = run_process(dir.path, argv);
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "build.log"), "earlier line\n" + c.log);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(fs::hard_link_count(dir / "build.log"), 1u);
        const bool source_file = c.args.back() == "out.c";
        EXPECT_EQ(dir.entries().size(), source_file ? 3u : 2u) << "a temporary file was left";
        if (source_file) {
            EXPECT_EQ(read_text(dir / "out.c"), source);
        }
        fs::remove(dir / "out.c");
    }
}

// In a folder that takes no new file, a writable source and header are written in
// place; a header that cannot be made there fails the run before the source is
// touched.
TEST(FailingIo, ClosedFolderWithAHeader) {
    if (windows_tool()) GTEST_SKIP() << "permission bits do not apply";
    TempDir dir;
    const std::string listing = listing_of(40);
    write_text(dir / "in.txt", listing);
    const std::string source = model_write(model_read(listing, "in.txt").values);
    fs::create_directory(dir / "locked");
    write_text(dir / "locked" / "out.c", "previous output\n");
    chmod((dir / "locked" / "out.c").c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    const std::vector<std::string> args = {"--header", "locked/out.h", "in.txt", "locked/out.c"};
    const Result missing = run_tool(dir.path, args, {.unprivileged = true});
    EXPECT_EQ(missing.status, 255) << shown(missing);
    EXPECT_EQ(missing.err, "An exception occured: cannot create output \"locked/out.h\": Permission denied\n");
    EXPECT_EQ(read_text(dir / "locked" / "out.c"), "previous output\n");

    chmod((dir / "locked").c_str(), 0755);
    write_text(dir / "locked" / "out.h", "previous header\n");
    chmod((dir / "locked" / "out.h").c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    const Result both = run_tool(dir.path, args, {.unprivileged = true});
    EXPECT_EQ(both.status, 0) << shown(both);
    EXPECT_EQ(read_text(dir / "locked" / "out.c"), source);
    EXPECT_NE(read_text(dir / "locked" / "out.h").find("#define PACKED_SIZE 40"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()), 2);
}

// Under a file-size limit (ulimit -f), a write past it is an ordinary failed write:
// one line, the outputs as they were, no temporary file left, never the signal.
TEST(FailingIo, FileSizeLimit) {
    if (windows_tool()) GTEST_SKIP() << "a Unix file-size limit";
    TempDir dir;
    write_text(dir / "in.txt", listing_of(3000));  // a source of more than 8 KiB
    for (const auto& args : {std::vector<std::string>{"in.txt", "out.c"},
                             {"--header", "out.h", "in.txt", "out.c"},
                             {"in.txt", "new.c"},
                             {"in.txt", "-"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        write_text(dir / "out.c", "previous output\n");
        write_text(dir / "out.h", "previous header\n");
        std::vector<std::string> argv = {"sh", "-c", "ulimit -f 8; exec \"$0\" \"$@\"", tool_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const Result r = run_process(dir.path, argv);
        EXPECT_EQ(r.status, 255) << shown(r);
        EXPECT_EQ(r.err, "An exception occured: cannot write output \"" + args.back() + "\": File too large\n");
        EXPECT_EQ(read_text(dir / "out.c"), "previous output\n");
        EXPECT_EQ(read_text(dir / "out.h"), "previous header\n");
        EXPECT_EQ(dir.entries().size(), 3u) << "a temporary file was left";
    }
}

}  // namespace

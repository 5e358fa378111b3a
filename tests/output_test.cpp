// How outputs are written: replaced whole with the permissions a user expects, left
// alone when they already hold the bytes, links kept, devices and FIFOs written
// directly, any path on Windows, and a summary that cannot be written is an error.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <thread>

#include "model.hpp"
#include "tool.hpp"

namespace {

const std::string listing = "0x01, 0x02, 0x03\n";
std::string converted() {
    return model_write({1, 2, 3}, nl());
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A new output gets what creating it gives under the umask (not the temporary file's
// 0600); an old one keeps its mode, special bits included, and (as root) its group.
// The special bits also for a user without root's privilege, for whom the kernel
// clears set-user-ID and set-group-ID on every write: as nobody when run as root.
TEST(Outputs, PermissionsKeptOrFromTheUmask) {
    if (windows_tool()) GTEST_SKIP() << "permission bits do not apply";
    const struct {
        mode_t umask;
        std::optional<unsigned> old_mode;  // none: a new output
        unsigned mode;
        bool unprivileged = false;
    } cases[] = {
        {027, {}, 0640},           {002, {}, 0664},           {000, {}, 0666},       {077, 0604, 0604},
        {022, 0755, 0755},         {022, 01644, 01644},       {022, 04755, 04755},   {022, 04755, 04755, true},
        {022, 02755, 02755, true}, {022, 06711, 06711, true}, {000, {}, 0666, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.old_mode) + " under umask " + std::to_string(c.umask) +
                     (c.unprivileged ? " unprivileged" : ""));
        TempDir dir;
        write_text(dir / "in.txt", listing);
        if (c.unprivileged && is_root()) {  // nobody's folder, and nobody's old output
            ASSERT_EQ(chown(dir.path.c_str(), 65534, 65534), 0);
        }
        if (c.old_mode) {
            write_text(dir / "out.c", "old content\n");
            if (c.unprivileged && is_root()) {
                ASSERT_EQ(chown((dir / "out.c").c_str(), 65534, 65534), 0);
            }
            chmod((dir / "out.c").c_str(), *c.old_mode);
        }
        const Result r = run_tool(dir.path, {"in.txt", "out.c"}, {.unprivileged = c.unprivileged, .umask = c.umask});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "out.c"), converted());
        EXPECT_EQ(mode_of(dir / "out.c"), c.mode);
        EXPECT_EQ(dir.entries().size(), 2u) << "a temporary file was left behind";
    }
    {  // a name that leaves no room for a temporary file's beside it: written in place, the mode alike
        TempDir dir;
        write_text(dir / "in.txt", listing);
        const std::string name(250, 'o');
        const Result r = run_tool(dir.path, {"in.txt", name}, {.umask = 022});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(mode_of(dir / name), 0644u);
    }
    if (!is_root()) return;
    TempDir dir;
    write_text(dir / "in.txt", listing);
    write_text(dir / "out.c", "old content\n");
    ASSERT_EQ(chown((dir / "out.c").c_str(), 0, 65534), 0);
    EXPECT_EQ(run_tool(dir.path, {"in.txt", "out.c"}).status, 0);
    struct stat info {};
    stat((dir / "out.c").c_str(), &info);
    EXPECT_EQ(info.st_gid, 65534u) << "the group changed";
}

// An output is replaced, never written through: another hard link to it keeps the old
// bytes, and nothing else is left in its folder or the working one.
TEST(Outputs, ReplacedNotWrittenThrough) {
    TempDir dir;
    write_text(dir / "in.txt", listing);
    fs::create_directory(dir / "sub");
    write_text(dir / "sub" / "out.c", "old content\n");
    fs::create_hard_link(dir / "sub" / "out.c", dir / "sub" / "other.c");
    const Result r = run_tool(dir.path, {"in.txt", "sub/out.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "sub" / "out.c"), converted());
    EXPECT_EQ(read_text(dir / "sub" / "other.c"), "old content\n");
    EXPECT_EQ(dir.entries().size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 2);
}

TEST(Outputs, SymbolicLinkIsKeptAndItsTargetReplaced) {
    if (windows_tool()) GTEST_SKIP() << "a Unix symbolic link";
    TempDir dir;
    write_text(dir / "in.txt", listing);
    fs::create_directory(dir / "real");
    write_text(dir / "real" / "font.c", "old content\n");
    fs::create_symlink("real/font.c", dir / "font.c");
    const Result r = run_tool(dir.path, {"in.txt", "font.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_TRUE(fs::is_symlink(dir / "font.c"));
    EXPECT_EQ(read_text(dir / "real" / "font.c"), converted());
    EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "font.c");  // nothing else in there
}

// A header reached through a chain of links is the file the chain ends at, for as
// many links as the system follows (40): with one more, the system refuses the name.
// Whether or not the source exists yet, it is never written twice.
TEST(Outputs, HeaderThroughAChainOfLinks) {
    if (windows_tool()) GTEST_SKIP() << "Unix symbolic links";
    for (const int count : {39, 40, 41}) {
        for (const bool exists : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (exists ? " links to an old source" : " links to a new name"));
            TempDir dir;
            write_text(dir / "in.txt", listing);
            if (exists) write_text(dir / "out.c", "old content\n");
            for (int i = 1; i <= count; ++i)
                fs::create_symlink(i == count ? "out.c" : "L" + std::to_string(i + 1), dir / ("L" + std::to_string(i)));
            const Result r = run_tool(dir.path, {"--header", "L1", "in.txt", "out.c"});
            EXPECT_EQ(r.status, failed) << shown(r);
            EXPECT_EQ(r.err, count <= 40 ? "An exception occured: the header \"L1\" and the output \"out.c\" are the "
                                           "same file: give --header a name of its own\n"
                                         : "An exception occured: cannot create output \"L1\": Too many levels of "
                                           "symbolic links\n");
            if (exists)
                EXPECT_EQ(read_text(dir / "out.c"), "old content\n");
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.c")));
            EXPECT_EQ(dir.entries().size(), static_cast<std::size_t>(count) + (exists ? 2 : 1));
        }
    }
}

TEST(Outputs, FifoIsWrittenDirectly) {
    if (windows_tool()) GTEST_SKIP() << "a Unix FIFO";
    TempDir dir;
    write_text(dir / "in.txt", listing);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = read_text(dir / "pipe"); });
    const Result r = run_tool(dir.path, {"in.txt", "pipe"});
    reader.join();
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(received, converted());
    EXPECT_EQ(dir.entries().size(), 2u);
}

// An output that already holds the bytes keeps its time stamp and identity: a build
// that runs hexroll every time recompiles nothing.
TEST(Outputs, UnchangedOutputIsLeftAlone) {
    TempDir dir;
    const auto day_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Wide values are longer: the size compared first must count them, and every line end.
    for (const auto& [text, values] :
         {std::pair<std::string, std::vector<int>>{listing, {1, 2, 3}},
          {"0x-1 0x01 0x-f\n", {-1, 1, -15}},
          {"", {}},
          {"0x01\n", {1}},
          {"0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08\n", {1, 2, 3, 4, 5, 6, 7, 8}},
          {"0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x-1 0x0b 0x0c 0x0d 0x0e 0x0f 0x10 0x11\n",
           {1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 11, 12, 13, 14, 15, 16, 17}}}) {
        SCOPED_TRACE(text);
        write_text(dir / "in.txt", text);
        write_text(dir / "out.c", model_write(values, nl()));
        fs::last_write_time(dir / "out.c", day_ago);
        struct stat before {};
        stat((dir / "out.c").c_str(), &before);

        const Result same = run_tool(dir.path, {"in.txt", "out.c"});
        EXPECT_EQ(same.status, 0) << shown(same);
        EXPECT_EQ(same.out, lines("Size: " + std::to_string(values.size()) + " bytes.\n"));
        struct stat after {};
        stat((dir / "out.c").c_str(), &after);
        EXPECT_EQ(fs::last_write_time(dir / "out.c"), day_ago);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    write_text(dir / "in.txt", listing);

    // A prefix of the right bytes, or the right bytes and more, is replaced.
    for (const std::string& old : {converted().substr(0, 20), converted() + "extra\n"}) {
        write_text(dir / "out.c", old);
        fs::last_write_time(dir / "out.c", day_ago);
        const Result r = run_tool(dir.path, {"in.txt", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / "out.c"), converted());
        EXPECT_NE(fs::last_write_time(dir / "out.c"), day_ago);
    }
    // The same for the header.
    write_text(dir / "big.txt", std::string(400'000, ' ') + listing);  // a source of more than one block
    ASSERT_EQ(run_tool(dir.path, {"--header", "out.h", "in.txt", "out.c"}).status, 0);
    fs::last_write_time(dir / "out.h", day_ago);
    ASSERT_EQ(run_tool(dir.path, {"--header", "out.h", "big.txt", "out.c"}).status, 0);
    EXPECT_EQ(fs::last_write_time(dir / "out.h"), day_ago);
}

TEST(Outputs, LargeUnchangedOutputComparedBlockByBlock) {
    TempDir dir;
    std::string text;
    std::vector<int> values;
    for (int i = 0; i < 200'000; ++i) {
        text += hex_token(i % 256) + ", ";
        values.push_back(i % 256);
    }
    write_text(dir / "in.txt", text);
    std::string expected = model_write(values, nl());
    write_text(dir / "out.c", expected);
    const auto day_ago = fs::last_write_time(dir / "out.c") - std::chrono::hours(24);
    fs::last_write_time(dir / "out.c", day_ago);
    EXPECT_EQ(run_tool(dir.path, {"in.txt", "out.c"}).status, 0);
    EXPECT_EQ(fs::last_write_time(dir / "out.c"), day_ago);

    expected[expected.size() - 100] = 'X';  // one byte differs, near the end
    write_text(dir / "out.c", expected);
    EXPECT_EQ(run_tool(dir.path, {"in.txt", "out.c"}).status, 0);
    EXPECT_TRUE(read_text(dir / "out.c") == model_write(values, nl()));
}

// A writable output in a folder where no file can be made is written in place.
TEST(Outputs, WritableFileInAClosedFolderIsWrittenInPlace) {
    if (windows_tool()) GTEST_SKIP() << "permission bits do not apply";
    TempDir dir;
    write_text(dir / "in.txt", listing);
    fs::create_directory(dir / "locked");
    write_text(dir / "locked" / "out.c", std::string(5000, 'x'));  // longer than the new content
    chmod((dir / "locked" / "out.c").c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    const Result r = run_tool(dir.path, {"in.txt", "locked/out.c"}, {.unprivileged = true});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "locked" / "out.c"), converted());

    // Its own file keeps its special bits too, which writing clears for all but root.
    chmod((dir / "locked").c_str(), 0755);
    write_text(dir / "locked" / "own.c", "old content\n");
    if (is_root()) {
        ASSERT_EQ(chown((dir / "locked" / "own.c").c_str(), 65534, 65534), 0);
    }
    chmod((dir / "locked" / "own.c").c_str(), 06755);
    chmod((dir / "locked").c_str(), 0555);
    const Result own = run_tool(dir.path, {"in.txt", "locked/own.c"}, {.unprivileged = true});
    EXPECT_EQ(own.status, 0) << shown(own);
    EXPECT_EQ(read_text(dir / "locked" / "own.c"), converted());
    EXPECT_EQ(mode_of(dir / "locked" / "own.c"), 06755u);
}

// A read-only output is refused, as opening it for writing would be, not replaced,
// although its folder would take a new file.
TEST(Outputs, ReadOnlyOutputIsRefused) {
    TempDir dir;
    fs::permissions(dir.path, fs::perms::all);
    write_text(dir / "in.txt", listing);
    write_text(dir / "out.c", "old content\n");
    chmod((dir / "out.c").c_str(), 0444);
    // Wine takes the missing write bits for the read-only attribute; its prefix is root's.
    const Result r = run_tool(dir.path, {"in.txt", "out.c"}, {.unprivileged = !windows_tool()});
    EXPECT_EQ(r.status, failed);
    EXPECT_EQ(r.err, lines("An exception occured: cannot create output \"out.c\": Permission denied\n"));
    EXPECT_EQ(read_text(dir / "out.c"), "old content\n");
    EXPECT_EQ(dir.entries().size(), 2u) << "a temporary file was left behind";
}

TEST(Outputs, SummaryThatCannotBeWrittenIsAnError) {
    TempDir dir;
    write_text(dir / "in.txt", listing);
    // A full device of the test's own, or the system's as a descriptor only, whose
    // name the tool never sees.
    const std::string full = make_device(dir / "full", 7) ? (dir / "full").string() : "/dev/full";
    const Result r = run_tool(dir.path, {"in.txt", "out.c"}, {.stdout_path = full});
    EXPECT_EQ(r.status, failed);
    EXPECT_EQ(r.err, lines("An exception occured: cannot write the summary: No space left on device\n"));
    EXPECT_EQ(read_text(dir / "out.c"), converted());  // the output stays written
}

// Paths outside any ANSI code page, and with spaces.
TEST(Outputs, AnyPath) {
    for (const std::string folder : {"\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf", "J\xc3\xb6rg", "with space"}) {
        SCOPED_TRACE(folder);
        TempDir dir;
        fs::create_directory(dir / folder);
        write_text(dir / folder / "in.hex", listing);
        const Result r = run_tool(dir.path, {folder + "/in.hex", folder + "/out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(read_text(dir / folder / "out.c"), converted());
        const Result missing = run_tool(dir.path, {folder + "/missing.hex", folder + "/out.c"});
        EXPECT_TRUE(std::regex_match(missing.err, std::regex("An exception occured: cannot open input \"" + folder +
                                                             "/missing\\.hex\": [^\r\n]+" + nl())))
            << missing.err;
    }
}

}  // namespace

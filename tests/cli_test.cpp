// Black-box tests of the command line: real files in a fresh folder, then the status,
// standard output, standard error and the output file's bytes.
#include <gtest/gtest.h>

#include <regex>

#include "tool.hpp"

namespace {

const std::string rule = ": a value is one or two hex digits after a two-character prefix, as in 0x3f";

// The values of a generated file, as the text between the array head and "};".
std::string values_of(const std::string& source) {
    const std::string head = "char packed_ [] = {" + nl();
    const auto begin = source.find(head);
    const auto end = source.find("};");
    if (begin == std::string::npos || end == std::string::npos) return "<no array in: " + source + ">";
    std::string values = source.substr(begin + head.size(), end - begin - head.size());
    for (auto at = values.find(nl()); at != std::string::npos; at = values.find(nl()))
        values.replace(at, nl().size(), "");
    while (!values.empty() && values.back() == ' ') values.pop_back();
    return values;
}

// Each tests/golden/NAME.hex converts to exactly NAME.c, with the warnings of NAME.err
// (none when there is no such file), and the summary counts its values.
TEST(Conversion, GoldenFilesByteForByte) {
    ASSERT_TRUE(fs::exists(golden_dir() / "ten.hex")) << "golden files not found in " << golden_dir();
    for (const auto& entry : fs::directory_iterator(golden_dir())) {
        if (entry.path().extension() != ".hex") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TempDir dir;
        fs::copy_file(entry.path(), dir / "in.hex");
        const std::string expected = lines(read_text(fs::path(entry.path()).replace_extension(".c")));
        const std::string warnings = lines(read_text(fs::path(entry.path()).replace_extension(".err")));
        const Result r = run_tool(dir.path, {"in.hex", "out.c"});
        std::smatch count;
        ASSERT_TRUE(std::regex_search(expected, count, std::regex("Array size: ([0-9]+) bytes")));
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(r.out, "Size: " + count[1].str() + " bytes." + nl());
        EXPECT_EQ(r.err, warnings);
        EXPECT_EQ(read_text(dir / "out.c"), expected);
    }
}

// What single tokens and their surroundings give, as the generated value text.
TEST(Conversion, TokenForms) {
    const struct {
        std::string input, values;
    } cases[] = {
        {"0x01 0x02 0x03", "0x01, 0x02, 0x03"},
        {"0x01, 0x02, 0x03,\n", "0x01, 0x02, 0x03"},
        {"0xab 0xAB 0xAb", "0xab, 0xab, 0xab"},
        {"0x3fff 0x1g ab12", "0x3f, 0x01, 0x12"},
        {"0x-1 0x+f 0x-f 0x+0 0x-0", "0xffffffff, 0x0f, 0xfffffff1, 0x00, 0x00"},
        {"0x5 0x5, 0xf\n", "0x05, 0x05, 0x0f"},
        {"\xfe\xfe"
         "10 \x80\x81"
         "20",
         "0x10, 0x20"},  // bytes of 0x80 and above are not whitespace
        {std::string("\0\0"
                     "30",
                     4),
         "0x30"},  // nor is NUL
        {"0x01\r\n0x02\r\n", "0x01, 0x02"},
        {"0x" + std::string(5000, 'f') + " 0x02", "0xff, 0x02"},  // a token of any length
        {std::string(100000, ' ') + "0x07" + std::string(100000, '\t'), "0x07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        TempDir dir;
        write_text(dir / "in.txt", c.input);
        const Result r = run_tool(dir.path, {"in.txt", "out.c"});
        EXPECT_EQ(r.status, 0) << shown(r);
        EXPECT_EQ(values_of(read_text(dir / "out.c")), c.values);
    }
}

TEST(Conversion, SameFileForInputAndOutput) {
    TempDir dir;
    fs::copy_file(golden_dir() / "nine.hex", dir / "data.c");
    const Result r = run_tool(dir.path, {"data.c", "data.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "data.c"), lines(read_text(golden_dir() / "nine.c")));
}

TEST(Conversion, ReplacesALongerOutputEntirely) {
    TempDir dir;
    fs::copy_file(golden_dir() / "one.hex", dir / "in.txt");
    write_text(dir / "out.c", std::string(100000, 'x'));
    const Result r = run_tool(dir.path, {"in.txt", "out.c"});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), lines(read_text(golden_dir() / "one.c")));
}

// A tool started with descriptor 0 closed gets that number for the input it opens, and
// then, the input closed, for the output: one written aside, or one written in place.
TEST(Conversion, InputOpensWithStandardInputClosed) {
    TempDir dir;
    fs::copy_file(golden_dir() / "nine.hex", dir / "in.txt");
    const Result r = run_tool(dir.path, {"in.txt", "out.c"}, {.no_stdin = true});
    EXPECT_EQ(r.status, 0) << shown(r);
    EXPECT_EQ(read_text(dir / "out.c"), lines(read_text(golden_dir() / "nine.c")));
    // A device of the test's own: a tool that took it for a file would replace it, which
    // must never happen to the system's /dev/null.
    if (windows_tool() || !make_device(dir / "null", 3)) return;
    const Result device = run_tool(dir.path, {"in.txt", "null"}, {.no_stdin = true});
    EXPECT_EQ(device.status, 0) << shown(device);
    EXPECT_TRUE(fs::is_character_file(dir / "null")) << "the device was replaced";
}

TEST(CommandLine, WrongArgumentCountPrintsUsage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no names"}, {{"in.txt"}, "1 name"}, {{"in.txt", "out.c", "extra"}, "3 names"}};
    for (const auto& [args, got] : cases) {
        SCOPED_TRACE(args.size());
        TempDir dir;
        write_text(dir / "in.txt", "0x01\n");
        const Result r = run_tool(dir.path, args);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, lines("hexroll: expected INFILE and OUTFILE, got " + got + "\n" + usage_end));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.txt"});
    }
}

// A listing that cannot be converted: one line on standard error, status -1, and the
// output neither created nor changed.
void expect_refused(const std::string& input, const std::string& error_pattern) {
    for (const bool output_exists : {false, true}) {
        SCOPED_TRACE(output_exists ? "output exists" : "no output yet");
        TempDir dir;
        write_text(dir / "in.txt", input);
        if (output_exists) write_text(dir / "out.c", "old content\n");
        const Result r = run_tool(dir.path, {"in.txt", "out.c"});
        EXPECT_EQ(r.status, failed) << shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(r.err, std::regex(error_pattern))) << r.err;
        if (output_exists)
            EXPECT_EQ(read_text(dir / "out.c"), "old content\n");
        else
            EXPECT_FALSE(fs::exists(dir / "out.c"));
    }
}

std::string quoted(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST(BadInput, TokensWithoutAValueNameTokenAndLine) {
    const struct {
        std::string input, line, token, problem;
    } cases[] = {
        {"0x01 ,\n", "1", ",", "is too short"},
        {"0x01 0x02\n0x03 7\n", "2", "7", "is too short"},
        {"0x1 5\n", "1", "5", "is too short"},  // after a token the careful path read: nothing of it is left
        {"0xzz\n", "1", "0xzz", "has no value"},
        {"0x01\n0x\n", "2", "0x", "has no value"},
        {"0x0x 0x01", "1", "0x0x", "has no value"},
        {"0X0X", "1", "0X0X", "has no value"},
        {"0x01\nA0 B1 C2\n", "2", "A0", "has no value"},  // hex pairs without 0x (alone, the file is refused whole)
        {"0x+ 0x-", "1", "0x+", "has no value"},
        {"0x01\r\n0x02\r\n0xg1,\r\n", "3", "0xg1,", "has no value"},
        {"0x01\n\n\n\n0x" + std::string(100, 'z'), "5", "0x" + std::string(22, 'z') + "...", "has no value"},
        {"0x\x01\x80", "1", "0x\\x01\\x80", "has no value"},
        {"0x:1", "1", "0x:1", "has no value"},  // ':' follows '9': the digit table's edge
        {"0x/1", "1", "0x/1", "has no value"},  // '/' comes before '0'
        {"0x`1 0x@1", "1", "0x`1", "has no value"},
        {"7", "1", "7", "is too short"},                        // one byte, no line end
        {"0x\x1f~\x7f", "1", "0x\\x1f~\\x7f", "has no value"},  // the edges of what is shown as it stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        expect_refused(c.input, quoted(lines("An exception occured: in.txt:" + c.line + ": token \"" + c.token + "\" " +
                                             c.problem + rule + "\n")));
    }
}

TEST(BadInput, InputThatCannotBeRead) {
    const std::string any_reason = ": [^\r\n]+" + nl();
    {
        TempDir dir;
        const Result r = run_tool(dir.path, {"missing.txt", "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(
            r.err, std::regex("An exception occured: cannot open input \"missing\\.txt\"" + any_reason)))
            << r.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
    for (const std::string name : {"", "folder"}) {
        SCOPED_TRACE("input '" + name + "'");
        TempDir dir;
        fs::create_directory(dir / "folder");
        write_text(dir / "out.c", "old content\n");
        const Result r = run_tool(dir.path, {name, "out.c"});
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(r.err, std::regex("An exception occured: cannot (open|read) input \"" + name +
                                                       "\"" + (name.empty() ? any_reason : ": Is a directory" + nl()))))
            << r.err;
        EXPECT_EQ(read_text(dir / "out.c"), "old content\n");
    }
}

TEST(BadInput, UnreadableInput) {
    if (windows_tool()) GTEST_SKIP() << "permission bits do not apply";
    TempDir dir;
    write_text(dir / "in.txt", "0x01\n");
    fs::permissions(dir / "in.txt", fs::perms::none);
    const Result r = run_tool(dir.path, {"in.txt", "out.c"}, {.unprivileged = true});
    EXPECT_EQ(r.status, failed);
    EXPECT_EQ(r.err, "An exception occured: cannot open input \"in.txt\": Permission denied\n");
    EXPECT_FALSE(fs::exists(dir / "out.c"));
}

TEST(BadOutput, OutputThatCannotBeWritten) {
    struct Case {
        std::string output, error;
        bool full_stdout = false;  // standard output on a full device
    };
    const std::vector<Case> cases = {
        {"no-such-folder/out.c", "cannot create output \"no-such-folder/out\\.c\": [^\r\n]+"},
        {"folder", "cannot create output \"folder\": Is a directory"},  // on Windows too
        {"", "cannot create output \"\": [^\r\n]+"},
        {"full", "cannot write output \"full\": No space left on device"},
        {"-", "cannot write output \"-\": No space left on device", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("output '" + c.output + "'");
        TempDir dir;
        fs::create_directory(dir / "folder");
        fs::copy_file(golden_dir() / "sixteen.hex", dir / "in.txt");
        // A full device of the test's own; standard output may be the system's, as a
        // descriptor only, whose name the tool never sees.
        const bool device = make_device(dir / "full", 7);
        if (c.output == "full" && !device) continue;
        Options options;
        if (c.full_stdout) options.stdout_path = device ? (dir / "full").string() : "/dev/full";
        const Result r = run_tool(dir.path, {"in.txt", c.output}, options);
        EXPECT_EQ(r.status, failed);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(r.err, std::regex("An exception occured: " + c.error + nl()))) << r.err;
        if (device) {
            EXPECT_TRUE(fs::is_character_file(dir / "full"));
        }
    }
    // A header named as a folder, after the source was written.
    TempDir dir;
    fs::create_directory(dir / "folder");
    fs::copy_file(golden_dir() / "sixteen.hex", dir / "in.txt");
    const Result r = run_tool(dir.path, {"--header", "folder", "in.txt", "out.c"});
    EXPECT_EQ(r.status, failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, lines("An exception occured: cannot create output \"folder\": Is a directory\n"));
}

TEST(BadOutput, OutputFolderWithoutWritePermission) {
    if (windows_tool()) GTEST_SKIP() << "permission bits do not apply";
    TempDir dir;
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    write_text(dir / "in.txt", "0x01\n");
    const Result r = run_tool(dir.path, {"in.txt", "locked/out.c"}, {.unprivileged = true});
    EXPECT_EQ(r.status, failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "An exception occured: cannot create output \"locked/out.c\": Permission denied\n");
}

}  // namespace

// Shared by the black-box tests: runs the built hexroll as a user would, in a folder
// of its own, and captures its status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// The tool under test: HEXROLL names the executable. A Windows build (hexroll.exe)
// runs under Wine and is held to a Windows host's expectations.
inline std::string tool_path() {
    const char* path = std::getenv("HEXROLL");
    if (path == nullptr) throw std::runtime_error("HEXROLL is not set");
    return path;
}
inline bool windows_tool() {
    const std::string path = tool_path();
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}
// Whether the tool runs under an emulator or a compatibility layer (Wine, or QEMU through
// the aarch64 build's launcher script), which now and then fails on its own under load.
inline bool launched_tool() {
    const std::string path = tool_path();
    return windows_tool() || path.find("hexroll-aarch64.sh") != std::string::npos;
}
// What the tool ends every line with.
inline std::string nl() {
    return windows_tool() ? "\r\n" : "\n";
}
inline std::string lines(const std::string& text) {  // "\n" in text -> nl()
    std::string result;
    for (const char c : text) result += c == '\n' ? nl() : std::string(1, c);
    return result;
}

constexpr int failed = 255;  // the tool's -1 as the shell sees it
const std::string usage = "Syntax: hexroll [infile] [outfile]";
// How every usage error ends: the usage line, kept as it always was, and a pointer to more.
const std::string usage_end = usage + "\nTry 'hexroll --help' for more.\n";

// The golden listings and the sources they must give.
inline fs::path golden_dir() {
    return fs::path(HEXROLL_SOURCE_DIR) / "tests" / "golden";
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Result {
    int status = -1;    // exit status, or 1000 + signal
    long peak_kib = 0;  // peak resident memory, counting the pages shared with this process at the fork
    std::string out;
    std::string err;
};

struct Options {
    std::vector<std::string> env;       // extra NAME=VALUE entries
    bool unprivileged = false;          // as root, drop to nobody so that permissions hold
    std::optional<long> address_space;  // RLIMIT_AS in bytes
    bool stdout_pipe = false;           // standard output a pipe rather than a file
    std::optional<std::string> input;   // fed to standard input through a pipe (else /dev/null)
    std::string stdout_path;            // standard output to this file (a device, say) rather than captured
    std::optional<mode_t> umask;        // the tool's umask
    bool no_stdin = false;              // start the tool with descriptor 0 closed
    std::function<void(int)> started;   // told the tool's process id as it starts
    bool ignore_hangup = false;         // start the tool ignoring SIGHUP, as nohup does
};

// A fresh folder, removed with everything in it when the test ends.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "hexroll-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        return names;
    }
};

inline bool is_root() {
    return geteuid() == 0;
}

// A character device of the test's own at `path`: minor 3 a null device, 7 a full one.
// Tests never give the tool the system's devices by name, so that no fault in it can
// replace one of them with a file. False where none can be made (not root, or a file
// system without devices).
inline bool make_device(const fs::path& path, unsigned minor) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
    if (fd < 0) unlink(path.c_str());
    return fd >= 0;
}

// Runs any command, with `dir` as its working folder.
inline Result run_process(const fs::path& dir, std::vector<std::string> argv, const Options& options = {}) {
    char out_name[] = "/tmp/hexroll-out-XXXXXX";
    char err_name[] = "/tmp/hexroll-err-XXXXXX";
    const int out_fd = mkstemp(out_name);
    const int err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("mkstemp failed");

    int pipe_fds[2] = {-1, -1};
    int input_fds[2] = {-1, -1};
    if (options.stdout_pipe && pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    if (options.input && pipe(input_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        // The tool as a user starts it, even when the tests run under nohup or in the
        // background of a script (which ignore these): the interrupt tests send them.
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) std::signal(signal, SIG_DFL);
        if (options.ignore_hangup) std::signal(SIGHUP, SIG_IGN);
        if (options.no_stdin) {
            close(0);
        } else {
            dup2(options.input ? input_fds[0] : open("/dev/null", O_RDONLY), 0);
        }
        if (options.input) close(input_fds[1]);
        const int to_path = options.stdout_path.empty() ? -1 : open(options.stdout_path.c_str(), O_WRONLY);
        dup2(options.stdout_pipe ? pipe_fds[1] : to_path >= 0 ? to_path : out_fd, 1);
        dup2(err_fd, 2);
        for (const auto& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
        if (options.umask) ::umask(*options.umask);
        if (options.address_space) {
            const rlimit limit{static_cast<rlim_t>(*options.address_space),
                               static_cast<rlim_t>(*options.address_space)};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> raw;
        for (auto& arg : argv) raw.push_back(arg.data());
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    if (options.started) options.started(pid);
    std::thread feeder;
    if (options.input) {
        close(input_fds[0]);
        std::signal(SIGPIPE, SIG_IGN);  // a tool that stops reading early ends the feeding, nothing more
        feeder = std::thread([fd = input_fds[1], &text = *options.input] {
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t put = write(fd, text.data() + done, text.size() - done);
                if (put <= 0) break;
                done += static_cast<std::size_t>(put);
            }
            close(fd);
        });
    }
    std::string piped;
    if (options.stdout_pipe) {
        close(pipe_fds[1]);
        char chunk[4096];
        for (ssize_t got; (got = read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
            piped.append(chunk, static_cast<std::size_t>(got));
        close(pipe_fds[0]);
    }
    if (feeder.joinable()) feeder.join();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Result result;
    result.peak_kib = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    result.out = options.stdout_pipe ? piped : read_text(out_name);
    result.err = read_text(err_name);
    for (const int fd : {out_fd, err_fd}) close(fd);
    for (const char* name : {out_name, err_name}) unlink(name);
    return result;
}

// Runs `hexroll args...` with `dir` as its working folder.
inline Result run_tool(const fs::path& dir, const std::vector<std::string>& args, const Options& options = {}) {
    std::vector<std::string> argv;
    if (options.unprivileged && is_root()) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    Options launch = options;
    if (windows_tool()) {
#ifdef HEXROLL_WINE
        argv.emplace_back(HEXROLL_WINE);
        launch.env.insert(launch.env.end(),
                          {"WINEPREFIX=" HEXROLL_WINEPREFIX, "WINEDEBUG=-all",
                           "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"});  // arguments reach Wine as UTF-8
#else
        throw std::runtime_error("this test build has no Wine to run hexroll.exe");
#endif
    }
    argv.push_back(tool_path());
    argv.insert(argv.end(), args.begin(), args.end());
    Result result = run_process(dir, argv, launch);
    // Under load, Wine now and then fails to start a program (status 1 and not a word),
    // or its own loader fails as the process ends ("Inconsistency detected by ld.so",
    // status 127) after hexroll.exe has done its work; QEMU has been seen to end with
    // status 1 and not a word too. hexroll itself only ever ends with 0 or 255 (a crash
    // is a signal), so such a run is the launcher's failure and is tried again; a fault
    // of the tool's own would fail every try.
    const auto launcher_failed = [](const Result& r) {
        return (r.status == 1 && r.out.empty() && r.err.empty()) ||
               (r.status == 127 && r.err.find("Inconsistency detected by ld.so") != std::string::npos);
    };
    for (int retry = 0; launched_tool() && retry < 3 && launcher_failed(result); ++retry) {
        std::fprintf(stderr, "note: the launcher failed to start or end hexroll; trying again\n");
        result = run_process(dir, argv, launch);
    }
    return result;
}

inline std::string shown(const Result& r) {
    std::ostringstream text;
    text << "status " << r.status << "\nstdout: " << r.out << "\nstderr: " << r.err;
    return text.str();
}

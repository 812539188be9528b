/*
 * Gives tests temporary folders, a way to run a program and capture its output, and builders for
 * little-endian chart bytes. A test typically builds bytes with ChartBytes and words, stores them
 * through TempDir::write and passes the returned path to run. run itself uses a TempDir for the
 * child's output, so that is gone from disk once the result is returned.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace hgftest {

std::string filterPath() { return HGF_TEST_FILTER; }
std::string cliPath() { return HGF_TEST_CLI; }

const hgfhost::FilterLibrary &filter() {
    // Loaded on the first call and kept until the program exits, so references to it stay valid
    // throughout the tests.
    static const hgfhost::FilterLibrary library = hgfhost::FilterLibrary::loadFrom(filterPath());
    return library;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hgftest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X characters in place. It creates the folder for its owner alone,
    // so the mode is widened to let a child running as another user enter.
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
    // The error_code overloads keep this destructor from throwing when something cannot be changed
    // or removed.
    std::error_code ignored;
    // Give back any permission a test took away, so that removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions() follows them and would change a target outside
        // the folder. A folder gets its rights back before the iterator steps into it.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &relative, const Bytes &bytes) const {
    // The argument must be relative: joining an absolute path would discard path_ and write
    // outside the folder.
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempDir::write(const std::string &relative, const std::string &text) const {
    return write(relative, Bytes(text.begin(), text.end()));
}

std::string TempDir::mkdir(const std::string &relative) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full);
    return full.string();
}

namespace {

// A file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Output goes to files rather than pipes, so a child that prints a lot cannot block while the
// parent waits. argv must not be empty, and argv[0] must be a path, as execve does not search
// PATH.
RunResult run(const std::vector<std::string> &argv, int asUser) {
    TempDir capture;
    std::string outPath = capture.path() + "/out", errPath = capture.path() + "/err";
    ::chmod(capture.path().c_str(), 0777);
    RunResult result;
    pid_t child = ::fork();
    // A failed fork keeps the default status of -1 with empty output.
    if (child < 0) return result;
    if (child == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // _exit leaves without running exit handlers or flushing buffers inherited from the
        // parent. Status 125 means the redirection failed, 127 that the program could not be
        // started.
        if (in < 0 || out < 0 || err < 0) ::_exit(125);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (asUser >= 0) {
            auto id = static_cast<uid_t>(asUser);
            // The user id goes last: once it is dropped, the process may no longer change its
            // groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
                ::_exit(126);
        }
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is tried again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

// Bytes 0 to 3 are the signature, 4 to 5 the type 0, 6 to 7 the length 4, and 8 to 11 the body,
// whose last byte is multiChart.
ChartBytes ChartBytes::start(const char signature[4], uint8_t multiChart) {
    ChartBytes c;
    c.bytes.assign(signature, signature + 4);
    c.u16(0).u16(4).u16(0);
    c.bytes.push_back(0);
    c.bytes.push_back(multiChart);
    return c;
}

// Low byte first: 0x1234 is stored as 34 12.
ChartBytes &ChartBytes::u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ChartBytes &ChartBytes::i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }

ChartBytes &ChartBytes::raw(const Bytes &b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

ChartBytes &ChartBytes::text(const std::string &s, bool zero) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    if (zero) bytes.push_back(0);
    return *this;
}

// record(516, words({1, 2})) appends 04 02, 04 00, 01 00, 02 00.
ChartBytes &ChartBytes::record(uint16_t type, const Bytes &body) {
    u16(type).u16(static_cast<uint16_t>(body.size()));
    return raw(body);
}

// Keeps the low 16 bits of each value, so signed and unsigned fields can be mixed: -1 gives FF FF
// and 258 gives 02 01.
Bytes words(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return b;
}

}  // namespace hgftest

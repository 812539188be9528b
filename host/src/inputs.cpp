/*
 * Turns a list of operands into inputs and opens or reads each of them. expandInputs takes a plain
 * file as it stands and hands a folder to Walk, which gathers regular files recursively and adds
 * its warnings and problems to the same InputList. Standard input goes its own way: openInput
 * duplicates its descriptor when it is a regular file and otherwise copies it to a temporary file
 * first. openInput throws when either step fails, and readInput turns that into a report.
 */
#include "hgfhost/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hgfhost/error.h"

namespace hgfhost {

namespace fs = std::filesystem;

namespace {

// True when path names this process's standard input (/dev/stdin,
// /proc/self/fd/0) and that is not a regular file: such a name can be read
// only as a stream, once.
bool isStandardInput(const std::string &path) {
    struct stat named {}, in {};
    if (::stat(path.c_str(), &named) != 0 || ::fstat(STDIN_FILENO, &in) != 0) return false;
    // With a regular file on standard input the answer is false, so expandInputs treats the name
    // like that of another file.
    return !S_ISREG(in.st_mode) && named.st_dev == in.st_dev && named.st_ino == in.st_ino;
}

// An unnamed file holding everything left on standard input, positioned
// at its start.
int spoolStandardInput() {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // O_TMPFILE gives a file without a name, but not every file system supports it. The fallback
    // makes a named file and unlinks it at once, so in both cases the data goes away when the last
    // descriptor is closed.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string pattern = folder + "/hgfilter-stdin-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) throw HostError("standard input: cannot make a temporary copy: " + std::string(std::strerror(errno)));
        ::unlink(pattern.c_str());
    }
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may change errno, so the cause of the failed read is kept first.
            int e = errno;
            ::close(fd);
            throw HostError("standard input: " + std::string(std::strerror(e)));
        }
        if (got == 0) break;
        // write may take fewer bytes than it is given; the loop goes on from the first byte not
        // yet written.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                int e = errno;
                ::close(fd);
                throw HostError("standard input: cannot make a temporary copy: " + std::string(std::strerror(e)));
            }
            done += put;
        }
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Gives an empty string when the path cannot be resolved, which isInside counts as outside any
// root.
std::string realPathOf(const std::string &path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) == nullptr ? std::string() : std::string(buffer);
}

bool isInside(const std::string &real, const std::string &root) {
    if (root == "/") return !real.empty();
    // The character after the prefix must be a slash: for root "/a/b", "/a/b/c" is inside but
    // "/a/bc" is not. The root itself does not count as inside.
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// One walk of a folder given as an operand.
class Walk {
public:
    Walk(const std::string &operand, InputList &list)
        : operand_(operand), root_(realPathOf(operand)), list_(list) {}

    // The files below the operand, as paths below it.
    std::vector<std::string> run() {
        int fd = ::open(operand_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            fail(errno);
            return {};
        }
        folder(fd, "");
        return std::move(found_);
    }

private:
    // Records only the first failure of a walk, so one bad folder tree gives one problem. The
    // files found before and after it are still returned.
    void fail(int error) {
        if (!failed_)
            list_.problems.push_back("error: " + operand_ + ": cannot read the folder: " + std::strerror(error));
        failed_ = true;
    }

    // Takes over fd.  Folders are opened from their parent's descriptor
    // with O_NOFOLLOW: a folder swapped for a link is not entered.
    void folder(int fd, const std::string &below) {
        // On success the DIR owns fd and closedir closes it; on failure fd is still ours to close.
        DIR *dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            fail(errno);
            return;
        }
        for (;;) {
            // readdir returns null both at the end and on an error. Only errno tells them apart,
            // so it is cleared before each call.
            errno = 0;
            dirent *entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) fail(errno);
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string here = below.empty() ? name : below + "/" + name;
            struct stat info {};
            // An entry that cannot be examined, for example one removed since it was listed, is
            // left out without a message.
            if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                // A subfolder without read permission, or one that has turned into a link or a
                // file since fstatat, is passed over silently; other errors go to fail. The parent
                // stays open during the recursion, so each level of depth holds a descriptor.
                const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) folder(sub, here);
                else if (errno != EACCES && errno != ELOOP && errno != ENOTDIR) fail(errno);
            } else if (S_ISREG(info.st_mode)) {
                found_.push_back(here);
            } else if (S_ISLNK(info.st_mode)) {
                link(::dirfd(dir), name, here);
            }
        }
        ::closedir(dir);
    }

    // A link is followed when it leads to a regular file inside the tree.
    void link(int dir, const std::string &name, const std::string &here) {
        struct stat info {};
        // Flags of 0 follow the link, unlike the check in folder. Links to folders are dropped
        // here, so the walk cannot run in circles through them.
        if (::fstatat(dir, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) return;
        const std::string shown = (fs::path(operand_) / here).string();
        const std::string target = realPathOf(root_ + "/" + here);
        if (root_.empty() || !isInside(target, root_)) {
            list_.warnings.push_back("warning: " + shown + " leads to " + target + ", outside " + operand_ +
                                     ": skipped");
            return;
        }
        // The link's own path is kept, not its target's, so a file and a link to it in the same
        // tree give two entries.
        found_.push_back(here);
    }

    const std::string operand_;
    const std::string root_;
    InputList &list_;
    std::vector<std::string> found_;
    bool failed_ = false;
};

}  // namespace

// Inputs keep the order of the operands. Problems and warnings are collected beside them, so one
// bad operand does not stop the others.
InputList expandInputs(const std::vector<std::string> &operands, bool recursive) {
    InputList list;
    for (const std::string &operand : operands) {
        Input input;
        input.path = operand;
        if (operand == "-" || isStandardInput(operand)) {
            input.standardInput = true;
            list.inputs.push_back(std::move(input));
            continue;
        }
        struct stat info {};
        // A name that gives no folder is read as a file: the open says why
        // it cannot be (missing, a dangling link, no permission).
        if (::stat(operand.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            list.inputs.push_back(std::move(input));
            continue;
        }
        if (!recursive) {
            list.problems.push_back("error: " + operand + ": is a directory; give -r to read the charts in it");
            continue;
        }
        std::vector<std::string> found = Walk(operand, list).run();
        std::vector<std::pair<fs::path, std::string>> files;
        files.reserve(found.size());
        // std::move is only a cast here: the joined path is built from below before the string is
        // moved into the pair.
        for (std::string &below : found) files.emplace_back(fs::path(operand) / below, std::move(below));
        // readdir has no fixed order, so sorting makes the result repeatable. Paths compare part
        // by part: "a/b" comes before "a-b", though plain text order would reverse them.
        std::sort(files.begin(), files.end());
        for (auto &[path, below] : files) {
            Input file;
            file.path = path.string();
            file.root = operand;
            file.below = std::move(below);
            // Marks a file found in a folder, which planOutputs does not drop as a duplicate.
            file.named = false;
            list.inputs.push_back(std::move(file));
        }
    }
    return list;
}

ReadOptions readOptionsFor(const Input &input, const ReadOptions &options) {
    ReadOptions own = options;
    own.tree = input.root;
    own.below = input.below;
    return own;
}

std::unique_ptr<FileStream> openInput(const Input &input, std::shared_ptr<const SearchFolders> folders) {
    if (!input.standardInput) {
        if (!input.root.empty()) return FileStream::openInTree(input.root, input.below, input.path, std::move(folders));
        return FileStream::open(input.path, std::move(folders));
    }
    struct stat in {};
    int fd = -1;
    if (::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode)) {
        // The stream is given a duplicate, so descriptor 0 itself is not handed over. Both share
        // one file offset.
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw HostError("standard input: " + std::string(std::strerror(errno)));
    } else {
        fd = spoolStandardInput();
    }
    return FileStream::fromDescriptor(fd, shownName(input), std::move(folders));
}

FileReport readInput(const FilterLibrary &library, const Input &input, const ReadOptions &options,
                     ItemVisitor &visitor) {
    if (!input.standardInput) return readFile(library, input.path, readOptionsFor(input, options), visitor);
    auto folders = std::make_shared<SearchFolders>();
    folders->extra = options.searchDirs;
    std::unique_ptr<FileStream> stream;
    try {
        stream = openInput(input, folders);
    } catch (const HostError &error) {
        FileReport report;
        report.path = shownName(input);
        report.outcome = ReadOutcome::CannotOpen;
        std::string what = error.what();
        // Drops the name from the reason when the message begins with it, as the report holds it
        // already: "standard input: cannot make..." becomes "cannot make...". For an input named
        // /dev/stdin the prefix differs and the message stays whole.
        report.reason = what.rfind(report.path + ": ", 0) == 0 ? what.substr(report.path.size() + 2) : what;
        return report;
    }
    return readStream(library, std::move(stream), shownName(input), options, visitor);
}

// The error_code overload makes a failed lookup answer false instead of throwing.
bool canReadAgain(const Input &input) {
    std::error_code ec;
    return !input.standardInput && fs::is_regular_file(input.path, ec);
}

std::string shownName(const Input &input) {
    return input.path == "-" ? std::string("standard input") : input.path;
}

}  // namespace hgfhost

#include "hgfhost/destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace hgfhost {

namespace {

std::string folderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const struct stat &folder, const char *path) {
    struct stat other {};
    return ::stat(path, &other) == 0 && other.st_dev == folder.st_dev && other.st_ino == folder.st_ino;
}

// The name the link `at` leads to (a relative target taken from the
// link's folder), or "" when `at` is no link.
std::string linkTarget(const std::string &at) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    const std::string to(target, static_cast<size_t>(n));
    return to.front() == '/' ? to : folderOf(at) + "/" + to;
}

// The number `at` names when it is a name in this process's folder of open
// descriptors (/proc/self/fd, where /dev/fd and /dev/stdout lead), else -1.
int descriptorAt(const std::string &at) {
    const std::string name = nameOf(at);
    // The folder's entries are the numbers as printed: no sign, no leading 0.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0')) return -1;
    for (char c : name)
        if (c < '0' || c > '9') return -1;
    struct stat folder {};
    if (::stat(folderOf(at).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return -1;
    if (!isFolder(folder, "/proc/self/fd") && !isFolder(folder, "/proc/thread-self/fd")) return -1;
    return std::stoi(name);
}

// The descriptor `path` leads to, following its links hop by hop until a
// name in the folder of descriptors (whose entries are not followed: they
// lead to what the descriptor has open, not to the descriptor), else -1.
int descriptorNamed(const std::string &path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        const int fd = descriptorAt(at);
        if (fd >= 0) return fd;
        at = linkTarget(at);
        if (at.empty()) return -1;
    }
    return -1;
}

}  // namespace

OutputDestination outputDestination(const std::string &path) {
    OutputDestination d;
    d.file = path;
    const auto refuse = [&](const std::string &why) {
        d.kind = OutputDestination::Kind::Refused;
        d.refusal = path + ": " + why + "; not written";
        return d;
    };
    struct stat info {};
    const bool there = ::lstat(path.c_str(), &info) == 0;
    if (!there || S_ISLNK(info.st_mode)) {
        // One of the process's own descriptors: what it leads to is the
        // caller's stream, never a file to replace.
        const int fd = descriptorNamed(path);
        if (fd >= 0) {
            d.descriptor = fd;
            const int flags = ::fcntl(fd, F_GETFL);
            const std::string which = "it names descriptor " + std::to_string(fd);
            if (flags < 0) return refuse(which + ", which is not open");
            if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY)
                return refuse(which + ", which is not open for writing");
            d.kind = OutputDestination::Kind::Descriptor;
            return d;
        }
    }
    // Nothing there: a new file (or the open says why it cannot be).
    if (!there || S_ISREG(info.st_mode)) return d;
    if (S_ISLNK(info.st_mode)) {
        d.link = path;
        if (::stat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return refuse(std::strerror(errno));
            // A dangling link: its target, at the end of the chain, is made.
            std::string at = path;
            for (int hop = 0; hop < 40; ++hop) {
                struct stat step {};
                if (::lstat(at.c_str(), &step) != 0) {
                    d.file = at;
                    d.created = true;
                    return d;
                }
                at = linkTarget(at);
                if (at.empty()) break;
            }
            return refuse("a link that leads nowhere it can be followed");
        }
        if (S_ISREG(info.st_mode)) {
            char real[PATH_MAX];
            struct stat named {};
            if (::realpath(path.c_str(), real) == nullptr || ::lstat(real, &named) != 0 || !S_ISREG(named.st_mode))
                return refuse("a link to a file without a name of its own");
            d.file = real;
            return d;
        }
    }
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        d.kind = OutputDestination::Kind::Stream;
        return d;
    }
    if (S_ISDIR(info.st_mode)) return refuse("is a directory");
    return refuse("not a regular file, a character device or a FIFO");
}

}  // namespace hgfhost

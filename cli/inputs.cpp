#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hgfhost/error.h"

namespace hgfcli {

namespace fs = std::filesystem;

namespace {

// True when path names this process's standard input (/dev/stdin,
// /proc/self/fd/0) and that is not a regular file: such a name can be read
// only as a stream, once.
bool isStandardInput(const std::string &path) {
    struct stat named {}, in {};
    if (::stat(path.c_str(), &named) != 0 || ::fstat(STDIN_FILENO, &in) != 0) return false;
    return !S_ISREG(in.st_mode) && named.st_dev == in.st_dev && named.st_ino == in.st_ino;
}

// An unnamed file holding everything left on standard input, positioned
// at its start.
int spoolStandardInput() {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string pattern = folder + "/hgfilter-stdin-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) throw hgfhost::HostError("standard input: cannot make a temporary copy: " +
                                             std::string(std::strerror(errno)));
        ::unlink(pattern.c_str());
    }
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int e = errno;
            ::close(fd);
            throw hgfhost::HostError("standard input: " + std::string(std::strerror(e)));
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                int e = errno;
                ::close(fd);
                throw hgfhost::HostError("standard input: cannot make a temporary copy: " +
                                         std::string(std::strerror(e)));
            }
            done += put;
        }
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

bool canReadAgain(const Input &input) {
    std::error_code ec;
    return !input.standardInput && std::filesystem::is_regular_file(input.path, ec);
}

hgfhost::FileReport readInput(const hgfhost::FilterLibrary &library, const Input &input,
                              const hgfhost::ReadOptions &options, hgfhost::ItemVisitor &visitor) {
    if (!input.standardInput) return hgfhost::readFile(library, input.path, options, visitor);
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->extra = options.searchDirs;
    std::unique_ptr<hgfhost::FileStream> stream;
    try {
        stream = openInput(input, folders);
    } catch (const hgfhost::HostError &error) {
        hgfhost::FileReport report;
        report.path = shownName(input);
        report.outcome = hgfhost::ReadOutcome::CannotOpen;
        std::string what = error.what();
        report.reason = what.rfind(report.path + ": ", 0) == 0 ? what.substr(report.path.size() + 2) : what;
        return report;
    }
    return hgfhost::readStream(library, std::move(stream), shownName(input), options, visitor);
}

bool isChart(const hgfhost::FilterLibrary &library, const Input &input) {
    hgfhost::ReadOptions options;
    options.openOnly = true;
    hgfhost::ItemVisitor none;
    return readInput(library, input, options, none).outcome != hgfhost::ReadOutcome::NotRecognised;
}

std::string shownName(const Input &input) {
    return input.path == "-" ? std::string("standard input") : input.path;
}

InputList expandInputs(const std::vector<std::string> &operands, bool recursive) {
    InputList list;
    for (const std::string &operand : operands) {
        if (operand == "-" || isStandardInput(operand)) {
            list.inputs.push_back({operand, "", true, true});
            continue;
        }
        std::error_code ec;
        fs::file_status status = fs::status(operand, ec);
        if (ec || !fs::exists(status)) {
            // Let the open say why (missing, a dangling link, no permission).
            list.inputs.push_back({operand, "", true, false});
            continue;
        }
        if (!fs::is_directory(status)) {
            list.inputs.push_back({operand, "", true, false});
            continue;
        }
        if (!recursive) {
            list.problems.push_back("error: " + operand + ": is a directory; give -r to read the charts in it");
            continue;
        }
        std::vector<fs::path> found;
        // Folder links are not followed; a file link is, when it leads to a
        // file inside the tree (so -r never reads outside what was named).
        const fs::path root = fs::canonical(operand, ec);
        fs::recursive_directory_iterator it(operand, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code entryError;
            if (!it->is_regular_file(entryError)) continue;
            if (it->is_symlink(entryError)) {
                const fs::path target = fs::canonical(it->path(), entryError);
                const fs::path inside = target.lexically_relative(root);
                if (entryError || inside.empty() || *inside.begin() == "..") {
                    list.warnings.push_back("warning: " + it->path().string() + " leads to " + target.string() +
                                            ", outside " + operand + ": skipped");
                    continue;
                }
            }
            found.push_back(it->path());
        }
        if (ec) list.problems.push_back("error: " + operand + ": cannot read the folder: " + ec.message());
        std::sort(found.begin(), found.end());
        for (const fs::path &p : found) list.inputs.push_back({p.string(), operand, false, false});
    }
    return list;
}

std::unique_ptr<hgfhost::FileStream> openInput(const Input &input,
                                               std::shared_ptr<const hgfhost::SearchFolders> folders) {
    if (!input.standardInput) return hgfhost::FileStream::open(input.path, std::move(folders));
    struct stat in {};
    int fd = -1;
    if (::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode)) {
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw hgfhost::HostError("standard input: " + std::string(std::strerror(errno)));
    } else {
        fd = spoolStandardInput();
    }
    return hgfhost::FileStream::fromDescriptor(fd, shownName(input), std::move(folders));
}

}  // namespace hgfcli

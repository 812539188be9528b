#include "hgfhost/stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "hgfhost/error.h"
#include "hgfhost/names.h"

namespace hgfhost {

// ---- The HostStream table -------------------------------------------------

struct StreamAccess {
    static bool filterOwned(const Stream &s) { return s.filterOwned_; }
    static void setFilterOwned(Stream &s) { s.filterOwned_ = true; }
};

namespace {

thread_local OpenScope *tCurrentScope = nullptr;

void report(OpenScope &scope, const SiblingEvent &event) {
    EventSink *sink = scope.sink();
    if (sink == nullptr) return;
    try {
        sink->onSiblingRequest(event);
    } catch (...) {
        sink->onRoutineError(std::current_exception());
    }
}

Stream *findBase(OpenScope &scope, HostStream *base) {
    if (base == scope.base().host()) return &scope.base();
    for (Stream *s : scope.live()) {
        if (s->host() == base) return s;
    }
    return nullptr;
}

extern "C" {

static int32_t streamClose(HostStream *self) {
    if (self == nullptr) return 1;
    Stream *stream = Stream::fromHost(self);
    if (!StreamAccess::filterOwned(*stream)) {
        stream->release();
        return 0;
    }
    OpenScope *scope = OpenScope::current();
    std::string name = stream->name();
    if (scope != nullptr) scope->live().erase(stream);
    delete stream;
    if (scope != nullptr && scope->sink() != nullptr) {
        try {
            scope->sink()->onSiblingClose(name);
        } catch (...) {
            scope->sink()->onRoutineError(std::current_exception());
        }
    }
    return 0;
}

static int32_t streamRead(HostStream *self, void *destination, uint32_t count,
                          uint32_t *delivered) {
    uint32_t got = 0;
    int32_t result = 1;
    if (self != nullptr) {
        Stream *stream = Stream::fromHost(self);
        result = (destination == nullptr && count > 0) ? 1
                                                      : stream->read(destination, count, &got);
    }
    if (delivered != nullptr) *delivered = got;
    if (self != nullptr && result == 0 && count > 0 && got == 0) {
        OpenScope *scope = OpenScope::current();
        if (scope != nullptr && scope->sink() != nullptr) {
            try {
                scope->sink()->onReadPastEnd(Stream::fromHost(self)->name());
            } catch (...) {
                scope->sink()->onRoutineError(std::current_exception());
            }
        }
    }
    return result;
}

static int32_t streamSeek(HostStream *self, int32_t origin, uint32_t offset) {
    if (self == nullptr) return 1;
    Stream *stream = Stream::fromHost(self);
    if (origin != 0) return 1;
    return stream->seek(offset);
}

static int32_t streamTell(HostStream *self, uint32_t *position) {
    if (self == nullptr || position == nullptr) return 1;
    Stream *stream = Stream::fromHost(self);
    return stream->tell(position);
}

static int32_t streamOpen(HostStream **newStream, uint32_t code, const void *name,
                          uint32_t flags) {
    (void)flags;
    if (newStream == nullptr) return 1;
    *newStream = nullptr;
    OpenScope *scope = OpenScope::current();
    if (scope == nullptr) return 1;

    SiblingEvent event;
    event.code = code;
    Stream *base = nullptr;
    try {
        if (code == HGF_OPEN_BY_NAME) {
            if (name != nullptr) {
                const char *text = static_cast<const char *>(name);
                event.name.assign(text, strnlen(text, 1024));
            }
            base = &scope->base();
        } else if (code == HGF_OPEN_SIBLING) {
            const auto *request = static_cast<const SiblingRequest *>(name);
            if (request != nullptr) {
                event.name.assign(request->name, strnlen(request->name, sizeof request->name));
                base = findBase(*scope, request->base);
                if (base == nullptr) {
                    event.outcome = SiblingOutcome::Refused;
                    event.reason = "the request's base stream is not one the host opened";
                }
            }
        } else {
            event.outcome = SiblingOutcome::Refused;
            event.reason = "unknown open code " + std::to_string(code);
        }
        if (name == nullptr) {
            base = nullptr;
            event.outcome = SiblingOutcome::Refused;
            event.reason = "no name given";
        }
        if (base != nullptr) {
            Resolution found = base->resolve(code, event.name);
            event.outcome = found.outcome;
            event.path = found.path;
            event.reason = found.reason;
            if (found.outcome == SiblingOutcome::Opened && found.stream) {
                Stream *opened = found.stream.release();
                StreamAccess::setFilterOwned(*opened);
                scope->live().insert(opened);
                *newStream = opened->host();
            }
        }
    } catch (const std::exception &error) {
        event.outcome = SiblingOutcome::NotFound;
        event.reason = error.what();
    } catch (...) {
        event.outcome = SiblingOutcome::NotFound;
        event.reason = "unexpected failure";
    }
    report(*scope, event);
    return *newStream != nullptr ? 0 : 1;
}

}  // extern "C"

}  // namespace

Stream::Stream() {
    header_.ops.close = &streamClose;
    header_.ops.read = &streamRead;
    header_.ops.reserved2 = nullptr;
    header_.ops.seek = &streamSeek;
    header_.ops.tell = &streamTell;
    header_.ops.reserved5 = nullptr;
    header_.ops.open = &streamOpen;
    header_.owner = this;
}

Stream::~Stream() = default;

Stream *Stream::fromHost(HostStream *stream) noexcept {
    // Header is standard-layout with the HostStream first, so the two
    // addresses are interconvertible.
    return reinterpret_cast<Header *>(stream)->owner;
}

void Stream::noteError(const std::string &what) {
    if (lastError_.empty()) lastError_ = name_ + ": " + what;
}

// ---- Files ------------------------------------------------------------------

namespace {

std::string errnoText(int error) { return std::strerror(error); }

std::string realPath(const std::string &path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isInside(const std::string &real, const std::string &root) {
    if (root == "/") return true;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
           real[root.size()] == '/';
}

std::string foldedName(std::string_view name) {
    std::string folded(name);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The entry of folder named like component: the exact spelling when it
// exists, else the first (in byte order) that matches regardless of case,
// from the listings when there are some.
std::string matchEntry(const std::string &folder, const std::string &component,
                       FolderListings *listings) {
    std::string exact = folder + "/" + component;
    struct stat info {};
    if (::lstat(exact.c_str(), &info) == 0) return exact;
    if (listings != nullptr) {
        std::string entry = listings->match(folder, component);
        return entry.empty() ? entry : folder + "/" + entry;
    }
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::vector<std::string> matches;
    while (dirent *entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        if (sameNameIgnoringCase(entryName, component)) matches.emplace_back(entryName);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return folder + "/" + matches.front();
}

// Names kept by one FolderListings before it starts again: a run over many
// large folders must not hold every name it has seen.
constexpr size_t kMaxListedNames = size_t{1} << 20;

// Opens real, a path without links inside root (both real paths), one
// component at a time from root's descriptor and following no link.  A
// folder on the way swapped for a link since real was checked makes the
// open fail (ELOOP, ENOTDIR) instead of leading elsewhere: what is opened
// is what was checked.  A descriptor, or -1 with errno set.
int openBeneath(const std::string &root, const std::string &real) {
    const std::string rest = root == "/" ? real.substr(1) : real.substr(root.size() + 1);
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    size_t at = 0;
    for (;;) {
        const size_t slash = rest.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(at, last ? std::string::npos : slash - at);
        const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW |
                          (last ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY);
        const int next = ::openat(dir, part.c_str(), flags);
        const int error = errno;
        ::close(dir);
        errno = error;
        if (next < 0 || last) return next;
        dir = next;
        at = slash + 1;
    }
}

}  // namespace

std::string FolderListings::match(const std::string &folder, std::string_view name) {
    std::shared_ptr<const Listing> listing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = folders_.find(folder);
        if (found != folders_.end()) listing = found->second;
    }
    if (!listing) {
        auto fresh = std::make_shared<Listing>();
        DIR *dir = ::opendir(folder.c_str());
        if (dir != nullptr) {
            std::vector<std::string> entries;
            while (dirent *entry = ::readdir(dir)) {
                std::string_view entryName(entry->d_name);
                if (entryName != "." && entryName != "..") entries.emplace_back(entryName);
            }
            ::closedir(dir);
            // In byte order, so that the first of several names equal but
            // for case is the one kept.
            std::sort(entries.begin(), entries.end());
            for (std::string &entry : entries) fresh->byFoldedName.emplace(foldedName(entry), std::move(entry));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
        if (names_ + fresh->byFoldedName.size() > kMaxListedNames) {
            folders_.clear();
            names_ = 0;
        }
        names_ += fresh->byFoldedName.size();
        listing = folders_.emplace(folder, std::move(fresh)).first->second;
    }
    auto found = listing->byFoldedName.find(foldedName(name));
    return found == listing->byFoldedName.end() ? std::string() : found->second;
}

size_t FolderListings::folderReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

std::unique_ptr<FileStream> FileStream::open(const std::string &path,
                                             std::shared_ptr<const SearchFolders> folders) {
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or
    // a carrier; such files are refused below, and a regular file reads the
    // same with or without the flag.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw HostError(path + ": " + errnoText(errno));
    return adopt(fd, path, std::move(folders));
}

std::unique_ptr<FileStream> FileStream::adopt(int fd, const std::string &path,
                                              std::shared_ptr<const SearchFolders> folders) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        throw HostError(path + ": " + errnoText(error));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw HostError(path + ": is a directory");
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw HostError(path + ": not a regular file");
    }
    // The filter addresses a file with 32-bit offsets: past them it would
    // see only part of the file.
    if (static_cast<uint64_t>(info.st_size) > UINT32_MAX) {
        ::close(fd);
        throw HostError(path + ": too large to read (" + std::to_string(info.st_size) +
                        " bytes; at most " + std::to_string(UINT32_MAX) + ")");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::unique_ptr<FileStream>(new FileStream(fd, path, std::move(folders)));
}

std::unique_ptr<FileStream> FileStream::openInTree(const std::string &tree, const std::string &below,
                                                   const std::string &path,
                                                   std::shared_ptr<const SearchFolders> folders) {
    const std::string root = realPath(tree);
    if (root.empty()) throw HostError(path + ": " + errnoText(errno));
    int fd = openBeneath(root, root == "/" ? "/" + below : root + "/" + below);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        // A link on the way: followed only to a file inside the tree, and
        // that opened by its real path, again following no link.
        const std::string real = realPath(root + "/" + below);
        if (real.empty()) throw HostError(path + ": " + errnoText(errno));
        if (!isInside(real, root))
            throw OutsideTree(path + " leads to " + real + ", outside " + tree + ": skipped");
        fd = openBeneath(root, real);
        if (fd < 0) throw HostError(path + ": changed while it was opened: " + errnoText(errno));
    }
    if (fd < 0) throw HostError(path + ": " + errnoText(errno));
    return adopt(fd, path, std::move(folders));
}

std::unique_ptr<FileStream> FileStream::fromDescriptor(int fd, const std::string &name,
                                                       std::shared_ptr<const SearchFolders> folders) {
    std::unique_ptr<FileStream> stream = adopt(fd, name, std::move(folders));
    stream->ownFolder_ = false;
    return stream;
}

FileStream::FileStream(int fd, std::string path, std::shared_ptr<const SearchFolders> folders)
    : fd_(fd), folders_(std::move(folders)) {
    setName(std::move(path));
}

FileStream::~FileStream() { FileStream::release(); }

void FileStream::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int FileStream::takeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int32_t FileStream::read(void *destination, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (fd_ < 0) return 1;
    auto *out = static_cast<uint8_t *>(destination);
    uint32_t total = 0;
    while (total < count) {
        ssize_t got = ::read(fd_, out + total, count - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            noteError("read failed: " + errnoText(errno));
            *delivered = total;
            return 1;
        }
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
    }
    *delivered = total;
    return 0;
}

int32_t FileStream::seek(uint32_t offset) {
    if (fd_ < 0) return 1;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        noteError("seek failed: " + errnoText(errno));
        return 1;
    }
    return 0;
}

int32_t FileStream::tell(uint32_t *position) {
    if (fd_ < 0) return 1;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || static_cast<uint64_t>(at) > UINT32_MAX) {
        noteError("position not available");
        return 1;
    }
    *position = static_cast<uint32_t>(at);
    return 0;
}

Resolution FileStream::resolve(uint32_t code, std::string_view name) {
    Resolution result;
    std::vector<std::string> components;
    if (code == HGF_OPEN_SIBLING) {
        if (const char *refusal = bareNameRefusal(name)) {
            result.outcome = SiblingOutcome::Refused;
            result.reason = refusal;
            return result;
        }
        components.emplace_back(name);
    } else {
        RelativeName relative = makeRelativeName(name);
        if (!relative.accepted()) {
            result.outcome = SiblingOutcome::Refused;
            result.reason = relative.refusal;
            return result;
        }
        components = std::move(relative.components);
    }

    // The allowed folders, as real paths: the base file's folder first.
    std::vector<std::string> roots;
    std::string own = ownFolder_ ? realPath(folderOf(this->name())) : std::string();
    if (!own.empty()) roots.push_back(own);
    if (folders_) {
        for (const std::string &extra : folders_->extra) {
            std::string real = realPath(extra);
            if (!real.empty() && std::find(roots.begin(), roots.end(), real) == roots.end())
                roots.push_back(real);
        }
    }
    if (roots.empty()) {
        result.reason = ownFolder_ ? "the folder of " + this->name() + " cannot be read"
                                   : this->name() + " has no folder of its own and no other folder is allowed";
        return result;
    }

    std::string refusal;
    std::string notRegular;
    for (const std::string &root : roots) {
        std::string candidate = root;
        for (const std::string &component : components) {
            candidate = matchEntry(candidate, component, folders_ ? folders_->listings.get() : nullptr);
            if (candidate.empty()) break;
        }
        if (candidate.empty()) continue;
        std::string real = realPath(candidate);
        if (real.empty()) {
            if (notRegular.empty()) notRegular = candidate + ": " + errnoText(errno);
            continue;
        }
        const auto within = std::find_if(roots.begin(), roots.end(),
                                         [&](const std::string &r) { return isInside(real, r); });
        if (within == roots.end()) {
            if (refusal.empty())
                refusal = candidate + " leads to " + real + ", outside the allowed folders";
            continue;
        }
        struct stat info {};
        if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            if (notRegular.empty()) notRegular = candidate + " is not a regular file";
            continue;
        }
        const int fd = openBeneath(*within, real);
        if (fd < 0) {
            if (notRegular.empty())
                notRegular = candidate + " changed while it was opened: " + errnoText(errno);
            continue;
        }
        try {
            result.stream = FileStream::adopt(fd, real, folders_);
        } catch (const HostError &error) {
            if (notRegular.empty()) notRegular = error.what();
            continue;
        }
        result.outcome = SiblingOutcome::Opened;
        result.path = real;
        return result;
    }
    if (!refusal.empty()) {
        result.outcome = SiblingOutcome::Refused;
        result.reason = refusal;
    } else if (!notRegular.empty()) {
        result.reason = notRegular;
    } else {
        result.reason = "no such file in " + roots.front();
        for (size_t i = 1; i < roots.size(); ++i) result.reason += " or " + roots[i];
    }
    return result;
}

// ---- Memory -----------------------------------------------------------------

void MemoryFolder::add(std::string name, std::vector<uint8_t> bytes) {
    files_[std::move(name)] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void MemoryFolder::add(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    files_[std::move(name)] = std::move(bytes);
}

const std::pair<const std::string, std::shared_ptr<const std::vector<uint8_t>>> *
MemoryFolder::find(std::string_view name) const {
    auto exact = files_.find(std::string(name));
    if (exact != files_.end()) return &*exact;
    for (const auto &entry : files_) {
        if (sameNameIgnoringCase(entry.first, name)) return &entry;
    }
    return nullptr;
}

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, std::string name,
                           std::shared_ptr<const MemoryFolder> folder)
    : MemoryStream(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)),
                   std::move(name), std::move(folder)) {}

MemoryStream::MemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name,
                           std::shared_ptr<const MemoryFolder> folder)
    : bytes_(std::move(bytes)), folder_(std::move(folder)) {
    setName(std::move(name));
}

int32_t MemoryStream::read(void *destination, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (released_) return 1;
    uint64_t size = bytes_->size();
    if (position_ >= size || count == 0) return 0;
    uint64_t n = std::min<uint64_t>(count, size - position_);
    std::memcpy(destination, bytes_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

int32_t MemoryStream::seek(uint32_t offset) {
    if (released_) return 1;
    position_ = offset;
    return 0;
}

int32_t MemoryStream::tell(uint32_t *position) {
    if (released_) return 1;
    *position = static_cast<uint32_t>(position_);
    return 0;
}

void MemoryStream::release() { released_ = true; }

Resolution MemoryStream::resolve(uint32_t code, std::string_view name) {
    Resolution result;
    std::string key;
    if (code == HGF_OPEN_SIBLING) {
        if (const char *refusal = bareNameRefusal(name)) {
            result.outcome = SiblingOutcome::Refused;
            result.reason = refusal;
            return result;
        }
        key = name;
    } else {
        RelativeName relative = makeRelativeName(name);
        if (!relative.accepted()) {
            result.outcome = SiblingOutcome::Refused;
            result.reason = relative.refusal;
            return result;
        }
        for (const std::string &component : relative.components) {
            if (!key.empty()) key += '/';
            key += component;
        }
    }
    const auto *entry = folder_ ? folder_->find(key) : nullptr;
    if (entry == nullptr) {
        result.reason = folder_ ? "no such file in memory" : "no files in memory";
        return result;
    }
    folder_->openedNames().push_back(entry->first);
    result.outcome = SiblingOutcome::Opened;
    result.path = entry->first;
    result.stream = std::make_unique<MemoryStream>(entry->second, entry->first, folder_);
    return result;
}

// ---- Scopes -----------------------------------------------------------------

OpenScope::OpenScope(Stream &base, EventSink *sink)
    : OpenScope(base, sink, std::make_shared<std::set<Stream *>>()) {}

OpenScope::OpenScope(Stream &base, EventSink *sink, std::shared_ptr<std::set<Stream *>> live)
    : base_(base), sink_(sink), live_(std::move(live)), previous_(tCurrentScope) {
    tCurrentScope = this;
}

OpenScope::~OpenScope() { tCurrentScope = previous_; }

OpenScope *OpenScope::current() { return tCurrentScope; }

void destroyStreams(std::set<Stream *> &live) {
    for (Stream *stream : live) delete stream;
    live.clear();
}

}  // namespace hgfhost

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
    // The flag separates siblings, which streamClose deletes, from streams the host made, which it
    // merely releases.
    static bool filterOwned(const Stream &s) { return s.filterOwned_; }
    static void setFilterOwned(Stream &s) { s.filterOwned_ = true; }
};

namespace {

// One per thread, so sessions on different threads do not see each other's scope. The filter must
// call back on the thread that made the scope.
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
    // Only addresses are compared; base is not dereferenced, so a pointer the host does not know
    // simply yields null.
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
        // The object still belongs to the host, which may ask it for its name or last error later.
        stream->release();
        return 0;
    }
    OpenScope *scope = OpenScope::current();
    // Copied now because the close event is sent after the stream has been deleted.
    std::string name = stream->name();
    // Must leave the set before the delete, or destroyStreams would delete it a second time.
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

// The filter asked for bytes at the end of the stream's file: the sink
// hears of it (EventSink::onReadPastEnd).
static void tellPastEnd(HostStream *self) {
    OpenScope *scope = OpenScope::current();
    if (scope == nullptr || scope->sink() == nullptr) return;
    try {
        scope->sink()->onReadPastEnd(Stream::fromHost(self)->name());
    } catch (...) {
        scope->sink()->onRoutineError(std::current_exception());
    }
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
    // The filter can address no byte past offset 2^32 - 1: a read that
    // reaches it is the end of what the filter can read, as a read that
    // finds nothing is.
    uint32_t at = 0;
    const bool atLimit = self != nullptr && result == 0 && got > 0 &&
                         Stream::fromHost(self)->tell(&at) == 0 && at == UINT32_MAX;
    if (self != nullptr && result == 0 && count > 0 && (got == 0 || atLimit)) tellPastEnd(self);
    return result;
}

static int32_t streamSeek(HostStream *self, int32_t origin, uint32_t offset) {
    if (self == nullptr) return 1;
    Stream *stream = Stream::fromHost(self);
    if (origin != 0) return 1;
    const int32_t result = stream->seek(offset);
    // Nothing the filter can read lies at or past offset 2^32 - 1.
    if (result == 0 && offset == UINT32_MAX) tellPastEnd(self);
    return result;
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
    // Without a scope there is no base stream to resolve against and no sink to tell, so the
    // request fails unreported.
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
            // A request by name is resolved against the session's main stream; a sibling request
            // carries its own base, which may itself be a sibling.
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
        // Clears the base that the by-name branch has already set, so nothing is resolved. This
        // reason also replaces the one for an unknown code.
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
                // From here the filter owns the stream: the mark makes streamClose delete it, and
                // the entry in live lets destroyStreams find it if it is not closed.
                StreamAccess::setFilterOwned(*opened);
                scope->live().insert(opened);
                *newStream = opened->host();
            }
        }
    } catch (const std::exception &error) {
        // Exceptions must not cross into the filter, so they become a failed request. *newStream
        // is still null, as it is assigned last.
        event.outcome = SiblingOutcome::NotFound;
        event.reason = error.what();
    } catch (...) {
        event.outcome = SiblingOutcome::NotFound;
        event.reason = "unexpected failure";
    }
    // Sent for opened and failed requests alike, before the filter learns the answer.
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
    // fromHost returns this pointer, so a stream must stay at the address where it was
    // constructed.
    header_.owner = this;
}

Stream::~Stream() = default;

Stream *Stream::fromHost(HostStream *stream) noexcept {
    // Header is standard-layout with the HostStream first, so the two
    // addresses are interconvertible.
    return reinterpret_cast<Header *>(stream)->owner;
}

void Stream::noteError(const std::string &what) {
    // Keeps the first error, which is nearer the cause than those that follow; readStream takes
    // any text here as a failed read.
    if (lastError_.empty()) lastError_ = name_ + ": " + what;
}

// ---- Files ------------------------------------------------------------------

namespace {

std::string errnoText(int error) { return std::strerror(error); }

std::string realPath(const std::string &path) {
    char buffer[PATH_MAX];
    // Resolves links and ".." against the file system, so the path must exist. An empty result
    // means failure, with the cause in errno.
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

std::string folderOf(const std::string &path) {
    // "a.x" gives ".", "/a.x" gives "/", and "/d/a.x" gives "/d".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isInside(const std::string &real, const std::string &root) {
    if (root == "/") return true;
    // The slash test stops a shared prefix from matching: root "/d/ab" holds "/d/ab/x" but not
    // "/d/abc". The root itself is not inside. Both arguments must be real paths for the
    // comparison to mean anything.
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
           real[root.size()] == '/';
}

std::string foldedName(std::string_view name) {
    std::string folded(name);
    // Folds ASCII letters only, independent of the locale; other bytes stay as they are.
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
    // lstat does not follow links, so even a dangling link counts as the exact entry; resolve
    // finds out where it leads.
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
    // readdir promises no order; sorting makes the choice the same on each run. Of "DATA.X" and
    // "Data.x", the first wins, as capitals sort lower.
    std::sort(matches.begin(), matches.end());
    return folder + "/" + matches.front();
}

// Names kept by one FolderListings before it starts again: a run over many
// large folders must not hold every name it has seen.
constexpr size_t kMaxListedNames = size_t{1} << 20;

// Opens rest, a path without links below the folder open as dir, one
// component at a time following no link.  A folder on the way swapped for
// a link since the path was checked makes the open fail (ELOOP, ENOTDIR)
// instead of leading elsewhere: what is opened is what was checked.  dir
// stays open.  A descriptor, or -1 with errno set.
int openBelow(int dir, const std::string &rest) {
    int at = dir;
    size_t from = 0;
    for (;;) {
        const size_t slash = rest.find('/', from);
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(from, last ? std::string::npos : slash - from);
        const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW |
                          (last ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY);
        const int next = ::openat(at, part.c_str(), flags);
        const int error = errno;
        if (at != dir) ::close(at);
        errno = error;
        if (next < 0 || last) return next;
        at = next;
        from = slash + 1;
    }
}

// real (a real path inside root, itself a real path) relative to root.
std::string below(const std::string &root, const std::string &real) {
    return root == "/" ? real.substr(1) : real.substr(root.size() + 1);
}

// Opens real, a path without links inside root (both real paths), from
// root's descriptor as openBelow does.  A descriptor, or -1 with errno set.
int openBeneath(const std::string &root, const std::string &real) {
    const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    const int fd = openBelow(dir, below(root, real));
    const int error = errno;
    ::close(dir);
    errno = error;
    return fd;
}

// Names kept by one FileStream::Resolved before it starts again, and
// folders whose descriptors it holds.
constexpr size_t kMaxResolvedNames = 4096;
constexpr size_t kMaxHeldFolders = 64;
// Files it keeps open: a presentation alternates between a chart and the
// palette the chart names.
constexpr size_t kMaxHeldFiles = 16;

}  // namespace

// The folder is read between two short locks, so a slow disk does not hold up other threads. Two
// threads may therefore read the same folder at once. A listing is not refreshed while it is kept:
// a file created later is found by its exact spelling in matchEntry, but not through here.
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
        // A folder that cannot be read yields an empty listing, which is kept like any other.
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
            // emplace ignores a key that is already present. std::move only makes a reference
            // here, so foldedName still reads the intact entry.
            for (std::string &entry : entries) fresh->byFoldedName.emplace(foldedName(entry), std::move(entry));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
        // With 1,048,000 names held, a folder of 1,000 passes the limit of 1,048,576: everything
        // is dropped and the count restarts at 1,000. Threads still using an old listing keep it
        // alive through their shared_ptr.
        if (names_ + fresh->byFoldedName.size() > kMaxListedNames) {
            folders_.clear();
            names_ = 0;
        }
        names_ += fresh->byFoldedName.size();
        // If another thread stored this folder in the meantime, its listing is kept and used
        // instead of the fresh one.
        listing = folders_.emplace(folder, std::move(fresh)).first->second;
    }
    auto found = listing->byFoldedName.find(foldedName(name));
    return found == listing->byFoldedName.end() ? std::string() : found->second;
}

size_t FolderListings::folderReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

// An open file's descriptor, closed when the last stream over the file
// (or the last name that holds it) lets it go.
struct FileStream::Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { ::close(fd); }
    const int fd;
};

// What the names asked of a file stream and of the streams opened beneath
// it were found to be (stream.h): for each name that led to a file, the
// allowed folder's descriptor, the path below it and the file's identity.
// One read uses it at a time.
class FileStream::Resolved {
public:
    struct Name {
        int folder = -1;   // held in folders_
        std::string rest;  // below the folder, without links
        std::string real;  // the file's real path
        dev_t device = 0;
        ino_t inode = 0;
        std::shared_ptr<const Descriptor> file;  // the file, for the last few names
    };

    Resolved() = default;
    Resolved(const Resolved &) = delete;
    Resolved &operator=(const Resolved &) = delete;
    ~Resolved() { forget(); }

    const Name *find(const std::string &key) const {
        auto found = names_.find(key);
        return found == names_.end() ? nullptr : &found->second;
    }
    void erase(const std::string &key) { names_.erase(key); }

    // The held descriptor of the folder at real path root, opened the
    // first time; -1 (errno set) when it cannot be opened.
    int folder(const std::string &root) {
        auto found = folders_.find(root);
        if (found != folders_.end()) return found->second;
        if (folders_.size() >= kMaxHeldFolders) forget();
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) folders_.emplace(root, fd);
        return fd;
    }

    void remember(const std::string &key, Name name) {
        if (names_.size() >= kMaxResolvedNames) names_.clear();
        if (name.file && ++heldFiles_ > kMaxHeldFiles) {
            for (auto &entry : names_) entry.second.file.reset();
            heldFiles_ = 1;
        }
        names_[key] = std::move(name);
    }

private:
    void forget() {
        names_.clear();
        for (const auto &held : folders_) ::close(held.second);
        folders_.clear();
    }

    std::map<std::string, Name> names_;
    std::map<std::string, int> folders_;  // real path -> descriptor
    size_t heldFiles_ = 0;                // names given a file since files were let go
};

std::unique_ptr<FileStream> FileStream::open(const std::string &path,
                                             std::shared_ptr<const SearchFolders> folders) {
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or
    // a carrier; such files are refused below, and a regular file reads the
    // same with or without the flag.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw HostError(path + ": " + errnoText(errno));
    return adopt(fd, path, std::move(folders), std::make_shared<Resolved>());
}

std::unique_ptr<FileStream> FileStream::adopt(int fd, const std::string &path,
                                              std::shared_ptr<const SearchFolders> folders,
                                              std::shared_ptr<Resolved> resolved) {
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
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return std::unique_ptr<FileStream>(new FileStream(std::make_shared<const Descriptor>(fd),
                                                      at > 0 ? static_cast<uint64_t>(at) : 0, path,
                                                      std::move(folders), std::move(resolved)));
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
    return adopt(fd, path, std::move(folders), std::make_shared<Resolved>());
}

std::unique_ptr<FileStream> FileStream::fromDescriptor(int fd, const std::string &name,
                                                       std::shared_ptr<const SearchFolders> folders) {
    std::unique_ptr<FileStream> stream = adopt(fd, name, std::move(folders), std::make_shared<Resolved>());
    stream->ownFolder_ = false;
    return stream;
}

FileStream::FileStream(std::shared_ptr<const Descriptor> file, uint64_t position, std::string path,
                       std::shared_ptr<const SearchFolders> folders, std::shared_ptr<Resolved> resolved)
    : file_(std::move(file)), position_(position), folders_(std::move(folders)),
      resolved_(std::move(resolved)) {
    setName(std::move(path));
}

// Virtual calls in a destructor do not reach derived classes; the qualified name says plainly
// which release runs.
FileStream::~FileStream() { FileStream::release(); }

void FileStream::release() { file_.reset(); }

int FileStream::takeDescriptor() {
    // The descriptor may be shared with other streams over the file: the
    // caller gets one of its own.
    const int fd = file_ ? ::fcntl(file_->fd, F_DUPFD_CLOEXEC, 0) : -1;
    file_.reset();
    return fd;
}

int32_t FileStream::read(void *destination, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (!file_) return 1;
    auto *out = static_cast<uint8_t *>(destination);
    uint32_t total = 0;
    while (total < count) {
        ssize_t got = ::pread(file_->fd, out + total, count - total,
                              static_cast<off_t>(position_ + total));
        if (got < 0) {
            if (errno == EINTR) continue;
            noteError("read failed: " + errnoText(errno));
            position_ += total;
            *delivered = total;
            return 1;
        }
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
    }
    position_ += total;
    *delivered = total;
    return 0;
}

int32_t FileStream::seek(uint32_t offset) {
    if (!file_) return 1;
    position_ = offset;
    return 0;
}

int32_t FileStream::tell(uint32_t *position) {
    if (!file_) return 1;
    if (position_ > UINT32_MAX) {
        noteError("position not available");
        return 1;
    }
    *position = static_cast<uint32_t>(position_);
    return 0;
}

Resolution FileStream::resolve(uint32_t code, std::string_view name) {
    // Names are resolved relative to this stream's folder and the extra
    // folders, which every stream sharing resolved_ shares.
    std::string key = std::to_string(code);
    key += '\0';
    if (ownFolder_) key += folderOf(this->name());
    key += '\0';
    key += name;
    if (const Resolved::Name *known = resolved_->find(key)) {
        // The file found before, if the name still leads to it: the same
        // file (device and inode) seen from the same folder's descriptor,
        // following no link.  A name in a subfolder is opened one
        // component at a time (fstatat would follow a link on the way).
        std::shared_ptr<const Descriptor> file = known->file;
        struct stat info {};
        bool same = false;
        if (file && known->rest.find('/') == std::string::npos) {
            same = ::fstatat(known->folder, known->rest.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        } else {
            const int fd = openBelow(known->folder, known->rest);
            if (fd >= 0) {
                // O_NONBLOCK stays set: it changes nothing for a regular file.
                file = std::make_shared<const Descriptor>(fd);
                same = ::fstat(fd, &info) == 0;
            }
        }
        same = same && S_ISREG(info.st_mode) && info.st_dev == known->device &&
               info.st_ino == known->inode && static_cast<uint64_t>(info.st_size) <= UINT32_MAX;
        if (same) {
            Resolution result;
            result.outcome = SiblingOutcome::Opened;
            result.path = known->real;
            result.stream.reset(new FileStream(std::move(file), 0, known->real, folders_, resolved_));
            return result;
        }
        resolved_->erase(key);
    }
    return lookUp(code, name, key);
}

Resolution FileStream::lookUp(uint32_t code, std::string_view name, const std::string &key) {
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
        const int folder = resolved_->folder(*within);
        const std::string rest = below(*within, real);
        const int fd = folder < 0 ? -1 : openBelow(folder, rest);
        if (fd < 0) {
            if (notRegular.empty())
                notRegular = candidate + " changed while it was opened: " + errnoText(errno);
            continue;
        }
        struct stat opened {};
        const bool known = ::fstat(fd, &opened) == 0;
        std::unique_ptr<FileStream> stream;
        try {
            stream = FileStream::adopt(fd, real, folders_, resolved_);
        } catch (const HostError &error) {
            if (notRegular.empty()) notRegular = error.what();
            continue;
        }
        if (known)
            resolved_->remember(key, {folder, rest, real, opened.st_dev, opened.st_ino, stream->file_});
        result.stream = std::move(stream);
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
    // Adding a name again replaces its bytes; streams already open on the old ones keep them
    // through their shared_ptr.
    files_[std::move(name)] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void MemoryFolder::add(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    files_[std::move(name)] = std::move(bytes);
}

const std::pair<const std::string, std::shared_ptr<const std::vector<uint8_t>>> *
MemoryFolder::find(std::string_view name) const {
    // The exact spelling wins; otherwise the first entry in the container's order that matches
    // regardless of case. The pointer refers into files_ and is valid while that entry exists.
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

// bytes must not be null, as read uses it unchecked; folder may be, and then resolve finds
// nothing.
MemoryStream::MemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name,
                           std::shared_ptr<const MemoryFolder> folder)
    : bytes_(std::move(bytes)), folder_(std::move(folder)) {
    setName(std::move(name));
}

int32_t MemoryStream::read(void *destination, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (released_) return 1;
    uint64_t size = bytes_->size();
    // seek may have set a position beyond the end; this test keeps size - position_ from wrapping
    // round. With 10 bytes at position 8, a read of 4 delivers 2, and the next delivers 0, still
    // with result 0.
    if (position_ >= size || count == 0) return 0;
    uint64_t n = std::min<uint64_t>(count, size - position_);
    std::memcpy(destination, bytes_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

int32_t MemoryStream::seek(uint32_t offset) {
    if (released_) return 1;
    // Offsets past the end are accepted, as with files.
    position_ = offset;
    return 0;
}

int32_t MemoryStream::tell(uint32_t *position) {
    if (released_) return 1;
    *position = static_cast<uint32_t>(position_);
    return 0;
}

// The bytes stay in memory until the stream is destroyed; only further calls are turned away.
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
            // Components are joined with a slash, so "sub" and "a.x" look up "sub/a.x": files in
            // subfolders must be added under such names.
            if (!key.empty()) key += '/';
            key += component;
        }
    }
    const auto *entry = folder_ ? folder_->find(key) : nullptr;
    if (entry == nullptr) {
        result.reason = folder_ ? "no such file in memory" : "no files in memory";
        return result;
    }
    // Records the folder's spelling, which may differ in case from the request.
    folder_->openedNames().push_back(entry->first);
    result.outcome = SiblingOutcome::Opened;
    result.path = entry->first;
    // The new stream shares the bytes and the folder but has its own position, and it can open
    // further siblings itself.
    result.stream = std::make_unique<MemoryStream>(entry->second, entry->first, folder_);
    return result;
}

// ---- Scopes -----------------------------------------------------------------

OpenScope::OpenScope(Stream &base, EventSink *sink)
    : OpenScope(base, sink, std::make_shared<std::set<Stream *>>()) {}

// A Session passes the same set to each of its scopes, so a sibling opened during one filter call
// can be found and closed in a later one.
OpenScope::OpenScope(Stream &base, EventSink *sink, std::shared_ptr<std::set<Stream *>> live)
    : base_(base), sink_(sink), live_(std::move(live)), previous_(tCurrentScope) {
    tCurrentScope = this;
}

// Scopes nest like a stack: they must end in reverse order on the thread that made them, or the
// wrong one becomes current.
OpenScope::~OpenScope() { tCurrentScope = previous_; }

OpenScope *OpenScope::current() { return tCurrentScope; }

void destroyStreams(std::set<Stream *> &live) {
    // Deletes directly rather than through streamClose, so no close events are sent. The filter
    // must be finished with these streams.
    for (Stream *stream : live) delete stream;
    live.clear();
}

}  // namespace hgfhost

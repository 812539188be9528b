// The host's streams: a HostStream over a file and one over bytes in memory.
//
// A Stream object begins with the HostStream table (slots 0 to 6) the filter
// calls; Stream::host() gives its address for VwLocalUp.  Both kinds answer
// open (slot 6) by looking the name up safely:
//
//   code 1  the name as the chart stored it, made relative (names.h) and
//           looked for from the folder of the file the host was asked to read,
//           then from each extra allowed folder;
//   code 9  the bare name of the SiblingRequest, looked for in the folder of
//           the request's base stream, then in each extra allowed folder.
//
// Each component is matched without regard to case (exact spelling first).
// Names that are absolute, hold "..", or reach through a symbolic link to a
// file outside every allowed folder are refused.  Every request and its
// outcome goes to the EventSink of the OpenScope in force (see below).
//
// A presentation opens its chart file again for every block it reads.  A
// file stream and every stream opened beneath it share what the names
// were found to be: the allowed folder's descriptor, the path below it,
// the identity (device and inode) of the file and, for the last few, the
// file's descriptor.  A name asked for again is checked from the folder's
// descriptor without following a link (fstatat, or an open one component
// at a time for a path in subfolders) and the file found before is used
// only when the name still leads to it (same device and inode); else the
// name is looked up again from the start.
//
// HostStream.open carries no stream of its own, so a code 1 name is resolved
// against the base stream of the OpenScope in force on the calling thread.
// Session sets one around every call into the filter; code that calls a
// stream's open directly sets one itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hgfhost/error.h"
#include "hgfhost/event_sink.h"
#include "hgfilter/hgfilter.h"

namespace hgfhost {

class Stream;

// The outcome of looking a name up, before it is reported.
struct Resolution {
    SiblingOutcome outcome = SiblingOutcome::NotFound;
    std::string path;                 // Opened
    std::string reason;               // NotFound, Refused
    std::unique_ptr<Stream> stream;   // Opened
};

class Stream {
public:
    Stream();
    virtual ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // The HostStream table at the head of this object.
    HostStream *host() noexcept { return &header_.ops; }
    // The Stream a HostStream of ours belongs to.  Only for tables that
    // host() handed out.
    static Stream *fromHost(HostStream *stream) noexcept;

    // The file's path, or the memory file's name.
    const std::string &name() const { return name_; }
    // The first failure of a read, seek or tell ("" when none).
    const std::string &lastError() const { return lastError_; }

    // The operations (answer 0 for success).
    virtual int32_t read(void *destination, uint32_t count, uint32_t *delivered) = 0;
    virtual int32_t seek(uint32_t offset) = 0;
    virtual int32_t tell(uint32_t *position) = 0;
    // Releases what the stream holds; later operations fail.  Idempotent.
    virtual void release() = 0;
    // Looks up a file that this stream's file names (see the top of file).
    virtual Resolution resolve(uint32_t code, std::string_view name) = 0;


protected:
    void setName(std::string name) { name_ = std::move(name); }
    void noteError(const std::string &what);

private:
    friend struct StreamAccess;
    struct Header {
        HostStream ops;
        Stream *owner;
    };
    Header header_;
    std::string name_;
    std::string lastError_;
    bool filterOwned_ = false;  // opened for the filter; close deletes it
};

// The entries of folders, each folder read once, for matching names
// without regard to case: a batch whose charts name their palette in
// another case than the file's would otherwise read the whole folder at
// every open.  Only names are kept; what a name leads to is checked at
// every open as without the listing.  A file added to a folder after it
// was listed is found only under its exact name, so one object serves one
// run over files that do not change.  Safe to share between threads.
class FolderListings {
public:
    // The entry of `folder` equal to `name` regardless of case (the first
    // in byte order when several are), or "" when there is none or the
    // folder cannot be read.
    std::string match(const std::string &folder, std::string_view name);
    // Folders read so far.
    size_t folderReads() const;

private:
    struct Listing {
        std::map<std::string, std::string> byFoldedName;  // folded name -> entry
    };
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Listing>> folders_;
    size_t names_ = 0;
    size_t reads_ = 0;
};

// Folders besides the base file's own where names are looked for and
// allowed to lead (--search-dir).
struct SearchFolders {
    std::vector<std::string> extra;
    // Folder listings shared by every stream of a run; when null, every
    // lookup that needs one reads the folder again.
    std::shared_ptr<FolderListings> listings;
};

class FileStream final : public Stream {
public:
    // Opens a regular file for reading.  Throws HostError "PATH: reason"
    // for a missing, unreadable or non-regular file (a directory...).
    static std::unique_ptr<FileStream> open(const std::string &path,
                                            std::shared_ptr<const SearchFolders> folders = {});
    // A stream over a regular file already open for reading and seeking
    // (the copy of a standard input), which it takes over; checked and
    // refused like open().  `name` is for messages only: it has no folder
    // of its own, so the names its file holds are looked for only in the
    // extra folders.
    static std::unique_ptr<FileStream> fromDescriptor(int fd, const std::string &name,
                                                      std::shared_ptr<const SearchFolders> folders = {});
    // Opens the file found at `below` (slash-separated) by walking the
    // folder `tree`, one component at a time from the tree's descriptor,
    // following no link: a file or folder swapped for a link since the walk
    // cannot lead the open elsewhere.  A link met on the way is followed
    // only to a file inside the tree (opened by its real path the same
    // way); one leading outside throws OutsideTree.  `path` names the file
    // in messages and gives its own folder.  Otherwise as open().
    static std::unique_ptr<FileStream> openInTree(const std::string &tree, const std::string &below,
                                                  const std::string &path,
                                                  std::shared_ptr<const SearchFolders> folders = {});
    ~FileStream() override;

    int32_t read(void *destination, uint32_t count, uint32_t *delivered) override;
    int32_t seek(uint32_t offset) override;
    int32_t tell(uint32_t *position) override;
    void release() override;
    Resolution resolve(uint32_t code, std::string_view name) override;
    // Hands the open descriptor to the caller (who closes it); the stream
    // is then released.
    int takeDescriptor();

private:
    class Resolved;
    struct Descriptor;  // an open file, closed with its last holder
    FileStream(std::shared_ptr<const Descriptor> file, uint64_t position, std::string path,
               std::shared_ptr<const SearchFolders> folders, std::shared_ptr<Resolved> resolved);
    // Takes over fd, opened from path: checks that it is a regular file the
    // filter can address, else closes it and throws HostError.
    static std::unique_ptr<FileStream> adopt(int fd, const std::string &path,
                                             std::shared_ptr<const SearchFolders> folders,
                                             std::shared_ptr<Resolved> resolved);
    // The name looked up as resolve() does the first time.
    Resolution lookUp(uint32_t code, std::string_view name, const std::string &key);
    // Read with pread at position_: streams over one file opened again
    // share its descriptor.
    std::shared_ptr<const Descriptor> file_;
    uint64_t position_ = 0;
    std::shared_ptr<const SearchFolders> folders_;
    // The names resolved by this stream and those opened beneath it.
    std::shared_ptr<Resolved> resolved_;
    bool ownFolder_ = true;  // names are looked for beside the file too
};

// A file of a walk found, when it was opened, to lead outside its tree:
// "PATH leads to REAL, outside TREE: skipped".
class OutsideTree : public HostError {
public:
    using HostError::HostError;
};

// A folder of named files held in memory, for tests and fuzzers.  Names are
// matched whole (they may hold slashes for subfolders) without regard to
// case.
class MemoryFolder {
public:
    void add(std::string name, std::vector<uint8_t> bytes);
    // The same bytes shared with whoever else holds them.
    void add(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes);
    // The entry matching name (exact spelling first), or null.
    const std::pair<const std::string, std::shared_ptr<const std::vector<uint8_t>>> *
    find(std::string_view name) const;
    // Every name opened through open requests, in order.
    std::vector<std::string> &openedNames() const { return opened_; }

private:
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files_;
    mutable std::vector<std::string> opened_;
};

class MemoryStream final : public Stream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes, std::string name = "memory",
                          std::shared_ptr<const MemoryFolder> folder = {});
    MemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name,
                 std::shared_ptr<const MemoryFolder> folder);

    int32_t read(void *destination, uint32_t count, uint32_t *delivered) override;
    int32_t seek(uint32_t offset) override;
    int32_t tell(uint32_t *position) override;
    void release() override;
    Resolution resolve(uint32_t code, std::string_view name) override;

    const std::vector<uint8_t> &bytes() const { return *bytes_; }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::shared_ptr<const MemoryFolder> folder_;
    uint64_t position_ = 0;
    bool released_ = false;
};

// The context in which the filter's open requests are answered on this
// thread: the stream of the file the host was asked to read (code 1 names
// are resolved against it), the sink that hears of every request, and the
// streams handed to the filter that it has not closed yet.
class OpenScope {
public:
    OpenScope(Stream &base, EventSink *sink);
    ~OpenScope();
    OpenScope(const OpenScope &) = delete;
    OpenScope &operator=(const OpenScope &) = delete;

    // The scope in force on this thread, or null.
    static OpenScope *current();

    Stream &base() const { return base_; }
    EventSink *sink() const { return sink_; }
    // Streams opened for the filter and not closed yet.
    std::set<Stream *> &live() { return *live_; }

    // Another scope over the same streams (Session makes one per call).
    OpenScope(Stream &base, EventSink *sink, std::shared_ptr<std::set<Stream *>> live);
    std::shared_ptr<std::set<Stream *>> sharedLive() const { return live_; }

private:
    Stream &base_;
    EventSink *sink_;
    std::shared_ptr<std::set<Stream *>> live_;
    OpenScope *previous_;
};

// Deletes the streams opened for the filter that it never closed.
void destroyStreams(std::set<Stream *> &live);

}  // namespace hgfhost

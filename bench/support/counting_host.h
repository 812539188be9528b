// A host for measuring the filter: streams over bytes in memory and host
// routines that only count.
//
//   MemoryHost host(&siblings);                // files the chart may name
//   Counts counts;
//   Instance run(vw, host.Root(bytes.data(), bytes.size()), counts);
//   ReadAll(run, counts);                      // open, sections, reads
//
// Nothing here allocates while the filter runs: the streams of files the
// filter opens by name come from a small fixed pool, and the routines only
// add to counters.  So whatever the heap sees during a filter call is the
// filter's own doing (the allocation test relies on that).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfilter/hgfilter.h"

namespace hgfbench {

// A file the filter may open by name (a presentation's chart, a palette).
struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Host calls made on a root stream and every stream opened through it.
struct HostCalls {
    uint64_t reads = 0;
    uint64_t seeks = 0;
    uint64_t tells = 0;
    uint64_t opens = 0;    // open requests, whatever their outcome
    uint64_t opened = 0;   // requests that gave a stream
    uint64_t closes = 0;
};

class MemoryHost;

// A HostStream over bytes that someone else owns.  The table comes first,
// so the filter's HostStream pointer is the object's address.
struct MemoryStream {
    HostStream ops;
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    MemoryHost *owner = nullptr;
    bool inUse = false;
};

class MemoryHost {
public:
    static constexpr size_t kPoolSize = 4;

    // files: the files the filter may open by name; the caller keeps them
    // (and their bytes) alive while the host is used.
    explicit MemoryHost(const std::vector<NamedFile> *files = nullptr);
    MemoryHost(const MemoryHost &) = delete;
    MemoryHost &operator=(const MemoryHost &) = delete;

    // The stream of the file the host was asked to read, at offset 0.  The
    // bytes must outlive every use of it.  Makes this host the one that
    // answers open requests by stored name on this thread.
    HostStream *Root(const uint8_t *data, size_t size);
    // Streams opened by name and not closed yet.
    size_t OpenSiblings() const;

    HostCalls calls;

    // For the stream operations.
    MemoryStream *Acquire(const char *name);
    static MemoryHost *Active();

private:
    const std::vector<NamedFile> *files_;
    // files_ in the order of their names, ignoring case: an open request
    // costs the same for the first file and the hundredth.
    std::vector<const NamedFile *> byName_;
    MemoryStream root_;
    std::array<MemoryStream, kPoolSize> pool_;
};

// What the routines saw.
struct Counts {
    // Each item routine adds to its own pair of counters and touches no
    // other: with one payload total shared by both, the compiler updates
    // a routine's pair with one 16-byte load and store, and that load,
    // overlapping the other routine's 8-byte store of the shared total
    // just before, waits for the store to complete on every item
    // (store-to-load forwarding fails).  That wait is the counting host's,
    // not the filter's: some 5 % of the record-heavy decode.
    uint64_t objectItems = 0;
    uint64_t objectPayloadBytes = 0;
    uint64_t attributeItems = 0;
    uint64_t attributePayloadBytes = 0;
    uint64_t breakChecks = 0;   // break code 10
    uint64_t sectionEnds = 0;   // break code 3
    uint64_t dataEnds = 0;      // break code 2
    uint64_t sectionStarts = 0;
    uint64_t sectionNames = 0;
    uint64_t noCharts = 0;
    uint64_t paletteEntries = 0;
    uint64_t sectionHeaders = 0;
    // The answer to break code 10: 0 reads on, non-zero makes the filter
    // return after the unit of drawing in hand.
    int32_t breakCheckAnswer = 0;

    uint64_t Items() const { return objectItems + attributeItems; }
};

// Every routine the filter calls, each adding to the Counts whose address
// the two user words carry.  Breaks 2 and 3 are answered 1.
void InstallCountingRoutines(const hgfhost::FilterEntries &vw, void *proc, Counts &counts);

// One file opened through the filter: FilterProc, read buffer, routines.
class Instance {
public:
    Instance(const hgfhost::FilterEntries &vw, HostStream *root, Counts &counts);
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    bool Ready() const { return proc_ != nullptr && handle_ != nullptr; }
    int16_t Open();
    void Section();
    void Read();
    StreamSaveData Save();
    int16_t Restore(const StreamSaveData &saved);

    void *Proc() const { return proc_; }
    void *Handle() const { return handle_; }
    const hgfhost::FilterEntries &Vw() const { return vw_; }

private:
    const hgfhost::FilterEntries &vw_;
    void *proc_ = nullptr;
    void *handle_ = nullptr;
};

// Opens the file and reads every section to the end of the data (break 2),
// or until maxReads read calls were made.  False when the filter does not
// recognise the file or the bound was reached.
bool ReadAll(Instance &instance, Counts &counts, uint64_t maxReads = 100000000);

// The filter linked into this executable.
const hgfhost::FilterEntries &LinkedFilter();

}  // namespace hgfbench

// Session: one file read through the filter, the way a host drives it.
//
//   Session s(library, FileStream::open(path), sink);
//   ReadReport r = s.readAll();          // or open() / beginSection() / read()
//
// The constructor makes the FilterProc (VwAllocProc), wraps the stream
// (VwLocalUp), installs every routine (VwSetSoRtn) and the user words
// (VwSetUser).  The destructor always hands the stream back (VwLocalDown),
// closes it and frees the FilterProc (VwFreeProc), whatever happened.
//
// The routines reach the caller's EventSink through the session's own
// dispatcher, which watches the break codes (2: data ended, 3: section
// ended), catches what the sink throws (the session method that called the
// filter rethrows it once the filter has returned) and, by default, answers
// non-zero to breaks 2 and 3 so that the filter returns at once.
//
// A session is used by one thread at a time; sessions are independent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "hgfhost/event_sink.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/stream.h"

namespace hgfhost {

struct SessionOptions {
    // Most VwStreamRead calls for the whole file.  A file that needs more
    // is given up: read() answers LimitReached and readAll() reports it.
    uint32_t maxReadCalls = 100000;
    // Answer at least 1 to breaks 2 and 3, whatever the sink answers, so
    // that the filter stops at the end of each chart.  Off: the sink's
    // answer goes to the filter unchanged.
    bool stopAtChartEnd = true;
};

// What one VwStreamRead call ended with.
enum class ReadStatus {
    Paused,        // the break routine answered non-zero to code 10 (or the
                   // data ended inside a group): call read() again
    SectionEnded,  // break 3: call beginSection() for the next section
    DataEnded,     // break 2: the file is done
    LimitReached,  // maxReadCalls reached; the filter was not called
};
const char *statusName(ReadStatus status);

// A saved position: the 32-byte StreamSaveData.
struct SavedPosition {
    StreamSaveData data{};
};

struct OpenResult {
    int16_t code = 0;            // VwStreamOpen's answer: 0 or -2
    StreamOpenInfo info{};       // as the filter wrote it
    bool recognised() const { return code == HGF_OK; }
    std::string formatName() const;
};

struct ReadReport {
    OpenResult open;
    uint32_t sections = 0;       // VwStreamSection calls
    uint32_t readCalls = 0;      // VwStreamRead calls
    ReadStatus last = ReadStatus::Paused;
    bool complete() const { return open.recognised() && last == ReadStatus::DataEnded; }
    bool limitReached() const { return last == ReadStatus::LimitReached; }
};

class Session {
public:
    // Throws HostError when the filter cannot allocate its FilterProc or
    // read buffer.  sink must outlive the session.
    Session(const FilterLibrary &library, std::unique_ptr<Stream> stream, EventSink &sink,
            SessionOptions options = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // VwStreamOpen.
    OpenResult open();
    // VwStreamSection.
    void beginSection();
    // One VwStreamRead call (none when the bound is reached).
    ReadStatus read();
    // VwStreamTell then VwGetData.
    SavedPosition savePosition();
    // VwSetData then VwStreamSeek; the filter's answer (0, or -1 when the
    // saved chart cannot be found again).
    int16_t restorePosition(const SavedPosition &position);

    // The whole protocol: open, then sections and reads until break 2 or
    // the bound, or until maxSections sections have ended (0: every
    // section).  Not recognised: no section is read.
    ReadReport readAll(uint32_t maxSections = 0);

    uint32_t readCalls() const { return readCalls_; }
    uint32_t sections() const { return sections_; }
    // Streams the filter opened by name and has not closed.
    size_t openSiblings() const { return live_->size(); }

    const FilterLibrary &library() const { return library_; }
    const FilterEntries &vw() const { return library_.vw(); }
    void *proc() const { return proc_; }
    void *handle() const { return handle_; }
    Stream &stream() const { return *stream_; }

private:
    class Dispatcher;
    void rethrowPending();

    const FilterLibrary &library_;
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::shared_ptr<std::set<Stream *>> live_;
    SessionOptions options_;
    void *proc_ = nullptr;
    void *handle_ = nullptr;
    uint32_t readCalls_ = 0;
    uint32_t sections_ = 0;
};

}  // namespace hgfhost

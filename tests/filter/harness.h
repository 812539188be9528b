// A small in-process host for white-box tests of the filter: streams over
// bytes in memory (with a folder of named sibling files), routines that
// record every call, and a driver that reads a file as a host would.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/filter_proc.h"
#include "hgfilter/hgfilter.h"
#include "hgfhost/items.h"
#include "support/fault_stream.h"
#include "hgfilter/hgfilter_items.h"

namespace hgft {

using Bytes = std::vector<uint8_t>;

// Counts of host stream calls, shared by a base stream and its siblings,
// and the faults to inject (the plan of the tests' fault-injecting stream:
// failCallAt fails the n-th read, seek, tell or open, counted together).
struct StreamCounts : hgftest::HostCalls {
    int openFailures = 0;
    int live = 0;  // sibling streams opened and not yet closed
    // From the n-th read on (1-based, counted in `reads`), each read claims
    // to have delivered 0xFFFFFFFF bytes, for at most 1000 reads; 0 never.
    int overstateFromRead = 0;
    int Total() const { return reads + seeks + tells + opens; }
    std::vector<std::string> openedNames;  // names of successful opens
    std::vector<std::pair<uint32_t, std::string>> requests;  // code, name
};

struct MemoryStream {
    HostStream ops;  // must come first
    const Bytes *data = nullptr;
    uint32_t position = 0;
    std::map<std::string, Bytes> *folder = nullptr;
    StreamCounts *counts = nullptr;
    bool owned = false;  // allocated by open(), freed by close()

    MemoryStream(const Bytes &bytes, std::map<std::string, Bytes> *files,
                 StreamCounts *c);
};

// The recorded routine calls, one per call.
struct Event {
    int routine = 0;     // SoRtn number
    int32_t code = 0;    // break code, section type, item id
    Bytes payload;       // item payload, section header, name
    int32_t r = 0, g = 0, b = 0;
    std::string text;    // section name
};

class Recorder {
public:
    std::vector<Event> events;
    // Answers to the break routine.  By default 0 to code 10 (go on) and 1
    // to codes 2 and 3 (stop: the chart or the file is done), as a host that
    // reads section by section answers.
    std::function<int32_t(int32_t code)> breakAnswer;

    void Install(void *proc);
    // Items only, in order, as (id, payload) pairs.
    std::vector<std::pair<int, Bytes>> Items() const;
    std::vector<int32_t> Breaks() const;
};

// Owns one FilterProc over one memory stream.
class Session {
public:
    explicit Session(Bytes file, std::map<std::string, Bytes> folder = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    int16_t Open();
    // Sections and reads until break 2, at most maxReads read calls.
    // Returns false when the bound was reached.
    bool ReadAll(int maxReads = 10000);
    hgf::FilterProc &Proc() { return *static_cast<hgf::FilterProc *>(proc_); }
    void *Handle() { return handle_; }
    void *ProcPtr() { return proc_; }

    Bytes file;
    std::map<std::string, Bytes> folder;
    StreamCounts counts;
    Recorder recorder;
    StreamOpenInfo info{};

private:
    MemoryStream *stream_ = nullptr;
    void *proc_ = nullptr;
    void *handle_ = nullptr;
};

// An item's payload through the host's item catalogue:
// ItemAs<HgfPen>(HGF_ITEM_PEN, payload).
template <typename T>
T ItemAs(int32_t id, const Bytes &payload) {
    return std::get<T>(hgfhost::decodeItem(id, static_cast<uint16_t>(payload.size()),
                                           payload.empty() ? nullptr : payload.data())
                           .view);
}

// Bytes that are not an item (the section header) as a struct.
template <typename T>
T PayloadAs(const Bytes &payload) {
    T value{};
    std::memcpy(&value, payload.data(), std::min(sizeof(T), payload.size()));
    return value;
}

// Little-endian builders for hand-made test bytes.
inline void PutU16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutI16(Bytes &b, int16_t v) { PutU16(b, static_cast<uint16_t>(v)); }
inline void PutFloat(Bytes &b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace hgft

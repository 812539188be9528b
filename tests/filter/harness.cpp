/*
 * Plays the host for the filter: it serves streams from byte vectors and turns each routine call
 * into an Event. A Session builds the base stream, hands it to the filter and installs its
 * Recorder; Open() and ReadAll() then drive the filter, which calls back into the Mem and On
 * functions. Siblings opened on the way share the base stream's folder and counts, so one session
 * sees the traffic of all its streams. An open by code 1 carries no base stream, so the session in
 * use must first be made current through a thread-local pointer.
 */
#include "harness.h"

#include <algorithm>
#include <cctype>

namespace hgft {

namespace {

// Does not own the stream. It names the session last built, opened or read on this thread, so a
// code 1 open made outside Open() and ReadAll() searches that session's folder.
thread_local MemoryStream *gCurrentBase = nullptr;

// The filter hands back only the HostStream pointer. The cast works because ops is the first
// member, so both objects share one address.
MemoryStream *Self(HostStream *s) { return reinterpret_cast<MemoryStream *>(s); }

// Only siblings are freed here. Closing the base stream is counted but leaves it alive, because
// the Session deletes it, and live is left alone because it tracks siblings only.
int32_t MemClose(HostStream *s) {
    MemoryStream *m = Self(s);
    if (m->counts) ++m->counts->closes;
    if (m->owned) {
        if (m->counts) --m->counts->live;
        delete m->data;
        delete m;
    }
    return 0;
}

int32_t MemRead(HostStream *s, void *dst, uint32_t count, uint32_t *delivered) {
    MemoryStream *m = Self(s);
    // A true answer means this call is the one chosen to fail. The position stays where it was.
    if (m->counts != nullptr && m->counts->call(hgftest::HostCalls::Kind::Read)) {
        *delivered = 0;
        return -1;
    }
    uint32_t size = static_cast<uint32_t>(m->data->size());
    // The position may lie past the end, where the unsigned subtraction would wrap, so that case
    // is taken first. A read at the end succeeds with 0 bytes; 1024 bytes asked at position 1024
    // of 1500 deliver 476.
    uint32_t n = m->position >= size ? 0 : std::min(count, size - m->position);
    if (n) std::memcpy(dst, m->data->data() + m->position, n);
    m->position += n;
    *delivered = n;
    // Only the reported count is inflated: the real bytes are already copied and the position has
    // moved by the real amount. With overstateFromRead 3, reads 3 to 1002 are affected.
    if (m->counts != nullptr && m->counts->overstateFromRead != 0 &&
        m->counts->reads >= m->counts->overstateFromRead &&
        m->counts->reads < m->counts->overstateFromRead + 1000)
        *delivered = UINT32_MAX;
    return 0;
}

// The second argument is ignored and the offset counts from the start of the data. An offset past
// the end is accepted; later reads there deliver nothing.
int32_t MemSeek(HostStream *s, int32_t, uint32_t offset) {
    MemoryStream *m = Self(s);
    if (m->counts != nullptr && m->counts->call(hgftest::HostCalls::Kind::Seek)) return -1;
    m->position = offset;
    return 0;
}

int32_t MemTell(HostStream *s, uint32_t *position) {
    MemoryStream *m = Self(s);
    if (m->counts != nullptr && m->counts->call(hgftest::HostCalls::Kind::Tell)) return -1;
    *position = m->position;
    return 0;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so bytes from 0x80 up must go
    // through unsigned char.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The test host's open: the folder is searched by bare name, ignoring case.
// Code 1 succeeds only for names with no directory part.
int32_t MemOpen(HostStream **out, uint32_t code, const void *name, uint32_t) {
    *out = nullptr;
    // The base stream is not passed to open with code 1; the tests keep one
    // folder per session, reached through this thread-local.
    MemoryStream *base = gCurrentBase;
    // This comes before the code is looked at, so without a current session even a sibling request
    // is refused, and nothing is recorded.
    if (base == nullptr) return -1;
    std::string wanted;
    if (code == HGF_OPEN_SIBLING) {
        const auto *req = static_cast<const SiblingRequest *>(name);
        // A sibling request names its own base stream, which replaces the current one for the
        // folder and the counts.
        base = Self(req->base);
        wanted = req->name;
    } else {
        wanted = static_cast<const char *>(name);
    }
    if (base->counts) {
        // Recorded before the fault check and the search, so requests also lists the opens that
        // fail.
        base->counts->requests.emplace_back(code, wanted);
        if (base->counts->call(hgftest::HostCalls::Kind::Open)) {
            ++base->counts->openFailures;
            return -1;
        }
    }
    if (base->folder != nullptr) {
        for (auto &[fname, bytes] : *base->folder) {
            if (Lower(fname) == Lower(wanted)) {
                // The sibling gets its own copy of the bytes, which MemClose deletes together with
                // the stream; the folder's entry can be opened again.
                auto *copy = new Bytes(bytes);
                auto *m = new MemoryStream(*copy, base->folder, base->counts);
                m->owned = true;
                *out = &m->ops;
                if (base->counts) {
                    base->counts->openedNames.push_back(fname);
                    ++base->counts->live;
                }
                return 0;
            }
        }
    }
    // An injected failure has already returned above, so a refused open is counted here once at
    // most.
    if (base->counts) ++base->counts->openFailures;
    return -1;
}

}  // namespace

// Keeps the address of the bytes, not a copy, so they must outlive the stream.
MemoryStream::MemoryStream(const Bytes &bytes, std::map<std::string, Bytes> *files,
                           StreamCounts *c)
    : data(&bytes), folder(files), counts(c) {
    ops = HostStream{&MemClose, &MemRead, nullptr, &MemSeek, &MemTell, nullptr, &MemOpen};
}

namespace {

// Joins the two halves that Install() split: u1 is the low 32 bits of the Recorder's address, u2
// the high 32 bits.
Recorder *Rec(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Recorder *>(static_cast<uintptr_t>(u1) |
                                        (static_cast<uintptr_t>(u2) << 32));
}

int32_t OnBreak(int32_t code, int32_t, uint32_t u1, uint32_t u2) {
    Recorder *r = Rec(u1, u2);
    Event e;
    e.routine = HGF_SORTN_BREAK;
    e.code = code;
    // Stored before the answer is worked out, so breakAnswer can already find this break in
    // events.
    r->events.push_back(e);
    if (r->breakAnswer) return r->breakAnswer(code);
    return code == HGF_BREAK_CHECK ? 0 : 1;
}
void OnSectionStart(int32_t type, uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_SECTION_START;
    e.code = type;
    Rec(u1, u2)->events.push_back(e);
}
void OnSectionName(const char *name, uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_SECTION_NAME;
    e.text = name;
    Rec(u1, u2)->events.push_back(e);
}
void OnNoChart(int32_t, uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_NO_CHART;
    Rec(u1, u2)->events.push_back(e);
}
void OnPaletteStart(uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_PALETTE_START;
    Rec(u1, u2)->events.push_back(e);
}
void OnPaletteEnd(uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_PALETTE_END;
    Rec(u1, u2)->events.push_back(e);
}
void OnPaletteEntry(int32_t r, int32_t g, int32_t b, uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_PALETTE_ENTRY;
    e.r = r;
    e.g = g;
    e.b = b;
    Rec(u1, u2)->events.push_back(e);
}
void OnSectionHeader(const void *header, uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = HGF_SORTN_SECTION_HEADER;
    const auto *p = static_cast<const uint8_t *>(header);
    e.payload.assign(p, p + sizeof(SectionHeader));
    Rec(u1, u2)->events.push_back(e);
}
void OnItem(int routine, int32_t id, int32_t size, const void *payload,
            uint32_t u1, uint32_t u2) {
    Event e;
    e.routine = routine;
    e.code = id;
    const auto *p = static_cast<const uint8_t *>(payload);
    // Only the low 16 bits of the size count: a size passed as -25536 means 40000 bytes.
    auto n = static_cast<uint16_t>(size);
    // An item with no size or no payload is still recorded, with an empty payload.
    if (n != 0 && p != nullptr) e.payload.assign(p, p + n);
    Rec(u1, u2)->events.push_back(e);
}
void OnObject(int32_t id, int32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    OnItem(HGF_SORTN_OBJECT_ITEM, id, size, payload, u1, u2);
}
void OnAttribute(int32_t id, int32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    OnItem(HGF_SORTN_ATTRIBUTE_ITEM, id, size, payload, u1, u2);
}

}  // namespace

void Recorder::Install(void *proc) {
    // The casts hide the signatures from the compiler, so each function must match the parameters
    // the filter passes for its routine number.
    VwSetSoRtn(HGF_SORTN_BREAK, reinterpret_cast<SoRtn>(&OnBreak), proc);
    VwSetSoRtn(HGF_SORTN_SECTION_START, reinterpret_cast<SoRtn>(&OnSectionStart), proc);
    VwSetSoRtn(HGF_SORTN_SECTION_NAME, reinterpret_cast<SoRtn>(&OnSectionName), proc);
    VwSetSoRtn(HGF_SORTN_NO_CHART, reinterpret_cast<SoRtn>(&OnNoChart), proc);
    VwSetSoRtn(HGF_SORTN_PALETTE_START, reinterpret_cast<SoRtn>(&OnPaletteStart), proc);
    VwSetSoRtn(HGF_SORTN_PALETTE_ENTRY, reinterpret_cast<SoRtn>(&OnPaletteEntry), proc);
    VwSetSoRtn(HGF_SORTN_PALETTE_END, reinterpret_cast<SoRtn>(&OnPaletteEnd), proc);
    VwSetSoRtn(HGF_SORTN_SECTION_HEADER, reinterpret_cast<SoRtn>(&OnSectionHeader), proc);
    VwSetSoRtn(HGF_SORTN_OBJECT_ITEM, reinterpret_cast<SoRtn>(&OnObject), proc);
    VwSetSoRtn(HGF_SORTN_ATTRIBUTE_ITEM, reinterpret_cast<SoRtn>(&OnAttribute), proc);
    // The filter keeps this address as two numbers, so the Recorder must stay where it is for as
    // long as the routines can be called.
    auto self = reinterpret_cast<uintptr_t>(this);
    VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 32), proc);
}

std::vector<std::pair<int, Bytes>> Recorder::Items() const {
    std::vector<std::pair<int, Bytes>> items;
    for (const Event &e : events) {
        if (e.routine == HGF_SORTN_OBJECT_ITEM || e.routine == HGF_SORTN_ATTRIBUTE_ITEM)
            items.emplace_back(e.code, e.payload);
    }
    return items;
}

std::vector<int32_t> Recorder::Breaks() const {
    std::vector<int32_t> codes;
    for (const Event &e : events)
        if (e.routine == HGF_SORTN_BREAK) codes.push_back(e.code);
    return codes;
}

Session::Session(Bytes f, std::map<std::string, Bytes> dir)
    : file(std::move(f)), folder(std::move(dir)) {
    // The stream points into this Session's own members, which is one reason a Session cannot be
    // copied.
    stream_ = new MemoryStream(file, &folder, &counts);
    gCurrentBase = stream_;
    proc_ = VwAllocProc();
    VwLocalUp(&stream_->ops, &handle_, proc_);
    recorder.Install(proc_);
}

Session::~Session() {
    HostStream *host = nullptr;
    // The filter's side is taken down first, while the stream it was given still exists; the
    // stream goes last.
    VwLocalDown(handle_, &host);
    VwFreeProc(proc_);
    delete stream_;
    // A session built or used later on this thread stays current.
    if (gCurrentBase == stream_) gCurrentBase = nullptr;
}

int16_t Session::Open() {
    gCurrentBase = stream_;
    return VwStreamOpen(handle_, 0, nullptr, &info, proc_);
}

// Break 3 ends a section and leads to the next VwStreamSection call, break 2 ends the file, and a
// read with neither continues the same section.
bool Session::ReadAll(int maxReads) {
    gCurrentBase = stream_;
    int reads = 0;
    for (;;) {
        VwStreamSection(handle_, proc_);
        for (;;) {
            // The bound covers the reads of all sections together: with maxReads 100, a hundred
            // reads are made and the next attempt returns false.
            if (reads++ >= maxReads) return false;
            size_t before = recorder.events.size();
            VwStreamRead(handle_, proc_);
            int32_t last = 0;
            // Only the events added by this read are looked at, and the last break of code 2 or 3
            // decides.
            for (size_t i = before; i < recorder.events.size(); ++i) {
                const Event &e = recorder.events[i];
                if (e.routine == HGF_SORTN_BREAK && (e.code == 2 || e.code == 3))
                    last = e.code;
            }
            if (last == 2) return true;
            if (last == 3) break;
        }
    }
}

}  // namespace hgft

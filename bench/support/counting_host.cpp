/*
 * Serves files from memory to the filter and tallies both sides of the conversation: the stream
 * operations add to the host's calls, the routines to a Counts. MemoryHost hands out a root
 * stream, and StreamOpen goes back through MemoryHost::Acquire for files requested by name.
 * Instance pairs the filter's setup with its teardown and installs the routines, which find their
 * Counts through two user words. ReadAll then drives open, section and read calls, and learns from
 * changes in those counters when a section or the data has ended.
 */
#include "support/counting_host.h"

#include <algorithm>
#include <cstring>

namespace hgfbench {

namespace {

// Set by Root and read by StreamOpen for requests by stored name, which carry no stream to find a
// host from. The latest Root call on the thread wins.
thread_local MemoryHost *tActiveHost = nullptr;

// Valid only for a HostStream that is the ops member of a MemoryStream.
MemoryStream *AsMemory(HostStream *stream) {
    return reinterpret_cast<MemoryStream *>(stream);
}

// Clearing inUse is what gives a pool slot back: Acquire skips slots that still have it set.
int32_t StreamClose(HostStream *self) {
    MemoryStream *s = AsMemory(self);
    if (s->owner != nullptr) ++s->owner->calls.closes;
    s->inUse = false;
    return 0;
}

// Reading at the end is no error: it returns 0 with fewer bytes delivered. With size 1000 and
// position 900, a request for 512 delivers 100, and the next one delivers 0.
int32_t StreamRead(HostStream *self, void *destination, uint32_t count,
                   uint32_t *delivered) {
    MemoryStream *s = AsMemory(self);
    ++s->owner->calls.reads;
    uint32_t n = 0;
    // After a seek beyond the end, the unsigned subtraction below would wrap to a huge count
    // without this test.
    if (s->position < s->size) {
        n = s->size - s->position;
        if (n > count) n = count;
        std::memcpy(destination, s->data + s->position, n);
        s->position += n;
    }
    if (delivered != nullptr) *delivered = n;
    return 0;
}

// The offset counts from the start of the file whatever the second argument holds, and it is not
// checked against the size.
int32_t StreamSeek(HostStream *self, int32_t, uint32_t offset) {
    MemoryStream *s = AsMemory(self);
    ++s->owner->calls.seeks;
    s->position = offset;
    return 0;
}

int32_t StreamTell(HostStream *self, uint32_t *position) {
    MemoryStream *s = AsMemory(self);
    ++s->owner->calls.tells;
    if (position != nullptr) *position = s->position;
    return 0;
}

// Code 1 carries the name as stored; code 9 a SiblingRequest whose base
// stream says which host to ask.
int32_t StreamOpen(HostStream **newStream, uint32_t code, const void *name, uint32_t) {
    // Stays null for any other open code, so such a request is refused below with 1.
    MemoryHost *host = nullptr;
    const char *wanted = nullptr;
    if (code == HGF_OPEN_SIBLING) {
        const auto *request = static_cast<const SiblingRequest *>(name);
        if (request == nullptr || request->base == nullptr) return 1;
        host = AsMemory(request->base)->owner;
        wanted = request->name;
    } else if (code == HGF_OPEN_BY_NAME) {
        host = MemoryHost::Active();
        wanted = static_cast<const char *>(name);
    }
    if (host == nullptr || wanted == nullptr || newStream == nullptr) return 1;
    MemoryStream *s = host->Acquire(wanted);
    if (s == nullptr) return 1;
    *newStream = &s->ops;
    return 0;
}

// Fills in only the operation table and the owner. Data, size, position and inUse keep their old
// values, so Root and Acquire set them afterwards.
void Prepare(MemoryStream &s, MemoryHost *owner) {
    s.ops = HostStream{};
    s.ops.close = StreamClose;
    s.ops.read = StreamRead;
    s.ops.seek = StreamSeek;
    s.ops.tell = StreamTell;
    s.ops.open = StreamOpen;
    s.owner = owner;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares names as upper case: negative, zero or positive.
int CompareNames(const char *a, const char *b) {
    // The constructor's sort and Acquire's search both rely on this one order. A name that is a
    // prefix of another comes first: "chart1" against "CHART10" ends by comparing 0 with '0' and
    // gives -1.
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(Upper(*a));
        const auto y = static_cast<unsigned char>(Upper(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// ---- Routines ---------------------------------------------------------

Counts &From(uint32_t user1, uint32_t user2) {
    // Undoes the split made in InstallCountingRoutines. The high word is widened before the shift,
    // since shifting a 32-bit value by 32 bits is undefined.
    const uintptr_t address = static_cast<uintptr_t>(user1) |
                              (static_cast<uintptr_t>(user2) << 32);
    return *reinterpret_cast<Counts *>(address);
}

int32_t OnBreak(int32_t code, int32_t, uint32_t u1, uint32_t u2) {
    Counts &c = From(u1, u2);
    switch (code) {
        case HGF_BREAK_CHECK: ++c.breakChecks; return c.breakCheckAnswer;
        case HGF_BREAK_SECTION: ++c.sectionEnds; return 1;
        case HGF_BREAK_DATA_END: ++c.dataEnds; return 1;
        default: return 0;
    }
}
void OnSectionStart(int32_t, uint32_t u1, uint32_t u2) { ++From(u1, u2).sectionStarts; }
void OnSectionName(const char *, uint32_t u1, uint32_t u2) { ++From(u1, u2).sectionNames; }
void OnNoChart(int32_t, uint32_t u1, uint32_t u2) { ++From(u1, u2).noCharts; }
void OnPaletteMark(uint32_t, uint32_t) {}
void OnPaletteEntry(int32_t, int32_t, int32_t, uint32_t u1, uint32_t u2) {
    ++From(u1, u2).paletteEntries;
}
void OnSectionHeader(const void *, uint32_t u1, uint32_t u2) { ++From(u1, u2).sectionHeaders; }
void OnObjectItem(int32_t, int32_t size, const void *, uint32_t u1, uint32_t u2) {
    Counts &c = From(u1, u2);
    ++c.objectItems;
    // Takes the low 16 bits as an unsigned length, so a size that arrives as -25536 adds 40000
    // instead of reducing the total.
    c.objectPayloadBytes += static_cast<uint16_t>(size);
}
void OnAttributeItem(int32_t, int32_t size, const void *, uint32_t u1, uint32_t u2) {
    Counts &c = From(u1, u2);
    ++c.attributeItems;
    c.attributePayloadBytes += static_cast<uint16_t>(size);
}

// Erases the signature so that routines of different shapes fit one table; the slot number alone
// then tells which arguments a routine gets.
template <typename F>
SoRtn AsRoutine(F f) {
    return reinterpret_cast<SoRtn>(f);
}

}  // namespace

// ---- MemoryHost -----------------------------------------------------------

MemoryHost::MemoryHost(const std::vector<NamedFile> *files) : files_(files) {
    // Without files byName_ stays empty and every Acquire fails. The pointers refer to the
    // caller's vector elements, so that vector must not grow or shrink afterwards.
    if (files_ != nullptr) {
        for (const NamedFile &f : *files_) byName_.push_back(&f);
        std::sort(byName_.begin(), byName_.end(), [](const NamedFile *a, const NamedFile *b) {
            return CompareNames(a->name.c_str(), b->name.c_str()) < 0;
        });
    }
    Prepare(root_, this);
    for (MemoryStream &s : pool_) Prepare(s, this);
}

// Can be called again to serve other bytes, but the totals in calls carry on from before.
HostStream *MemoryHost::Root(const uint8_t *data, size_t size) {
    Prepare(root_, this);
    root_.data = data;
    root_.size = static_cast<uint32_t>(size);
    root_.position = 0;
    root_.inUse = true;
    tActiveHost = this;
    return &root_.ops;
}

MemoryHost *MemoryHost::Active() { return tActiveHost; }

size_t MemoryHost::OpenSiblings() const {
    size_t n = 0;
    for (const MemoryStream &s : pool_) n += s.inUse ? 1 : 0;
    return n;
}

// Returns null both for an unknown name and when every pool slot is taken; opens has been counted
// by then, opened has not.
MemoryStream *MemoryHost::Acquire(const char *name) {
    ++calls.opens;
    auto at = std::lower_bound(byName_.begin(), byName_.end(), name,
                               [](const NamedFile *f, const char *wanted) {
                                   return CompareNames(f->name.c_str(), wanted) < 0;
                               });
    // lower_bound gives the first name not below the wanted one, which may be a different name:
    // asking for "B" among "A" and "C" lands on "C".
    if (at == byName_.end() || CompareNames((*at)->name.c_str(), name) != 0) return nullptr;
    for (MemoryStream &s : pool_) {
        if (s.inUse) continue;
        Prepare(s, this);
        s.data = (*at)->bytes.data();
        s.size = static_cast<uint32_t>((*at)->bytes.size());
        s.position = 0;
        s.inUse = true;
        ++calls.opened;
        return &s;
    }
    return nullptr;
}

// ---- Routines and instances ------------------------------------------

void InstallCountingRoutines(const hgfhost::FilterEntries &vw, void *proc, Counts &counts) {
    const struct {
        int16_t number;
        SoRtn routine;
    } slots[] = {
        {HGF_SORTN_BREAK, AsRoutine(&OnBreak)},
        {HGF_SORTN_SECTION_START, AsRoutine(&OnSectionStart)},
        {HGF_SORTN_SECTION_NAME, AsRoutine(&OnSectionName)},
        {HGF_SORTN_NO_CHART, AsRoutine(&OnNoChart)},
        {HGF_SORTN_PALETTE_START, AsRoutine(&OnPaletteMark)},
        {HGF_SORTN_PALETTE_ENTRY, AsRoutine(&OnPaletteEntry)},
        {HGF_SORTN_PALETTE_END, AsRoutine(&OnPaletteMark)},
        {HGF_SORTN_SECTION_HEADER, AsRoutine(&OnSectionHeader)},
        {HGF_SORTN_OBJECT_ITEM, AsRoutine(&OnObjectItem)},
        {HGF_SORTN_ATTRIBUTE_ITEM, AsRoutine(&OnAttributeItem)},
    };
    for (const auto &slot : slots) vw.setSoRtn(slot.number, slot.routine, proc);
    // The routines write through this address, so counts must stay in place for as long as the
    // filter may call them.
    const auto address = reinterpret_cast<uintptr_t>(&counts);
    vw.setUser(static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32), proc);
}

// If allocProc fails, both pointers stay null, Ready() is false and the destructor has nothing to
// undo.
Instance::Instance(const hgfhost::FilterEntries &vw, HostStream *root, Counts &counts)
    : vw_(vw) {
    proc_ = vw_.allocProc();
    if (proc_ == nullptr) return;
    vw_.localUp(root, &handle_, proc_);
    InstallCountingRoutines(vw_, proc_, counts);
}

Instance::~Instance() {
    if (handle_ != nullptr) {
        HostStream *stream = nullptr;
        // Goes before freeProc, the reverse of the setup order. The stream handed back is dropped
        // because the MemoryHost owns it.
        vw_.localDown(handle_, &stream);
    }
    if (proc_ != nullptr) vw_.freeProc(proc_);
}

int16_t Instance::Open() {
    StreamOpenInfo info{};
    return vw_.streamOpen(handle_, 0, nullptr, &info, proc_);
}

void Instance::Section() { vw_.streamSection(handle_, proc_); }
void Instance::Read() { vw_.streamRead(handle_, proc_); }

// Restore mirrors this pair backwards: here streamTell precedes getData, there setData precedes
// streamSeek.
StreamSaveData Instance::Save() {
    StreamSaveData saved{};
    vw_.streamTell(handle_, proc_);
    vw_.getData(&saved, proc_);
    return saved;
}

int16_t Instance::Restore(const StreamSaveData &saved) {
    vw_.setData(&saved, proc_);
    return vw_.streamSeek(handle_, proc_);
}

// Counts must be the object given to the instance's constructor; with another one no end would be
// noticed and the loop would run up to maxReads.
bool ReadAll(Instance &instance, Counts &counts, uint64_t maxReads) {
    if (!instance.Ready() || instance.Open() != HGF_OK) return false;
    uint64_t reads = 0;
    instance.Section();
    for (;;) {
        // With maxReads 3, three reads are made and the fourth pass gives up.
        if (reads++ >= maxReads) return false;
        const uint64_t sectionEnds = counts.sectionEnds;
        const uint64_t dataEnds = counts.dataEnds;
        instance.Read();
        // Tested before the section end, so that no further section is started once the data has
        // ended.
        if (counts.dataEnds != dataEnds) return true;
        if (counts.sectionEnds != sectionEnds) instance.Section();
    }
}

const hgfhost::FilterEntries &LinkedFilter() {
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid for every Instance holding it.
    static const hgfhost::FilterLibrary library = hgfhost::FilterLibrary::linked(&VwGetRtns);
    return library.vw();
}

}  // namespace hgfbench

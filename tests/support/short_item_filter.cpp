// A stand-in filter for the command's tests: it recognises any file, shows
// one section, and sends a pen whose payload is 4 bytes short of its 12,
// then a well-formed rectangle, then the end of the data.  It lets the tests
// see how every command reports a payload that breaks its size rule, which
// the real filter never sends.
#include <cstdint>
#include <cstring>
#include <new>

#include "hgfilter/hgfilter.h"
#include "hgfilter/hgfilter_items.h"

namespace {

// State of one filter instance, made by allocProc and deleted by freeProc: the host's callbacks,
// indexed by routine number, and the two user values handed back with every callback.
struct Proc {
    SoRtn routines[HGF_SORTN_COUNT] = {};
    uint32_t user1 = 0, user2 = 0;
    int reads = 0;
};

// Fn must be the exact signature the host installed under this number, because the cast checks
// nothing.
template <typename Fn>
Fn routine(Proc *p, int number) {
    return reinterpret_cast<Fn>(p->routines[number]);
}

int32_t getInfo(void *, uint16_t) { return -1; }
// Answers null when memory runs out, so no exception crosses the function table into the host.
void *allocProc() { return new (std::nothrow) Proc; }
void freeProc(void *proc) { delete static_cast<Proc *>(proc); }
// The handle is the stream pointer itself, so localDown gets it back unchanged and there is
// nothing to allocate or free.
void localUp(HostStream *stream, void **handle, void *) { *handle = stream; }
void localDown(void *handle, HostStream **stream) { *stream = static_cast<HostStream *>(handle); }
void setSoRtn(int16_t number, SoRtn r, void *proc) {
    // A number outside the table is ignored, which keeps the write inside routines.
    if (number >= 0 && number < HGF_SORTN_COUNT) static_cast<Proc *>(proc)->routines[number] = r;
}
void setUser(uint32_t u1, uint32_t u2, void *proc) {
    static_cast<Proc *>(proc)->user1 = u1;
    static_cast<Proc *>(proc)->user2 = u2;
}
// Fills the whole save area with zeros so the host gets defined bytes; setData ignores them, as
// reading here depends on no saved position.
void getData(void *destination, void *) { std::memset(destination, 0, HGF_SAVE_DATA_SIZE); }
void setData(const void *, void *) {}

int16_t streamOpen(void *, uint32_t, void *, StreamOpenInfo *info, void *) {
    info->sectionType = HGF_SECTION_TYPE;
    info->openCode = HGF_OPEN_CODE;
    std::strncpy(info->formatName, HGF_NAME_CHART3, sizeof info->formatName - 1);
    return HGF_OK;
}

// Announces the section before describing it. Both callbacks are called without a null check, so
// the host must have installed them through setSoRtn first.
int16_t streamSection(void *, void *proc) {
    auto *p = static_cast<Proc *>(proc);
    routine<HgfSectionStartRtn>(p, HGF_SORTN_SECTION_START)(HGF_SECTION_TYPE, p->user1, p->user2);
    SectionHeader h{20, 0, 600, 1000, 0, 2978, 2978, HGF_SECTION_TYPE, 0};
    routine<HgfSectionHeaderRtn>(p, HGF_SORTN_SECTION_HEADER)(&h, p->user1, p->user2);
    return 0;
}

// Sends everything in one call and ends with the data-end break. No position is kept, so another
// call sends the same sequence again.
int16_t streamRead(void *, void *proc) {
    auto *p = static_cast<Proc *>(proc);
    auto attribute = routine<HgfItemRtn>(p, HGF_SORTN_ATTRIBUTE_ITEM);
    auto object = routine<HgfItemRtn>(p, HGF_SORTN_OBJECT_ITEM);
    HgfPen pen{HGF_PEN_SOLID, 10, 10, 0, HGF_RGB(255, 0, 0)};
    // Only the size passed is short: the pen behind the pointer is complete, so the host has to
    // notice the 4 rather than run into missing memory.
    attribute(HGF_ITEM_PEN, 4, &pen, p->user1, p->user2);
    HgfBox box{100, 500, 900, 100};
    // The correct size here shows whether the host carries on after the bad pen.
    object(HGF_ITEM_RECTANGLE, sizeof box, &box, p->user1, p->user2);
    routine<HgfBreakRtn>(p, HGF_SORTN_BREAK)(HGF_BREAK_DATA_END, 0, p->user1, p->user2);
    return 0;
}

int16_t streamCall(void *, void *) { return 0; }
void streamVoid(void *, void *) {}

}  // namespace

// The entry point a host looks up by name: C linkage keeps the name unmangled and default
// visibility keeps it exported. The functions are stored as one common pointer type, so the caller
// must cast each back to its real signature before calling it.
extern "C" __attribute__((visibility("default"))) void VwGetRtns(VwRtn *table, uint16_t entries) {
    VwRtn all[HGF_RTN_TABLE_SIZE] = {};
    all[HGF_RTN_STREAM_OPEN] = reinterpret_cast<VwRtn>(&streamOpen);
    all[HGF_RTN_STREAM_SECTION] = reinterpret_cast<VwRtn>(&streamSection);
    all[HGF_RTN_STREAM_READ] = reinterpret_cast<VwRtn>(&streamRead);
    all[HGF_RTN_STREAM_TELL] = reinterpret_cast<VwRtn>(&streamCall);
    all[HGF_RTN_STREAM_SEEK] = reinterpret_cast<VwRtn>(&streamCall);
    all[HGF_RTN_GET_INFO] = reinterpret_cast<VwRtn>(&getInfo);
    all[HGF_RTN_GET_DATA] = reinterpret_cast<VwRtn>(&getData);
    all[HGF_RTN_SET_DATA] = reinterpret_cast<VwRtn>(&setData);
    all[HGF_RTN_LOCAL_UP] = reinterpret_cast<VwRtn>(&localUp);
    all[HGF_RTN_LOCAL_DOWN] = reinterpret_cast<VwRtn>(&localDown);
    all[HGF_RTN_ALLOC_PROC] = reinterpret_cast<VwRtn>(&allocProc);
    all[HGF_RTN_FREE_PROC] = reinterpret_cast<VwRtn>(&freeProc);
    all[HGF_RTN_SET_USER] = reinterpret_cast<VwRtn>(&setUser);
    all[HGF_RTN_SET_SORTN] = reinterpret_cast<VwRtn>(&setSoRtn);
    all[HGF_RTN_STREAM_CLOSE] = reinterpret_cast<VwRtn>(&streamVoid);
    all[HGF_RTN_STREAM_READ_RECORD] = reinterpret_cast<VwRtn>(&streamVoid);
    all[HGF_RTN_DO_SPECIAL] = reinterpret_cast<VwRtn>(&streamVoid);
    // Copies up to the smaller of the two sizes. A host with room for 5 entries gets the first 5,
    // and entries past HGF_RTN_TABLE_SIZE stay as the host left them. Slots not set above are
    // copied as null.
    for (uint16_t i = 0; i < entries && i < HGF_RTN_TABLE_SIZE; ++i) table[i] = all[i];
}

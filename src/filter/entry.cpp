// Entry points that manage the instance block, the host's routines and the
// position record, and the host's queries.
#include <cstdlib>
#include <cstring>

#include "filter/build_stamp.h"
#include "base/host_calls.h"
#include "base/filter_proc.h"
#include "filter/format.h"
#include "base/reader.h"

using hgf::AsProc;
using hgf::FilterProc;

namespace {

// Lets the host fetch the routine table, ask for fixed facts about the filter and set up one
// FilterProc per open file. The host allocates the block, then VwLocalUp wraps its stream in a
// buffer and fills the routine slots with defaults, and VwSetSoRtn replaces single slots after
// that. VwGetData and VwSetData copy the position record out and in. At the end VwLocalDown gives
// the host's stream back and VwFreeProc releases the block.
void PutU16(void *answer, uint16_t value) { std::memcpy(answer, &value, 2); }


}  // namespace

extern "C" {

// The table needs room for every slot up to the record reading one, because these are written
// whatever entries says; entries decides only whether the last slot is filled.
HGF_API void VwGetRtns(VwRtn *table, uint16_t entries) {
    if (table == nullptr) return;
    table[HGF_RTN_STREAM_OPEN] = reinterpret_cast<VwRtn>(&VwStreamOpen);
    table[HGF_RTN_STREAM_SECTION] = reinterpret_cast<VwRtn>(&VwStreamSection);
    table[HGF_RTN_STREAM_READ] = reinterpret_cast<VwRtn>(&VwStreamRead);
    table[HGF_RTN_STREAM_TELL] = reinterpret_cast<VwRtn>(&VwStreamTell);
    table[HGF_RTN_STREAM_SEEK] = reinterpret_cast<VwRtn>(&VwStreamSeek);
    table[HGF_RTN_GET_INFO] = reinterpret_cast<VwRtn>(&VwGetInfo);
    table[HGF_RTN_GET_DATA] = reinterpret_cast<VwRtn>(&VwGetData);
    table[HGF_RTN_SET_DATA] = reinterpret_cast<VwRtn>(&VwSetData);
    table[HGF_RTN_LOCAL_UP] = reinterpret_cast<VwRtn>(&VwLocalUp);
    table[HGF_RTN_LOCAL_DOWN] = reinterpret_cast<VwRtn>(&VwLocalDown);
    table[HGF_RTN_ALLOC_PROC] = reinterpret_cast<VwRtn>(&VwAllocProc);
    table[HGF_RTN_FREE_PROC] = reinterpret_cast<VwRtn>(&VwFreeProc);
    table[HGF_RTN_SET_USER] = reinterpret_cast<VwRtn>(&VwSetUser);
    table[HGF_RTN_SET_SORTN] = reinterpret_cast<VwRtn>(&VwSetSoRtn);
    table[HGF_RTN_STREAM_CLOSE] = reinterpret_cast<VwRtn>(&VwStreamClose);
    // These two slots have no routine; null overwrites whatever the host's table held there.
    table[15] = nullptr;
    table[16] = nullptr;
    table[HGF_RTN_STREAM_READ_RECORD] =
        reinterpret_cast<VwRtn>(&VwStreamReadRecord);
    if (entries >= HGF_RTN_TABLE_SIZE)
        table[HGF_RTN_DO_SPECIAL] = reinterpret_cast<VwRtn>(&VwDoSpecial);
}

// Returns 1 when an answer was written and 0 otherwise. The answer's size depends on the query: 2
// bytes for most, 6 for query 7, 4 for query 12 and the stamp's own length for 8 and 9, so the
// host must supply a large enough buffer.
HGF_API int32_t VwGetInfo(void *answer, uint16_t query) {
    if (answer == nullptr || query < 1 || query > 12) return 0;
    switch (query) {
        case 1: PutU16(answer, HGF_SAVE_DATA_SIZE); break;
        case 2: PutU16(answer, 2972); break;
        case 3: PutU16(answer, 192); break;
        case 4: PutU16(answer, 400); break;
        case 5: PutU16(answer, 440); break;
        case 6: PutU16(answer, 3); break;
        case 7: {
            uint16_t ids[3];
            // The ids come out in table order: 3.x chart, 2.x chart, presentation.
            for (size_t i = 0; i < 3; ++i) ids[i] = hgf::kReportedFormats[i]->id;
            std::memcpy(answer, ids, sizeof ids);
            break;
        }
        case 8:
            std::memcpy(answer, hgf::kBuildStamp.date.data(),
                        hgf::kBuildStamp.date.size());
            break;
        case 9:
            std::memcpy(answer, hgf::kBuildStamp.time.data(),
                        hgf::kBuildStamp.time.size());
            break;
        case 10:
        case 11: PutU16(answer, 0); break;
        case 12: {
            uint32_t value = 0x12345678u;
            std::memcpy(answer, &value, 4);
            break;
        }
        default: return 0;
    }
    return 1;
}

// Returns null when memory runs out. The zero fill matters, since the other code takes a zeroed
// block as its starting state.
HGF_API void *VwAllocProc(void) { return std::calloc(1, sizeof(FilterProc)); }

// Frees the block alone; the stream buffer is released through VwLocalDown.
HGF_API void VwFreeProc(void *proc) { std::free(proc); }

HGF_API void VwLocalUp(HostStream *stream, void **handle, void *proc) {
    hgf::StreamBuffer *buffer = hgf::BufferNew(stream);
    if (handle != nullptr) *handle = buffer;
    else hgf::BufferFree(buffer);
    if (FilterProc *p = AsProc(proc)) {
        // Overwrites all slots, so routines set before this call are lost.
        for (SoRtn &slot : p->routines) slot = hgf::DefaultSoRtn();
    }
}

HGF_API void VwLocalDown(void *handle, HostStream **stream) {
    // The handle is dead after this; what comes back is the host's own stream.
    HostStream *host = hgf::BufferFree(static_cast<hgf::StreamBuffer *>(handle));
    if (stream != nullptr) *stream = host;
}

HGF_API void VwSetSoRtn(int16_t number, SoRtn routine, void *proc) {
    FilterProc *p = AsProc(proc);
    if (p == nullptr || number < 1 || number > HGF_SORTN_COUNT) return;
    // Numbers start at 1, so routine 1 lives at index 0. A null routine restores the default,
    // which keeps the slot callable.
    p->routines[number - 1] = routine != nullptr ? routine : hgf::DefaultSoRtn();
}

HGF_API void VwSetUser(uint32_t user1, uint32_t user2, void *proc) {
    if (FilterProc *p = AsProc(proc)) {
        p->user1 = user1;
        p->user2 = user2;
    }
}

HGF_API void VwGetData(void *destination, void *proc) {
    if (FilterProc *p = AsProc(proc); p != nullptr && destination != nullptr)
        std::memcpy(destination, &p->save, sizeof p->save);
}

// Replaces only the record; the stream does not move here.
HGF_API void VwSetData(const void *source, void *proc) {
    if (FilterProc *p = AsProc(proc); p != nullptr && source != nullptr)
        std::memcpy(&p->save, source, sizeof p->save);
}

// Does nothing, but has a slot in the table, so a host calling through it reaches a real function.
HGF_API void VwStreamClose(void *, void *) {}
HGF_API void VwStreamReadRecord(void *, void *) {}
HGF_API void VwDoSpecial(void *, void *) {}
HGF_API void VwGetSectionData(void *, void *) {}
HGF_API void VwSetSectionData(const void *, void *) {}

}  // extern "C"

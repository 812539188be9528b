// The one place through which the filter calls the host's routines.  Each
// slot is cast back to its routine's true type; a slot that holds the
// default routine is not called (a break then answers 0).
#pragma once

#include <cstdint>

#include "base/filter_proc.h"

namespace hgf {

void DefaultRoutine();
inline SoRtn DefaultSoRtn() { return &DefaultRoutine; }

int16_t CallBreak(FilterProc &proc, int32_t code);
void CallSectionStart(FilterProc &proc);
void CallSectionName(FilterProc &proc, const char *name);
void CallNoChart(FilterProc &proc);
void CallPaletteStart(FilterProc &proc);
void CallPaletteEntry(FilterProc &proc, int32_t red, int32_t green,
                      int32_t blue);
void CallPaletteEnd(FilterProc &proc);
void CallSectionHeader(FilterProc &proc);

// The routine in slot n cast back to its true type, or null when the slot
// holds the default routine (or was never set).
template <typename Fn>
Fn RoutineIn(const FilterProc &proc, int number) {
    SoRtn routine = proc.routines[number - 1];
    if (routine == nullptr || routine == &DefaultRoutine) return nullptr;
    return reinterpret_cast<Fn>(routine);
}

// The item calls, one or more for every record drawn: inline, so that an
// item costs the host's routine and little more.
inline void CallObjectItem(FilterProc &proc, int32_t id, int32_t size, const void *payload) {
    if (auto fn = RoutineIn<HgfItemRtn>(proc, HGF_SORTN_OBJECT_ITEM))
        fn(id, size, size == 0 ? nullptr : payload, proc.user1, proc.user2);
}

inline void CallAttributeItem(FilterProc &proc, int32_t id, int32_t size,
                              const void *payload) {
    if (auto fn = RoutineIn<HgfItemRtn>(proc, HGF_SORTN_ATTRIBUTE_ITEM))
        fn(id, size, size == 0 ? nullptr : payload, proc.user1, proc.user2);
}

}  // namespace hgf
